// What the service writes to the processes it serves (clients, the
// reporter, the printer, agents), written without ever waiting for room.
//
// The service has one request thread. A process that is stopped or hangs
// takes nothing off its queue, and a write that waited for room there
// would hold up every other process for seconds, once for each element.
// Installed as the transport's element writer, the outbox writes each
// element without waiting: one that finds no room is kept, with every
// later one for the same queue, and Pump writes them, oldest first, once
// the queue has room again. A kept buffer stays lent to the process it is
// for, and the pool lends no process more than its share (buffer_pool.h):
// what is kept for a process that takes nothing never holds more of the
// pool than that, and never holds up the request thread.
//
// Promises:
//  - The elements for one queue are written in the order they were given.
//  - An element whose writer handles a full queue itself (waitForRoom
//    false: the keeper's exchange, the posts) and one for the service's
//    own queue pass straight through.
//  - A queue found gone drops what was kept for it (the pool frees the
//    buffers of a process that ended); Forget drops what is kept for a
//    process whose buffers are being freed.
//  - At most kMostKeptPerQueue elements are kept for one queue; beyond,
//    a write fails as a full queue does (kErrorQueueNoMemory).
//  - Thread-safe.
#ifndef SERVICE_PEER_OUTBOX_H_
#define SERVICE_PEER_OUTBOX_H_

#include <cstddef>
#include <cstdint>

#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/transport.h"

namespace olm {

constexpr size_t kMostKeptPerQueue = 1000;

// The element writer (transport.h): 0 when the element was written or is
// kept, else the write's failure. Elements pass on to `below` (the
// transport's own writer unless a test gives another).
int WriteWithoutWaiting(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority,
                        const ElementOptions& options);
void SetPeerOutboxWriterForTesting(ElementWriter below);

// Writes what is kept, oldest first for each queue, until its queue is
// full again.
void PumpPeerOutbox();
bool PeerOutboxHasWaiting();
// Pumps until nothing is kept or `deadlineMs` (monotonic) has passed; true
// when nothing is kept. For the service's shutdown, whose last words
// (ShutServer to the reporter and the views' clients) must not be left
// behind.
bool DrainPeerOutbox(int64_t deadlineMs);
// Drops what is kept for the process `pid` (any queue of it).
void ForgetPeerOutbox(uint16_t pid);
// Elements kept for the queue of `kind` of (role, pid).
size_t PeerOutboxKept(int kind, Role role, int pid);

}  // namespace olm

#endif  // SERVICE_PEER_OUTBOX_H_
