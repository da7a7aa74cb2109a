// Writing to a queue as a hostile program of the same user could: raw
// datagrams in the queue layer's wire form, naming any writer id and
// carrying any descriptor, straight to the socket under a queue's name.
//
// The wire form is the queue layer's own (platform/system/queue.cpp): 16
// bytes, little-endian: magic "QZE1", request id, length, the writer's
// 16-bit id, priority, kind 0.
#ifndef TESTS_SUPPORT_RAW_QUEUE_WRITER_H_
#define TESTS_SUPPORT_RAW_QUEUE_WRITER_H_

#include <cstdint>
#include <string>

namespace olm::testing {

struct RawElement {
  uint32_t requestId = 0;
  uint32_t length = 0;
  uint16_t claimedWriter = 0;  // the id the datagram names
  uint8_t priority = 15;
  int descriptor = -1;         // passed with the element (stays the caller's)
};

// Sends one element to the queue `name` of the runtime directory. Waits up
// to `waitMs` for room when the socket is full. 0, or the errno.
int SendRawElement(const std::string& name, const RawElement& element, int waitMs = 10000);

// A memfd of `size` bytes sealed against shrinking and growing and, with
// `writeSealed`, against writing: a buffer the queue layer must refuse.
// The caller closes it; -1 on failure.
int SealedMemory(int64_t size, bool writeSealed);

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_RAW_QUEUE_WRITER_H_
