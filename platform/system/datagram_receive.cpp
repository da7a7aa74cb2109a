#include "platform/system/datagram_receive.h"

#include <errno.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sys {

int ReceivedDatagram::TakeDescriptor(size_t i) {
  if (i >= count_) return -1;
  const int fd = fds_[i];
  fds_[i] = -1;
  return fd;
}

void ReceivedDatagram::CloseDescriptors() {
  for (size_t i = 0; i < count_; ++i) {
    if (fds_[i] >= 0) close(fds_[i]);
    fds_[i] = -1;
  }
  count_ = 0;
}

DatagramStatus ReceiveDatagram(int socket, void* data, size_t room, bool wait, ReceivedDatagram* out) {
  out->CloseDescriptors();
  out->size = 0;
  out->writerRealPid = 0;
  out->writerUid = ~0u;

  struct iovec iov = {data, room};
  // Room for the credentials and one descriptor more than accepted, so
  // that a datagram with too many is seen as such (the kernel discards
  // what does not fit and says so with MSG_CTRUNC).
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct ucred)) +
                                       CMSG_SPACE((kMaxReceivedDescriptors + 1) * sizeof(int))];
  struct msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n;
  do {
    n = recvmsg(socket, &msg, MSG_CMSG_CLOEXEC | (wait ? 0 : MSG_DONTWAIT));
  } while (n < 0 && errno == EINTR);
  if (n < 0) return DatagramStatus::kNothing;
  if (n == 0 && msg.msg_controllen == 0) return DatagramStatus::kShutDown;
  out->size = static_cast<size_t>(n);

  bool haveCredentials = false;
  bool tooMany = false;
  for (struct cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level != SOL_SOCKET) continue;
    if (c->cmsg_type == SCM_CREDENTIALS && c->cmsg_len == CMSG_LEN(sizeof(struct ucred))) {
      struct ucred cred;
      memcpy(&cred, CMSG_DATA(c), sizeof cred);
      out->writerRealPid = cred.pid;
      out->writerUid = cred.uid;
      haveCredentials = true;
    } else if (c->cmsg_type == SCM_RIGHTS) {
      const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
      for (size_t i = 0; i < count; ++i) {
        int fd;
        memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
        if (out->count_ < kMaxReceivedDescriptors) {
          out->fds_[out->count_++] = fd;
        } else {
          close(fd);
          tooMany = true;
        }
      }
    }
  }
  if (!haveCredentials || out->writerUid != geteuid()) {
    out->CloseDescriptors();
    return DatagramStatus::kForeign;
  }
  if (tooMany || (msg.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0) {
    out->CloseDescriptors();
    return DatagramStatus::kTruncated;
  }
  return DatagramStatus::kAccepted;
}

}  // namespace sys
