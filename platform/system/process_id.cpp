#include "platform/system/process_id.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <mutex>
#include <string>

#include "platform/system/clock.h"
#include "platform/system/lock_file.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace sys {
namespace {

constexpr int kMaxProcessId = 65535;

struct OwnId {
  std::mutex mutex;
  ProcessId id = 0;
  int fd = -1;
  pid_t holder = 0;  // the process that took it; a forked child takes its own
  std::string directory;  // the runtime directory it was taken in
};

OwnId& Own() {
  static OwnId own;
  return own;
}

std::string PidFilePath(const std::string& dir, unsigned id) { return dir + "/PID." + std::to_string(id); }

// Reads the real pid a "PID.<n>" file holds: decimal digits and a line end.
// A holder writes its file right after locking it, so a short or empty
// file is one being written: it is read again for a moment.
bool ReadPidFile(const std::string& path, int32_t* realPid) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char text[24];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    if (n > 1 && text[n - 1] == '\n') {
      text[n - 1] = '\0';
      char* end = nullptr;
      errno = 0;
      const long value = strtol(text, &end, 10);
      if (errno == 0 && end == text + n - 1 && value > 0 && value <= INT32_MAX) {
        *realPid = static_cast<int32_t>(value);
        return true;
      }
      return false;  // complete but not a pid: not one of ours
    }
    SleepMilliseconds(1);
  }
  return false;
}

int TakeLowestFreeId(ProcessId* id, int* fd) {
  std::string dir;
  const int rc = GetRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  for (unsigned n = 1; n <= kMaxProcessId; ++n) {
    const std::string path = PidFilePath(dir, n);
    const int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) return ResultFromErrno(errno, kErrorOpenFailed);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(f, F_OFD_SETLK, &lock) != 0) {
      const int err = errno;
      close(f);
      if (err == EAGAIN || err == EACCES) continue;  // a live process has it
      return ResultFromErrno(err, kErrorOpenFailed);
    }
    // A dead holder's pid may still be in the file.
    const std::string text = std::to_string(getpid()) + "\n";
    if (ftruncate(f, 0) != 0 || pwrite(f, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      const int err = errno;
      close(f);
      return ResultFromErrno(err, kErrorWriteFault);
    }
    *id = static_cast<ProcessId>(n);
    *fd = f;
    return kOk;
  }
  return kErrorTooManyOpenFiles;
}

}  // namespace

int AcquireProcessId(ProcessId* id) {
  OwnId& own = Own();
  std::lock_guard<std::mutex> hold(own.mutex);
  const std::string directory = RuntimeDirectoryChoice();
  if (own.holder != getpid() || own.directory != directory) {
    // First use, a child made by fork (the parent's id and lock, the
    // shared open file, stay the parent's), or a process that moved to
    // another runtime directory (tests do): take an id here.
    if (own.fd >= 0) close(own.fd);
    own.fd = -1;
    own.id = 0;
    own.holder = getpid();
    own.directory = directory;
  }
  if (own.id == 0) {
    const int rc = TakeLowestFreeId(&own.id, &own.fd);
    if (rc != kOk) {
      own.holder = 0;  // try again next time
      *id = 0;
      return rc;
    }
  }
  *id = own.id;
  return kOk;
}

ProcessId OwnProcessId() {
  ProcessId id = 0;
  AcquireProcessId(&id);
  return id;
}

int32_t OwnRealPid() { return static_cast<int32_t>(getpid()); }

int RealPidOfProcessId(ProcessId id, int32_t* realPid) {
  *realPid = 0;
  if (id == 0) return kErrorInvalidProcessId;
  {
    OwnId& own = Own();
    std::lock_guard<std::mutex> hold(own.mutex);
    if (own.holder == getpid() && own.id == id && own.directory == RuntimeDirectoryChoice()) {
      *realPid = OwnRealPid();
      return kOk;
    }
  }
  std::string dir;
  const int rc = GetRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  const std::string path = PidFilePath(dir, id);
  int32_t pid = 0;
  if (!IsLockFileHeld(path) || !ReadPidFile(path, &pid)) return kErrorInvalidProcessId;
  *realPid = pid;
  return kOk;
}

int ProcessIdOfRealPid(int32_t realPid, ProcessId* id) {
  *id = 0;
  if (realPid <= 0) return kErrorInvalidProcessId;
  if (realPid == OwnRealPid()) {
    const int rc = AcquireProcessId(id);
    return rc == kOk ? kOk : kErrorInvalidProcessId;
  }
  std::string dir;
  int rc = GetRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return ResultFromErrno(errno, kErrorPathNotFound);
  rc = kErrorInvalidProcessId;
  while (const dirent* entry = readdir(listing)) {
    if (strncmp(entry->d_name, "PID.", 4) != 0) continue;
    char* end = nullptr;
    const unsigned long n = strtoul(entry->d_name + 4, &end, 10);
    if (*end != '\0' || n == 0 || n > kMaxProcessId) continue;
    const std::string path = dir + "/" + entry->d_name;
    int32_t pid = 0;
    if (ReadPidFile(path, &pid) && pid == realPid && IsLockFileHeld(path)) {
      *id = static_cast<ProcessId>(n);
      rc = kOk;
      break;
    }
  }
  closedir(listing);
  return rc;
}

ProcessWatch::~ProcessWatch() { Close(); }

ProcessWatch::ProcessWatch(ProcessWatch&& other) noexcept
    : fd_(other.fd_), id_(other.id_), realPid_(other.realPid_) {
  other.fd_ = -1;
  other.id_ = 0;
  other.realPid_ = 0;
}

ProcessWatch& ProcessWatch::operator=(ProcessWatch&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    id_ = other.id_;
    realPid_ = other.realPid_;
    other.fd_ = -1;
    other.id_ = 0;
    other.realPid_ = 0;
  }
  return *this;
}

int ProcessWatch::Watch(ProcessId id) {
  Close();
  int32_t pid = 0;
  int rc = RealPidOfProcessId(id, &pid);
  if (rc != kOk) return rc;
  rc = WatchRealPid(pid);
  if (rc != kOk) return rc;
  // The process may have ended and its id and real pid been taken again
  // between the look-up and the pidfd; only a second look-up that still
  // agrees proves the pidfd is of the process holding the id.
  int32_t again = 0;
  if (RealPidOfProcessId(id, &again) != kOk || again != pid) {
    Close();
    return kErrorInvalidProcessId;
  }
  id_ = id;
  return kOk;
}

int ProcessWatch::WatchRealPid(int32_t realPid) {
  Close();
  if (realPid <= 0) return kErrorInvalidProcessId;
  // Called through syscall(): the C library's declaration of pidfd_open
  // lacks C linkage in some versions.
  const int fd = static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(realPid), 0u));
  if (fd < 0) return errno == ESRCH ? kErrorInvalidProcessId : ResultFromErrno(errno, kErrorInvalidProcessId);
  // pidfd_open gives no close-on-exec choice other than this.
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  fd_ = fd;
  realPid_ = realPid;
  return kOk;
}

bool ProcessWatch::HasEnded() const { return WaitForEnd(0) == kOk; }

int ProcessWatch::WaitForEnd(int64_t timeoutMs) const {
  if (fd_ < 0) return kOk;
  const int64_t deadline = timeoutMs < 0 ? 0 : MonotonicMilliseconds() + timeoutMs;
  for (;;) {
    int wait = -1;
    if (timeoutMs >= 0) {
      const int64_t left = deadline - MonotonicMilliseconds();
      wait = left <= 0 ? 0 : static_cast<int>(left > 0x7fffffff ? 0x7fffffff : left);
    }
    struct pollfd p = {fd_, POLLIN, 0};
    const int n = poll(&p, 1, wait);
    if (n > 0) return kOk;
    if (n == 0) return kErrorTimeout;
    if (errno != EINTR) return ResultFromErrno(errno, kErrorInvalidHandle);
  }
}

void ProcessWatch::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  id_ = 0;
  realPid_ = 0;
}

}  // namespace sys
