// The player thread and its one-tune buffer.
#include "client/dialogs/chime_player.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "client/core/tune_language.h"
#include "client/toolkit/tune_hook.h"
#include "foundation/diagnostic_log.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// How long StopChimePlayer waits for the thread, which leaves a tone or a
// pause as soon as it is told to.
constexpr auto kStopWait = std::chrono::milliseconds(1000);
// A waiting caller is held at most as long as one tune can play, and a
// little more for the player to take the next one.
constexpr auto kQueueWait = std::chrono::milliseconds(kTuneTimeCapMs + 1000);

// One player thread's own controls: a new start makes new ones, so a thread
// that could not be waited for never takes orders meant for its successor.
struct PlayerControl {
  sys::StopSignal stop;
  std::mutex mutex;
  std::condition_variable changed;
  bool stopping = false;
  bool suspended = false;
  bool ended = false;
};

// The tune event: posted when a tune was put into the buffer.
std::mutex g_eventMutex;
std::condition_variable g_event;
bool g_eventPosted = false;

// Guards the buffer; the player holds it for the whole of a tune.
std::timed_mutex g_tuneMutex;
char g_tuneBuffer[kTuneBufferChars + 1] = {};

std::mutex g_controlMutex;  // guards g_control and g_created
std::shared_ptr<PlayerControl> g_control;
bool g_created = false;
std::atomic<bool> g_chimesEnabled{true};

int QueueFromToolkit(const char* tune, uint32_t flags) { return QueueTune(tune, flags); }

void ResetEvent() {
  std::lock_guard<std::mutex> lock(g_eventMutex);
  g_eventPosted = false;
}

void ChimePlayerThread(std::shared_ptr<PlayerControl> control) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(g_eventMutex);
      g_event.wait(lock, [&] { return g_eventPosted || control->stop.Raised(); });
    }
    {
      // Held before the next tune while suspended.
      std::unique_lock<std::mutex> lock(control->mutex);
      control->changed.wait(lock, [&] { return !control->suspended || control->stopping; });
      if (control->stopping) break;
    }
    std::unique_lock<std::timed_mutex> tune(g_tuneMutex);
    char text[kTuneBufferChars + 1];
    std::memcpy(text, g_tuneBuffer, sizeof text);
    PlayTuneUntil(text, &control->stop);
    ResetEvent();
  }
  std::lock_guard<std::mutex> lock(control->mutex);
  control->ended = true;
  control->changed.notify_all();
}

}  // namespace

int StartChimePlayer() {
  std::lock_guard<std::mutex> lock(g_controlMutex);
  if (g_created) return 0;
  ResetEvent();
  auto control = std::make_shared<PlayerControl>();
  try {
    std::thread(ChimePlayerThread, control).detach();
  } catch (const std::system_error& e) {
    LogMessage("Chime Player Thread creation error: %d\n", e.code().value());
    return -1;
  }
  g_control = control;
  g_created = true;
  SetTuneQueueFunction(&QueueFromToolkit);
  return 0;
}

void StopChimePlayer() {
  std::shared_ptr<PlayerControl> control;
  {
    std::lock_guard<std::mutex> lock(g_controlMutex);
    control = std::move(g_control);
    g_created = false;
  }
  SetTuneQueueFunction(nullptr);
  if (!control) return;
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    control->stopping = true;
    control->suspended = false;
  }
  control->stop.Raise();
  control->changed.notify_all();
  {
    std::lock_guard<std::mutex> lock(g_eventMutex);
    g_event.notify_all();
  }
  std::unique_lock<std::mutex> lock(control->mutex);
  if (!control->changed.wait_for(lock, kStopWait, [&] { return control->ended; })) {
    LogMessage("Chime player did not end in time", 0);
  }
}

int SuspendChimePlayer() {
  std::lock_guard<std::mutex> lock(g_controlMutex);
  if (!g_control) return 0;
  std::lock_guard<std::mutex> state(g_control->mutex);
  g_control->suspended = true;
  return 0;
}

int ResumeChimePlayer() {
  std::shared_ptr<PlayerControl> control;
  {
    std::lock_guard<std::mutex> lock(g_controlMutex);
    control = g_control;
  }
  if (!control) return 0;
  bool wasSuspended;
  {
    std::lock_guard<std::mutex> lock(control->mutex);
    wasSuspended = control->suspended;
    control->suspended = false;
  }
  if (wasSuspended) {
    control->changed.notify_all();
    return 0;
  }
  return PostChimeEvent();
}

int PostChimeEvent() {
  {
    std::lock_guard<std::mutex> lock(g_eventMutex);
    g_eventPosted = true;
  }
  g_event.notify_all();
  return 0;
}

void SetChimesEnabled(bool on) { g_chimesEnabled = on; }
bool ChimesEnabled() { return g_chimesEnabled.load(); }

int QueueTune(const std::string& tune, uint32_t flags) {
  if (!g_chimesEnabled.load()) return 0;
  if (IsSystemSoundTune(tune)) return PlaySystemSoundTune(tune);
  bool running;
  {
    std::lock_guard<std::mutex> lock(g_controlMutex);
    running = g_created;
  }
  // A sound file can play for seconds: it goes to the player like a music
  // macro, and only without a player does it play on the caller's thread.
  if (IsMultimediaTune(tune) && !running) return PlayMultimediaTune(tune);
  std::unique_lock<std::timed_mutex> lock(g_tuneMutex, std::defer_lock);
  const bool locked = (flags & 1) != 0 ? lock.try_lock_for(kQueueWait) : lock.try_lock();
  if (!locked) return sys::kErrorSemBusy;  // a tune is playing: this one is dropped
  const size_t n = std::min(tune.size(), kTuneBufferChars);
  std::memcpy(g_tuneBuffer, tune.data(), n);
  g_tuneBuffer[n] = '\0';
  lock.unlock();
  return PostChimeEvent();
}

}  // namespace olm
