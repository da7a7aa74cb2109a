#include "platform/system/lock_file.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/result_codes.h"

namespace sys {
namespace {

struct flock WholeFileWriteLock() {
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // to the end, however long the file grows
  lock.l_pid = 0;  // must be 0 for OFD locks
  return lock;
}

bool SameFile(int fd, const std::string& path) {
  struct stat opened, named;
  if (fstat(fd, &opened) != 0) return false;
  if (lstat(path.c_str(), &named) != 0) return false;
  return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

int AcquireLockFile(const std::string& path, int* fd) {
  *fd = -1;
  // A releasing holder unlinks the file before it unlocks; whoever locked
  // the unlinked file in that moment holds nothing and must try again on
  // the file that the path names now.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) return ResultFromErrno(errno, kErrorOpenFailed);
    struct flock lock = WholeFileWriteLock();
    if (fcntl(f, F_OFD_SETLK, &lock) != 0) {
      const int err = errno;
      close(f);
      if (err == EAGAIN || err == EACCES) return kErrorSharingViolation;
      return ResultFromErrno(err, kErrorOpenFailed);
    }
    if (SameFile(f, path)) {
      *fd = f;
      return kOk;
    }
    close(f);
  }
  return kErrorSharingViolation;
}

void ReleaseLockFile(const std::string& path, int fd) {
  if (fd < 0) return;
  unlink(path.c_str());
  close(fd);
}

bool IsLockFileHeld(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const int f = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (f < 0) return false;
    struct flock lock = WholeFileWriteLock();
    const bool tested = fcntl(f, F_OFD_GETLK, &lock) == 0;
    const bool held = tested && lock.l_type != F_UNLCK;
    // Not held, but the path may already name a newer file that is.
    const bool stale = !held && !SameFile(f, path) && access(path.c_str(), F_OK) == 0;
    close(f);
    if (!stale) return held;
  }
  return false;
}

}  // namespace sys
