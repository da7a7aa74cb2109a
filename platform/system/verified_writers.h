// Who wrote a queue element.
//
// An element names its writer's 16-bit process id (process_id.h), and the
// kernel names the writer's real pid and the moment the element was sent.
// Any process can write any id, so the id counts only when the process the
// kernel names held it when it wrote.
//
// Checking a claim against the "PID.<n>" files costs a dozen system calls,
// so verdicts are remembered: a table, one per process, from a writer's
// real pid to the id that process was found to hold and a pidfd of that
// very process instance (so a real pid reused by a later process is never
// taken for the earlier one). The files are read again only for a new pid,
// another id, or a writer that ended.
//
// An element whose real pid and id match a remembered writer is taken when
// that instance held its pid both before and after the element was sent
// (a process keeps its pid while it lives, so the sender was that
// instance). The pidfds of all remembered writers sit in one epoll set,
// WriterEndsDescriptor, readable while one of them has ended unmarked:
//  - a reader that polls its socket and then this set in one poll, and
//    finds the socket readable and the set not, holds an element sent
//    while every remembered writer lived: the first datagram it then takes
//    off the socket costs no system call here (`writersLivedAfterSend`);
//  - any other element costs one look at the set (epoll_wait), whichever
//    writer sent it.
// Only the kernel's stamps and its order of events are compared: no clock
// of this process, which a test rig may offset, takes part.
//
// Promises of VerifyWriter:
//  - A claim of an id the writer held when it wrote is taken.
//  - A claim of an id that another live process held when the element was
//    sent is refused (false), whatever the writer holds itself.
//  - An id nobody held when the element was sent (free now, or taken only
//    since by another process) is believed when the writer has ended: it
//    is the id it held when it wrote. So a client that writes and exits at
//    once keeps its id, also after another process took it; the element's
//    real pid tells the two apart.
//  - A live writer that claims such an id, or none, is given the id it
//    holds; one that holds none is refused.
//  - Thread-safe: the readers of several queues use the table at once.
#ifndef PLATFORM_SYSTEM_VERIFIED_WRITERS_H_
#define PLATFORM_SYSTEM_VERIFIED_WRITERS_H_

#include <cstddef>
#include <cstdint>

#include "platform/system/process_id.h"

namespace sys {

// `claimed`: the id the element names; `realPid`: the writer the kernel
// names; `sentAtNs`: when it was sent (the kernel's stamp, datagram_clock.h;
// 0 when unknown); `writersLivedAfterSend`: the caller saw
// WriterEndsDescriptor not readable after the element was in its socket
// (see above). True with the writer's id in *writer; false for a false
// writer.
bool VerifyWriter(ProcessId claimed, int32_t realPid, int64_t sentAtNs, bool writersLivedAfterSend,
                  ProcessId* writer);

// The epoll set of the remembered writers' pidfds (see above); -1 while
// none was remembered. It stays open for the life of the process.
int WriterEndsDescriptor();

// Writers remembered now (for tests).
size_t RememberedWriterCount();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_VERIFIED_WRITERS_H_
