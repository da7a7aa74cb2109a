// The chime player: one thread per process that plays the tunes others
// queue, and the playing of one tune (client/core/tune_language.h gives the
// language).
//
// Callers queue a tune and go on (QueueTune); the player holds one tune at
// a time. A caller that does not ask to wait loses its tune while another
// plays; one that waits is held at most kTuneTimeCapMs and a second.
// System-sounds tunes are posted to a running system-sounds program on the
// caller's thread. Music macros and sound files play on the player thread
// (or on the caller's, through PlayTune).
//
// Promises: no tune plays longer than kTuneTimeCapMs, so nobody waits for
// the player longer than that; StopChimePlayer interrupts a tone or pause
// at once and returns within a second; while chimes are off QueueTune plays
// nothing, PlayTune still does. The player registers QueueTune as the
// toolkit's tune hook (client/toolkit/tune_hook.h), so message boxes ring
// through it. StartChimePlayer, StopChimePlayer, SetChimesEnabled and
// QueueTune are declared in client_dialogs.h too.
#ifndef CLIENT_DIALOGS_CHIME_PLAYER_H_
#define CLIENT_DIALOGS_CHIME_PLAYER_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"
#include "platform/system/stop_signal.h"

namespace olm {

// The longest a tune (a music macro or a sound file) plays; the rest is cut.
inline constexpr unsigned kTuneTimeCapMs = 15000;
// The longest text the player keeps; a longer tune is cut there.
inline constexpr size_t kTuneBufferChars = 99;

// --- the player thread ---------------------------------------------------------

// Starts the thread and registers the toolkit's tune hook; nothing while it
// runs. 0, or -1 when no thread can be made (logged "Chime Player Thread
// creation error: %d").
int StartChimePlayer();
// Ends the thread (interrupting what it plays) and withdraws the hook.
void StopChimePlayer();
// Holds the thread before its next tune, once; 0.
int SuspendChimePlayer();
// Lets a held thread go on, or else wakes it; 0.
int ResumeChimePlayer();
// Wakes the thread to play the tune in its buffer; 0.
int PostChimeEvent();
void SetChimesEnabled(bool on);
bool ChimesEnabled();

// Queues a tune (flags bit 0: wait for a busy player). 0, or
// sys::kErrorSemBusy when the tune was dropped because another plays.
int QueueTune(const std::string& tune, uint32_t flags);

// --- playing a tune on the calling thread -----------------------------------------

// Plays one tune from beginning to end (at most kTuneTimeCapMs). 0, or the
// tone's or the file's failure, which ends the tune (a frequency outside
// 37..32767 Hz is such a failure).
int PlayTune(const std::string& text);
// The same, ending early (with 0) when `stop` is raised.
int PlayTuneUntil(const std::string& text, const sys::StopSignal* stop);

// A system-sounds tune: posts its number to the system-sounds program when
// one runs; 0 always.
int PlaySystemSoundTune(const std::string& text);
// The first top-level window titled "System Sounds for OS/2" or "BocaSoft
// System Sounds" (exactly, with case); 0 when none.
HWND FindSystemSoundsWindow();
// Posts UM_SSND_PLAY (0, number) to the window.
void PostSystemSoundRequest(HWND window, long number);

// A multimedia tune: its file, played within the cap. 0 or the failure,
// logged "Can't play multimedia file: %d".
int PlayMultimediaTune(const std::string& text, const sys::StopSignal* stop = nullptr);
int PlayMultimediaFile(const std::string& fileName, const sys::StopSignal* stop = nullptr);

}  // namespace olm

#endif  // CLIENT_DIALOGS_CHIME_PLAYER_H_
