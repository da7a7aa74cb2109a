// The link between a queue and its paired event semaphore ("\SEM32" + the
// queue's name). Only queue.cpp and event_semaphore.cpp use this.
#ifndef PLATFORM_SYSTEM_QUEUE_PAIRING_H_
#define PLATFORM_SYSTEM_QUEUE_PAIRING_H_

#include <memory>
#include <string>

#include "platform/system/event_semaphore.h"
#include "platform/system/event_state.h"

namespace sys {

constexpr char kSemaphorePrefix[] = "\\SEM32";

// queue.cpp: when this process owns the queue that `semaphoreName` pairs
// with, every later arrival on it posts `state`.
void PairWithOwnedQueue(const std::string& semaphoreName, const std::shared_ptr<EventState>& state);

// queue.cpp: posts the paired semaphore of a queue owned by another
// process, through the queue. kErrorInvalidHandle when the name pairs with
// no queue, or a result of the write.
int PostThroughQueue(const std::string& semaphoreName);

// event_semaphore.cpp: the state of the named semaphore this process holds
// under "\SEM32" + `queueName`, or null.
std::shared_ptr<EventState> FindPairedSemaphore(const std::string& queueName);

// event_semaphore.cpp: the state behind a handle of this process, or null
// (an unknown handle, or one opened on another process's semaphore).
std::shared_ptr<EventState> EventStateOfHandle(EventSemaphoreHandle handle);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_QUEUE_PAIRING_H_
