// Event semaphores: private ones between threads, and the named ones that
// pair with queues.
//
// An event semaphore is posted or reset; waiting returns at once while it is
// posted and it stays posted until reset. Results keep the original
// platform's numbers: posting a posted semaphore gives kErrorAlreadyPosted
// (299), resetting a reset one kErrorAlreadyReset (300), a wait that runs
// out kErrorSemTimeout (640).
//
// Named semaphores. Every queue has a paired semaphore named "\SEM32"
// followed by the queue's name; the queue's reader creates it and writers
// open it around their writes. Here the pairing is built in: while the
// process that owns queue Q also holds semaphore "\SEM32" + Q, every element
// that arrives on Q posts that semaphore, whoever wrote it and whether or
// not the writer opened the semaphore. A semaphore given to ReadQueue is
// attached to that queue the same way.
//
// Promises:
//  - A name is held by one live process at a time (a lock file in the
//    runtime directory, freed by the kernel when the holder dies): creating
//    a held name gives kErrorDuplicateName (285); opening a name nobody
//    holds gives kErrorSemNotFound (187).
//  - In the creating process a named semaphore behaves as a private one.
//    Another process that opened it may post it when it is a queue's paired
//    semaphore (the post travels over the queue); waiting on it or resetting
//    it there gives kErrorInvalidHandle.
//  - A post is never lost: a waiter that starts after the post returns at
//    once.
//  - Handles are checked: a closed handle gives kErrorInvalidHandle and is
//    never reused for a new semaphore by this process.
#ifndef PLATFORM_SYSTEM_EVENT_SEMAPHORE_H_
#define PLATFORM_SYSTEM_EVENT_SEMAPHORE_H_

#include <cstdint>
#include <string>

namespace sys {

using EventSemaphoreHandle = uint32_t;
constexpr EventSemaphoreHandle kNoSemaphore = 0;

constexpr int64_t kWaitForever = -1;  // waits and reads without a time limit

// Creates a semaphore, private when `name` is empty, initially posted or
// reset.
int CreateEventSemaphore(const std::string& name, bool posted, EventSemaphoreHandle* handle);

// Opens a named semaphore (created by this process or another).
int OpenEventSemaphore(const std::string& name, EventSemaphoreHandle* handle);

int CloseEventSemaphore(EventSemaphoreHandle handle);

// 0, or kErrorAlreadyPosted when it was posted already.
int PostEventSemaphore(EventSemaphoreHandle handle);

// 0 with the number of posts since the last reset, or kErrorAlreadyReset.
int ResetEventSemaphore(EventSemaphoreHandle handle, uint32_t* postCount = nullptr);

// Waits until posted: 0, or kErrorSemTimeout after `timeoutMs`
// (kWaitForever: no limit; 0: just tests).
int WaitEventSemaphore(EventSemaphoreHandle handle, int64_t timeoutMs);

// The number of posts since the last reset (0 when reset).
int QueryEventSemaphore(EventSemaphoreHandle handle, uint32_t* postCount);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_EVENT_SEMAPHORE_H_
