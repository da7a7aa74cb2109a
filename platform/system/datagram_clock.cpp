#include "platform/system/datagram_clock.h"

#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include "platform/system/datagram_receive.h"

namespace sys {
namespace {

// The stamp the kernel gives one byte sent over a fresh socket pair; 0
// when it gave none.
int64_t StampOfOwnDatagram() {
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
  int64_t stamp = 0;
  const int on = 1;
  const char byte = 0;
  // The receiving end asks for stamps (and credentials, which the one
  // receive step requires) before the byte is sent: the kernel stamps a
  // datagram when it is queued, only for a socket that asked.
  if (setsockopt(pair[1], SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0 &&
      setsockopt(pair[1], SOL_SOCKET, SO_PASSCRED, &on, sizeof on) == 0 && send(pair[0], &byte, 1, 0) == 1) {
    char data;
    ReceivedDatagram received;
    if (ReceiveDatagram(pair[1], &data, 1, false, &received) == DatagramStatus::kAccepted) stamp = received.sentAtNs;
  }
  close(pair[0]);
  close(pair[1]);
  return stamp;
}

}  // namespace

int64_t DatagramClockNanoseconds() {
  const int64_t stamp = StampOfOwnDatagram();
  if (stamp > 0) return stamp;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const int64_t wall = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  return wall > 0 ? wall : 1;
}

}  // namespace sys
