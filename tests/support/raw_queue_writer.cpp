/*
 * Builds one queue datagram by hand and sends it to the socket behind a queue's name, and makes
 * sealed memory whose descriptor can travel with it. SendRawElement fills in the header from the
 * caller's values unchecked, attaches the descriptor if there is one, and retries a full socket
 * until the deadline. Each call opens and closes its own socket.
 */
#include "tests/support/raw_queue_writer.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>

#include "platform/system/byte_codec.h"
#include "platform/system/runtime_dir.h"

namespace olm::testing {

int SendRawElement(const std::string& name, const RawElement& element, int waitMs) {
  std::string path;
  if (sys::RuntimeObjectPath(name, "", &path) != 0) return EINVAL;
  path += ".queue";
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  // The path must fit with its terminating NUL, hence `>=`.
  if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
  memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) return errno;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int err = errno;
    close(s);
    return err;
  }
  // Zeroed first, so byte 15, the kind, stays 0 without a store of its own.
  uint8_t data[16] = {};
  sys::StoreU32(data, 0x31455A51);
  sys::StoreU32(data + 4, element.requestId);
  sys::StoreU32(data + 8, element.length);
  sys::StoreU16(data + 12, element.claimedWriter);
  data[14] = element.priority;
  iovec iov = {data, sizeof data};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msghdr msg = {};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  if (element.descriptor >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    // SCM_RIGHTS gives the receiver a duplicate, so the caller's descriptor stays open and must
    // still be closed by the caller.
    memcpy(CMSG_DATA(c), &element.descriptor, sizeof(int));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
  int result = 0;
  for (;;) {
    // MSG_DONTWAIT turns a full socket into EAGAIN, which leaves the waiting to the deadline
    // below; MSG_NOSIGNAL turns a SIGPIPE into an error code.
    if (sendmsg(s, &msg, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(sizeof data)) break;
    result = errno;
    if (result != EAGAIN && result != EINTR) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // The owner's reader takes datagrams off as it goes.
    pollfd p = {s, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 100)));
    // Cleared for the next try, so that a later success returns 0; when time runs out, the break
    // above keeps the errno.
    result = 0;
  }
  close(s);
  return result;
}

int SealedMemory(int64_t size, bool writeSealed) {
  const int fd = memfd_create("hostile", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return -1;
  const int seals = F_SEAL_SHRINK | F_SEAL_GROW | (writeSealed ? F_SEAL_WRITE : 0);
  // The size is set before the seals, since F_SEAL_GROW would refuse it afterwards.
  if (ftruncate(fd, static_cast<off_t>(size)) != 0 || fcntl(fd, F_ADD_SEALS, seals) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace olm::testing
