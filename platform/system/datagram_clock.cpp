#include "platform/system/datagram_clock.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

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
  // The receiving end asks for stamps before the byte is sent: the kernel
  // stamps a datagram when it is queued, only for a socket that asked.
  if (setsockopt(pair[1], SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0 && send(pair[0], &byte, 1, 0) == 1) {
    char data;
    struct iovec iov = {&data, 1};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct timespec))];
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    ssize_t n;
    do {
      n = recvmsg(pair[1], &msg, MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
      for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS &&
            c->cmsg_len == CMSG_LEN(sizeof(struct timespec))) {
          struct timespec sent;
          memcpy(&sent, CMSG_DATA(c), sizeof sent);
          stamp = static_cast<int64_t>(sent.tv_sec) * 1000000000 + sent.tv_nsec;
        }
      }
    }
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
