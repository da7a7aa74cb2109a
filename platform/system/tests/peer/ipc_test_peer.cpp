// A second (and third) process for the tests of queues, semaphores, markers,
// shared buffers and process ids. It runs one command from its arguments
// in the runtime directory it inherits, tells the test it is ready by a
// bare code on the test's queue where the command says so, and exits 0 when
// everything it checked held.
//
//   serve-echo Q R N      owns Q; for each of N elements checks the buffer's
//                         pattern and answers on R with a buffer of its own;
//                         then sends kEchoDone | (number of bad elements)
//   hold-queue Q T        owns Q, tells T, then waits for ever
//   hold-marker M T       holds marker M, tells T, then waits for ever
//   report-id T           tells T (the element carries its process id), then
//                         waits for ever
//   try-create Q RC       exits 0 when creating Q gives RC
//   relay IN OUT T        owns IN, tells T, passes one element with its
//                         buffer on to OUT and drops its own view
//   check-pattern IN T    owns IN, tells T, reads one element and tells T
//                         kPatternGood or kPatternBad
//   post-semaphore S      opens semaphore S and posts it
//   try-semaphore S RC    exits 0 when creating semaphore S gives RC
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/system/event_semaphore.h"
#include "platform/system/mutex_marker.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"
#include "platform/system/tests/peer/ipc_test_peer.h"

namespace {

using namespace sys;
using namespace sys::testing;

int Tell(const std::string& queueName, uint32_t requestId) {
  QueueHandle queue = kNoQueue;
  int rc = OpenQueue(queueName, &queue, nullptr);
  if (rc != kOk) return rc;
  rc = WriteQueue(queue, requestId, 0, nullptr, 15);
  CloseQueue(queue);
  return rc;
}

[[noreturn]] void WaitForever() {
  for (;;) pause();
}

int Fail(const char* what, int rc) {
  fprintf(stderr, "ipc_test_peer: %s: %d\n", what, rc);
  return 1;
}

int ServeEcho(const std::string& in, const std::string& out, long count) {
  QueueHandle queue = kNoQueue, reply = kNoQueue;
  int rc = CreateQueue(in, &queue);
  if (rc != kOk) return Fail("create", rc);
  rc = OpenQueue(out, &reply, nullptr);
  if (rc != kOk) return Fail("open reply queue", rc);
  uint32_t bad = 0;
  for (long i = 0; i < count; ++i) {
    QueueElement e;
    rc = ReadQueue(queue, &e, kWaitForever);
    if (rc != kOk) return Fail("read", rc);
    if (e.buffer == nullptr || e.length > e.bufferSize ||
        !HasPattern(static_cast<const uint8_t*>(e.buffer), e.length, e.requestId)) {
      ++bad;
    }
    if (e.buffer != nullptr) FreeSharedBuffer(e.buffer);
    void* answer = nullptr;
    rc = AllocateSharedBuffer(kEchoSize, &answer);
    if (rc != kOk) return Fail("allocate", rc);
    FillPattern(static_cast<uint8_t*>(answer), kEchoSize, ~e.requestId);
    rc = WriteQueue(reply, e.requestId, kEchoSize, answer, 0);
    if (rc != kOk) return Fail("write", rc);
    FreeSharedBuffer(answer);
  }
  rc = WriteQueue(reply, kEchoDone | bad, 0, nullptr, 15);
  if (rc != kOk) return Fail("write done", rc);
  return SharedBufferViewCount() == 0 ? 0 : Fail("views left", static_cast<int>(SharedBufferViewCount()));
}

int Relay(const std::string& in, const std::string& out, const std::string& tell) {
  QueueHandle queue = kNoQueue, next = kNoQueue;
  int rc = CreateQueue(in, &queue);
  if (rc != kOk) return Fail("create", rc);
  rc = Tell(tell, kReady);
  if (rc != kOk) return Fail("tell", rc);
  QueueElement e;
  rc = ReadQueue(queue, &e, kWaitForever);
  if (rc != kOk) return Fail("read", rc);
  rc = OpenQueue(out, &next, nullptr);
  if (rc != kOk) return Fail("open", rc);
  rc = WriteQueue(next, e.requestId, e.length, e.buffer, e.priority);
  if (rc != kOk) return Fail("write", rc);
  // Like any sender but the service, it drops its view after the write.
  rc = FreeSharedBuffer(e.buffer);
  return rc == kOk ? 0 : Fail("free", rc);
}

int CheckPattern(const std::string& in, const std::string& tell) {
  QueueHandle queue = kNoQueue;
  int rc = CreateQueue(in, &queue);
  if (rc != kOk) return Fail("create", rc);
  rc = Tell(tell, kReady);
  if (rc != kOk) return Fail("tell", rc);
  QueueElement e;
  rc = ReadQueue(queue, &e, kWaitForever);
  if (rc != kOk) return Fail("read", rc);
  const bool good = e.buffer != nullptr && e.length <= e.bufferSize &&
                    HasPattern(static_cast<const uint8_t*>(e.buffer), e.length, e.requestId);
  return Tell(tell, good ? kPatternGood : kPatternBad) == kOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  auto arg = [&](int i) { return std::string(i < argc ? argv[i] : ""); };

  if (command == "serve-echo" && argc == 5) return ServeEcho(arg(2), arg(3), atol(argv[4]));
  if (command == "hold-queue" && argc == 4) {
    QueueHandle queue = kNoQueue;
    const int rc = CreateQueue(arg(2), &queue);
    if (rc != kOk) return Fail("create", rc);
    if (Tell(arg(3), kReady) != kOk) return 1;
    WaitForever();
  }
  if (command == "hold-marker" && argc == 4) {
    MarkerHandle marker = kNoMarker;
    const int rc = CreateMutexMarker(arg(2), &marker);
    if (rc != kOk) return Fail("create marker", rc);
    if (Tell(arg(3), kReady) != kOk) return 1;
    WaitForever();
  }
  if (command == "report-id" && argc == 3) {
    if (Tell(arg(2), kReady) != kOk) return 1;
    WaitForever();
  }
  if (command == "try-create" && argc == 4) {
    QueueHandle queue = kNoQueue;
    const int rc = CreateQueue(arg(2), &queue);
    return rc == atoi(argv[3]) ? 0 : Fail("create gave", rc);
  }
  if (command == "relay" && argc == 5) return Relay(arg(2), arg(3), arg(4));
  if (command == "check-pattern" && argc == 4) return CheckPattern(arg(2), arg(3));
  if (command == "post-semaphore" && argc == 3) {
    EventSemaphoreHandle semaphore = kNoSemaphore;
    int rc = OpenEventSemaphore(arg(2), &semaphore);
    if (rc != kOk) return Fail("open semaphore", rc);
    rc = PostEventSemaphore(semaphore);
    return rc == kOk ? 0 : Fail("post", rc);
  }
  if (command == "try-semaphore" && argc == 4) {
    EventSemaphoreHandle semaphore = kNoSemaphore;
    const int rc = CreateEventSemaphore(arg(2), false, &semaphore);
    return rc == atoi(argv[3]) ? 0 : Fail("create semaphore gave", rc);
  }
  fprintf(stderr, "ipc_test_peer: unknown command or wrong arguments\n");
  return 2;
}
