#include "platform/system/lock_file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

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

// The names in `directory` that are numbers (pids under /proc, descriptors
// under fdinfo).
template <typename Visit>
bool ForEachNumberIn(const std::string& directory, Visit visit) {
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long n = strtol(e->d_name, &end, 10);
    if (end == e->d_name || *end != '\0' || n < 0) continue;
    if (visit(n)) {
      found = true;
      break;
    }
  }
  closedir(d);
  return found;
}

// True when the descriptor's fdinfo shows a lock held through it on the
// file `device` `inode` ("lock:\t1: OFDLCK ADVISORY  WRITE -1 fe:00:1234 0 EOF").
bool DescriptorHoldsLock(const std::string& fdinfo, const std::string& fileKey) {
  std::ifstream in(fdinfo);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, 5, "lock:") != 0) continue;
    if ((line + " ").find(" " + fileKey + " ") != std::string::npos) return true;
  }
  return false;
}

}  // namespace

int LockFileHolder(const std::string& path, int32_t* realPid) {
  *realPid = 0;
  const int f = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (f < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  struct flock lock = WholeFileWriteLock();
  struct stat st {};
  const bool tested = fcntl(f, F_OFD_GETLK, &lock) == 0 && fstat(f, &st) == 0;
  close(f);
  if (!tested || lock.l_type == F_UNLCK) return kErrorInvalidProcessId;
  // A classic record lock names its holder; an open-file lock reads -1.
  if (lock.l_pid > 0) {
    *realPid = lock.l_pid;
    return kOk;
  }
  char key[64];
  std::snprintf(key, sizeof key, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const uid_t self = getuid();
  int32_t holder = 0;
  ForEachNumberIn("/proc", [&](long pid) {
    struct stat owner {};
    const std::string base = "/proc/" + std::to_string(pid);
    if (stat(base.c_str(), &owner) != 0 || owner.st_uid != self) return false;
    return ForEachNumberIn(base + "/fdinfo", [&](long fd) {
      if (!DescriptorHoldsLock(base + "/fdinfo/" + std::to_string(fd), key)) return false;
      holder = static_cast<int32_t>(pid);
      return true;
    });
  });
  if (holder == 0) return kErrorInvalidProcessId;
  *realPid = holder;
  return kOk;
}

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

int LockLastingFile(const std::string& path, LockKind kind, int* fd, LockKind* heldAs) {
  *fd = -1;
  // Never blocks on a named pipe left at the path; it is refused below.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  int f = open(path.c_str(), O_RDWR | O_CREAT | flags, 0600);
  if (f < 0 && kind == LockKind::kShared && (errno == EACCES || errno == EROFS || errno == EPERM)) {
    f = open(path.c_str(), O_RDONLY | flags);
  }
  if (f < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  struct stat st {};
  if (fstat(f, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(f);
    return kErrorOpenFailed;
  }
  struct flock lock = WholeFileWriteLock();
  lock.l_type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  // A holder that lets go between the refusal and the look at who holds
  // it: the lock is tried again.
  for (int attempt = 0; attempt < 100; ++attempt) {
    struct flock wanted = lock;
    if (fcntl(f, F_OFD_SETLK, &wanted) == 0) {
      *fd = f;
      return kOk;
    }
    const int err = errno;
    if (err != EAGAIN && err != EACCES) {
      close(f);
      return ResultFromErrno(err, kErrorOpenFailed);
    }
    struct flock holder = lock;
    if (fcntl(f, F_OFD_GETLK, &holder) != 0) break;
    if (holder.l_type == F_UNLCK) continue;
    if (heldAs != nullptr) *heldAs = holder.l_type == F_RDLCK ? LockKind::kShared : LockKind::kExclusive;
    close(f);
    return kErrorSharingViolation;
  }
  close(f);
  if (heldAs != nullptr) *heldAs = LockKind::kExclusive;
  return kErrorSharingViolation;
}

void UnlockLastingFile(int fd) {
  if (fd >= 0) close(fd);
}

}  // namespace sys
