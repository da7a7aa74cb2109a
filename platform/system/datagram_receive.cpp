#include "platform/system/datagram_receive.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace sys {

namespace {

// This process's user, asked of the kernel once per process rather than
// once per datagram (no program of the system changes its user; a child
// made by fork asks again, as it might).
uid_t OwnUser() {
  static std::atomic<int64_t> own{-1};
  static std::once_flag atfork;
  std::call_once(atfork, [] { pthread_atfork(nullptr, nullptr, [] { own.store(-1); }); });
  int64_t uid = own.load(std::memory_order_relaxed);
  if (uid < 0) {
    uid = static_cast<int64_t>(geteuid());
    own.store(uid, std::memory_order_relaxed);
  }
  return static_cast<uid_t>(uid);
}

}  // namespace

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
  out->sentAtNs = 0;

  struct iovec iov = {data, room};
  // Room for the credentials and one descriptor more than accepted, so
  // that a datagram with too many is seen as such (the kernel discards
  // what does not fit and says so with MSG_CTRUNC).
  alignas(struct cmsghdr) char control[CMSG_SPACE(sizeof(struct ucred)) + CMSG_SPACE(sizeof(struct timespec)) +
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
    } else if (c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len == CMSG_LEN(sizeof(struct timespec))) {
      struct timespec sent;
      memcpy(&sent, CMSG_DATA(c), sizeof sent);
      out->sentAtNs = static_cast<int64_t>(sent.tv_sec) * 1000000000 + sent.tv_nsec;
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
  if (!haveCredentials || out->writerUid != OwnUser()) {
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
