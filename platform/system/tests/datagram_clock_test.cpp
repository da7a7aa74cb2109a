#include "platform/system/datagram_clock.h"

#include <gtest/gtest.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>

namespace sys {
namespace {

// A socket pair whose receiving end gets the kernel's stamp on each
// datagram, as a queue's socket does.
class StampedPair {
 public:
  StampedPair() {
    const int on = 1;
    ok_ = socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends_) == 0 &&
          setsockopt(ends_[1], SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
  }
  ~StampedPair() {
    close(ends_[0]);
    close(ends_[1]);
  }
  bool ok() const { return ok_; }
  bool Send() const { return send(ends_[0], "x", 1, 0) == 1; }
  // The stamp of the next datagram waiting; 0 when none or unstamped.
  int64_t ReceiveStamp() const {
    char data;
    struct iovec iov = {&data, 1};
    alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct timespec))];
    struct msghdr msg = {};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (recvmsg(ends_[1], &msg, MSG_DONTWAIT) != 1) return 0;
    for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
        struct timespec t;
        memcpy(&t, CMSG_DATA(c), sizeof t);
        return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
      }
    }
    return 0;
  }

 private:
  int ends_[2] = {-1, -1};
  bool ok_ = false;
};

// The reading lies between the kernel's stamps on a datagram sent before
// it and one sent after it, whatever the process's own wall clock says
// (the clock tests run this with the wall clock set ahead and behind).
TEST(DatagramClockTest, AReadingLiesBetweenTheStampsOfDatagramsSentBeforeAndAfter) {
  StampedPair pair;
  ASSERT_TRUE(pair.ok());
  ASSERT_TRUE(pair.Send());
  const int64_t reading = DatagramClockNanoseconds();
  ASSERT_TRUE(pair.Send());
  const int64_t before = pair.ReceiveStamp();
  const int64_t after = pair.ReceiveStamp();
  ASSERT_GT(before, 0);
  ASSERT_GT(after, 0);
  EXPECT_LE(before, reading);
  EXPECT_LE(reading, after);
}

}  // namespace
}  // namespace sys
