// The way the toolkit asks for a tune to be played.
//
// Message boxes ring the user's error and warning tunes before they show.
// The chime player that plays tunes lives above the toolkit; when it starts
// it registers its queueing call here. Until one is registered a tune
// request does nothing (the box itself still sounds the system alarm).
#ifndef CLIENT_TOOLKIT_TUNE_HOOK_H_
#define CLIENT_TOOLKIT_TUNE_HOOK_H_

#include <cstdint>

namespace olm {

// Queues a tune of the tune language; flags bit 0 asks to wait for a busy
// player rather than drop the tune. Returns 0 or an error.
using TuneQueueFunction = int (*)(const char* tune, uint32_t flags);

// Registers the player's call (null: none); returns the previous one.
TuneQueueFunction SetTuneQueueFunction(TuneQueueFunction function);
// Hands the tune to the registered player; 0 when none is registered.
int SubmitTune(const char* tune, uint32_t flags);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_TUNE_HOOK_H_
