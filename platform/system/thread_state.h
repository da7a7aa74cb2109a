// Threads by number, as the original platform named them: a thread's id is
// the kernel's thread id, which stays unique among the live threads of the
// machine, and a thread may ask without waiting whether another thread of
// its process has ended.
#ifndef PLATFORM_SYSTEM_THREAD_STATE_H_
#define PLATFORM_SYSTEM_THREAD_STATE_H_

namespace sys {

using ThreadId = int;

// The calling thread's id (never 0 or 1).
ThreadId CurrentThreadId();

// Without waiting: 0 when thread `id` of this process has ended,
// kErrorThreadNotTerminated while it runs, kErrorInvalidThreadId when the
// process never had (or no longer knows) a thread of that id.
int QueryThreadEnded(ThreadId id);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_THREAD_STATE_H_
