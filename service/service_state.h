// What the service's threads share: the buffer pool and the watch on its
// holders, what goes to the keeper, the list of active notes with its handlers, the live context,
// the timer's semaphore, the reminder lock and the start time.
//
// The request loop owns the request-side state (counters, monitor list);
// this struct holds only what the timer thread and the holder watch use
// as well. Written by the request loop unless a member says otherwise.
#ifndef SERVICE_SERVICE_STATE_H_
#define SERVICE_SERVICE_STATE_H_

#include <atomic>
#include <cstdint>

#include "service/activation_pages.h"
#include "service/active_note_list.h"
#include "service/buffer_pool.h"
#include "service/holder_watch.h"
#include "service/keeper_exchange.h"
#include "service/live_context.h"
#include "service/note_actions.h"
#include "service/timer_signal.h"

namespace olm {

struct ServiceState {
  ServiceState();
  ServiceState(const ServiceState&) = delete;
  ServiceState& operator=(const ServiceState&) = delete;

  BufferPool pool;
  HolderWatch holders;  // fed by the pool's gives
  KeeperExchange exchange{pool};  // everything for the keeper goes through it
  TimerSignal timer;
  ActiveNoteList notes;  // an insertion posts the timer (service_state.cpp)
  ActivationPages activation;  // how far the keeper's activations came
  NoteActions actions;
  LiveContext context;

  std::atomic<bool> reminderLock{false};  // requests 98 and 99
  std::atomic<bool> stopTimer{false};     // set by the main thread at shutdown
  // Set by the timer when posts wait for the reporter to give buffers
  // back; the request loop wakes the timer when one comes.
  std::atomic<bool> postsWaitForReporter{false};
  // Set by the timer when the closes of notes never posted wait for the
  // keeper's answers; the request loop wakes the timer when enough came.
  std::atomic<bool> closesWaitForKeeper{false};
  uint32_t startTime = 0;                 // when the service started
};

}  // namespace olm

#endif  // SERVICE_SERVICE_STATE_H_
