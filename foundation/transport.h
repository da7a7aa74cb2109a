// The transport: sending requests, replies and notices, reading the own
// queues, and obtaining buffers from the service.
//
// One writer (ForwardBuffer) lies under every send. An element carries the
// request id, optionally a ServiceBuffer (priority 0) or nothing (a bare
// code, priority 15). Every write of a buffer stamps the writer's pid and
// role into the header.
//
// Ownership of buffers: only the service allocates them. A process that is
// not the service and writes a buffer to another process's queue frees its
// own view right after the write, whether or not the write worked; the
// receiver owns the buffer until it gives it back with ReturnServiceBuffer.
// The service keeps its views.
//
// A service that ended without a shutdown: a write of an ordinary process
// that finds the service's queue gone takes up a service started since
// (ReopenServiceQueue, service_connection.h) and writes a bare code to it
// once more; a buffer is not written again (the service that ended lent
// it), and the write's failure is the result. A read of an ordinary process
// that brings an element of anyone but the held service, once that service
// has ended, takes up the service that runs now before it hands the
// element on, so a buffer the new service lent goes back to it.
//
// Readers: each queue is read by one thread of the process (the request
// queue by the process's request thread, the response queue by the thread
// that made the request). A read waits on the queue's paired event
// semaphore when a wait is set (requestWait / responseWait seconds);
// failing to create or reset that semaphore switches the process to
// untimed reads until SetUseQueueSemaphores turns them on again.
//
// Tags: an element's data word holds the request id in its low byte and a
// tag in the 24 bits above it (0: none). A process that waits for an
// answer sends its request with a tag of its own (NewRequestTag) and takes
// only the answer that carries the same tag: an answer that comes after
// its asker gave up waiting is a late one, logged ("Late reply dropped")
// and given back, never taken for the answer to a later request. Whoever
// answers (the service, or the keeper through the service) gives the
// answer the tag of the request.
//
// Results are 0, a platform result code (121 time-out, 342 empty, 343 no
// such queue, ...) or -1 for a reply with an unexpected request id or a
// buffer that does not hold what its header claims.
#ifndef FOUNDATION_TRANSPORT_H_
#define FOUNDATION_TRANSPORT_H_

#include <cstddef>
#include <cstdint>

#include "foundation/queue_names.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"

namespace olm {

constexpr uint8_t kBufferPriority = 0;
constexpr uint8_t kBareCodePriority = 15;

// The largest tag; tags run from 1 to this and wrap.
constexpr uint32_t kMaxElementTag = 0xFFFFFF;

// How one element is written: the tag it carries, and whether a write to a
// full queue waits (a few seconds at most) for its owner to make room or
// fails at once (sys::kErrorQueueNoMemory), leaving the element unsent.
struct ElementOptions {
  uint32_t tag = 0;
  bool waitForRoom = true;
};

// A fresh tag of this process for a request that waits for its answer.
uint32_t NewRequestTag();

// Writes one element to the queue of `kind` of the process (`role`, `pid`).
int ForwardBuffer(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority,
                  const ElementOptions& options = {});

// What ForwardBuffer ends in once it has stamped the header: by default the
// write to the target's queue (and, for an ordinary process, the freeing of
// its view). Tests and fuzz targets put a stand-in here to see what a
// process sends without partners; the stand-in then owns the buffer as the
// receiver would. Null restores the queues; returns the writer in force.
using ElementWriter = int (*)(RequestId id, int kind, void* buffer, size_t length, Role role, int pid,
                              uint8_t priority, const ElementOptions& options);
ElementWriter SetElementWriter(ElementWriter writer);
// The default writer: the write to the target's queue, for a writer put in
// place that passes elements on.
int WriteElement(RequestId id, int kind, void* buffer, size_t length, Role role, int pid, uint8_t priority,
                 const ElementOptions& options);

// Writes one element to the queue of that name. The queue is opened on
// first use and kept open for later writes; a write that finds the kept
// queue gone opens the name afresh and writes once more, so a partner
// started again under the same name gets the element.
int SendDatagram(const std::string& queue_name, RequestId id, size_t length, void* buffer, uint8_t priority);

// Closes the queues and semaphores of other processes that writes keep
// open (the connection's close does it).
void ForgetWriteTargets();

int SendBufferToService(RequestId id, void* buffer, size_t length, const ElementOptions& options = {});
int SendBufferToRole(RequestId id, void* buffer, size_t length, Role role, int pid,
                     const ElementOptions& options = {});
int SendCodeToService(RequestId id, const ElementOptions& options = {});
int SendCodeToRole(RequestId id, Role role, int pid, const ElementOptions& options = {});
int SendReplyToService(RequestId id, void* buffer, size_t length, const ElementOptions& options = {});
int SendReplyToRole(RequestId id, void* buffer, size_t length, Role role, int pid,
                    const ElementOptions& options = {});
// Gives a buffer back to the service (request 10).
int ReturnServiceBuffer(void* buffer, size_t length, const ElementOptions& options = {});

// One element read from an own queue. `buffer` is this process's view (or
// null for a bare code) and `length` the view's real size (0 for a bare
// code), as the queue layer handed them over.
struct ReceivedElement {
  RequestId id = 0;
  uint32_t tag = 0;  // see Tags above
  int sender_pid = 0;
  int sender_real_pid = 0;  // the writer's pid as the kernel names it
  void* buffer = nullptr;
  size_t length = 0;

  // The buffer as a bounded view, for the handlers to read and fill
  // without looking its size up again (empty for a bare code).
  BufferView View() const { return ViewOfBuffer(buffer, length); }
};

// Reads the next element of the own request / response queue. Result 0,
// 121 when the wait ran out, or an error (the element is then empty).
int ReadRequestQueue(ReceivedElement* element);
int ReadResponseQueue(ReceivedElement* element);
// ReadRequestQueue waiting at most `wait_ms` milliseconds (121 after them).
int ReadRequestQueueFor(int64_t wait_ms, ReceivedElement* element);

// Removes every element waiting on the own response queue, logging each
// and giving its buffer back.
int PurgeResponseQueue();

// Reads the own response queue until the answer tagged `tag` arrives,
// within one response wait; every other element read meanwhile is a late
// answer and is given back. Result as ReadResponseQueue, or
// kErrorInvalidProcessId as soon as the service is seen to have ended (it
// is looked at every kReplyWatchMs of the wait): an answer never comes
// from a service that is gone.
constexpr int64_t kReplyWatchMs = 250;
int ReadReplyTagged(uint32_t tag, ReceivedElement* element);
int ReadReplyTagged(uint32_t tag, ReceivedElement* element);

// Asks the service for a buffer with a bare request (6 for a one-note
// buffer, 18 for the context, 60 for the server information) and gives the
// reply's buffer. A reply with another id is logged, its buffer given back,
// and the result is -1.
int RequestServiceBuffer(RequestId id, void** buffer, size_t* length);

// Asks for a bigger buffer: request 9 for `wanted` notes, 41 for `wanted`
// bytes. The wanted number travels in a one-note buffer's count (above
// 32000: count 32000 and largeSize the full value).
int RequestServiceBufferOfSize(RequestId id, uint32_t wanted, void** buffer, size_t* length);
int RequestExtendedBuffer(RequestId id, uint32_t wanted, void** buffer, size_t* length);
// RequestServiceBufferOfSize for `count` buffers at once (wanted[i] for
// the i-th): every request of a step is written before any answer is read,
// so that the service answers them in one go rather than in one round trip
// each. All or nothing: on a failure every buffer received is given back,
// the outputs are null and the first failure is the result.
int RequestServiceBuffersOfSize(RequestId id, const uint32_t* wanted, size_t count, void** buffers, size_t* lengths);

// The id a request for a buffer is answered with (65 and 66 are answered
// as 9).
RequestId ExpectedReplyId(RequestId request);

}  // namespace olm

#endif  // FOUNDATION_TRANSPORT_H_
