// Receiving one datagram together with the kernel's word on its writer.
//
// Every socket of the system that takes datagrams from other processes
// (the queues, the window layer's DDE endpoint) receives them here, so the
// control data is read one way only: credentials and passed descriptors are
// copied out of it (never read in place through a cast), the writer's user
// is checked against this process's, and no descriptor a writer passed can
// leak.
//
// Promises:
//  - A datagram is kAccepted only when it came whole (neither its bytes
//    nor its control data were cut) from a process of this user, with
//    credentials: the socket must have SO_PASSCRED set.
//  - The writer's real pid and uid are filled whenever the kernel gave
//    them, also for a refused datagram, so the caller can say who sent it.
//  - On a socket with SO_TIMESTAMPNS set, the moment the datagram was sent
//    (the kernel stamps it when the writer queues it) is given too.
//  - Descriptors that came with the datagram belong to the ReceivedDatagram
//    until the caller takes them; whatever is not taken is closed when it
//    goes (always, for a refused datagram). They are close-on-exec.
#ifndef PLATFORM_SYSTEM_DATAGRAM_RECEIVE_H_
#define PLATFORM_SYSTEM_DATAGRAM_RECEIVE_H_

#include <cstddef>
#include <cstdint>

namespace sys {

// The most descriptors one datagram may bring; more make it kTruncated.
constexpr size_t kMaxReceivedDescriptors = 4;

enum class DatagramStatus {
  kNothing,    // nothing waiting (for a receive without wait), or an error
  kShutDown,   // the socket was shut down
  kAccepted,   // a whole datagram of this user
  kForeign,    // without credentials, or of another user
  kTruncated,  // longer than the room given, or too many descriptors
};

class ReceivedDatagram {
 public:
  ReceivedDatagram() = default;
  ~ReceivedDatagram() { CloseDescriptors(); }
  ReceivedDatagram(const ReceivedDatagram&) = delete;
  ReceivedDatagram& operator=(const ReceivedDatagram&) = delete;

  size_t size = 0;            // bytes received (at most the room given)
  int32_t writerRealPid = 0;  // 0 when the kernel said nothing
  uint32_t writerUid = ~0u;   // ~0 when the kernel said nothing
  int64_t sentAtNs = 0;       // datagram_clock.h, in ns; 0 when not stamped

  size_t DescriptorCount() const { return count_; }
  // Hands descriptor `i` to the caller (-1 when there is none or it was
  // taken already).
  int TakeDescriptor(size_t i);
  void CloseDescriptors();

 private:
  friend DatagramStatus ReceiveDatagram(int, void*, size_t, bool, ReceivedDatagram*);
  int fds_[kMaxReceivedDescriptors] = {-1, -1, -1, -1};
  size_t count_ = 0;
};

// Receives one datagram of up to `room` bytes into `data`, waiting for it
// when `wait`. Interrupted receives are retried. `out` is cleared first.
DatagramStatus ReceiveDatagram(int socket, void* data, size_t room, bool wait, ReceivedDatagram* out);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_DATAGRAM_RECEIVE_H_
