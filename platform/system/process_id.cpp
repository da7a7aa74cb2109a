#include "platform/system/process_id.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "platform/system/clock.h"
#include "platform/system/datagram_clock.h"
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
  int64_t takenAtNs = 0;  // as its file says
};

OwnId& Own() {
  static OwnId own;
  return own;
}

// This process's real pid, asked of the kernel once per process rather
// than at every look-up of the own id (a child made by fork asks again).
std::atomic<pid_t> g_ownRealPid{0};

pid_t CachedRealPid() {
  static std::once_flag atfork;
  std::call_once(atfork, [] { pthread_atfork(nullptr, nullptr, [] { g_ownRealPid.store(0); }); });
  pid_t pid = g_ownRealPid.load(std::memory_order_relaxed);
  if (pid == 0) {
    pid = getpid();
    g_ownRealPid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

std::string PidFilePath(const std::string& dir, unsigned id) { return dir + "/PID." + std::to_string(id); }

// Reads what a "PID.<n>" file holds: the real pid in decimal digits, then
// (from holders that say it) a blank and the moment the id was taken, and
// a line end. A holder writes its file right after locking it, so a short
// or empty file is one being written: it is read again for a moment.
bool ReadPidFile(const std::string& path, int32_t* realPid, int64_t* takenAtNs) {
  *takenAtNs = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char text[48];
    const ssize_t n = pread(fd, text, sizeof text - 1, 0);
    close(fd);
    if (n > 1 && text[n - 1] == '\n') {
      text[n - 1] = '\0';
      char* end = nullptr;
      errno = 0;
      const long value = strtol(text, &end, 10);
      if (errno != 0 || end == text || value <= 0 || value > INT32_MAX) return false;
      if (*end == ' ') {
        char* timeEnd = nullptr;
        const long long taken = strtoll(end + 1, &timeEnd, 10);
        if (errno != 0 || timeEnd == end + 1 || *timeEnd != '\0' || taken <= 0) return false;
        *takenAtNs = taken;
      } else if (*end != '\0') {
        return false;  // complete but not ours
      }
      *realPid = static_cast<int32_t>(value);
      return true;
    }
    SleepMilliseconds(1);
  }
  return false;
}

int TakeLowestFreeId(ProcessId* id, int* fd, int64_t* takenAtNs) {
  std::string dir;
  int rc = KnownRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  bool rechecked = false;
  for (unsigned n = 1; n <= kMaxProcessId; ++n) {
    const std::string path = PidFilePath(dir, n);
    const int f = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (f < 0) {
      rc = ResultFromErrno(errno, kErrorOpenFailed);
      if (rechecked || !RecheckRuntimeDirectoryAfter(rc)) return rc;
      rechecked = true;  // the directory was made again: try the same id
      --n;
      continue;
    }
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fcntl(f, F_OFD_SETLK, &lock) != 0) {
      const int err = errno;
      close(f);
      if (err == EAGAIN || err == EACCES) continue;  // a live process has it
      return ResultFromErrno(err, kErrorOpenFailed);
    }
    // Read once the lock is held: this process holds the id at every
    // moment from here on, and an element that names the id and was sent
    // before it (by the previous holder, which ended before the lock could
    // be taken) is never counted against its writer. A moment read before
    // the lock would be earlier than what the previous holder sent while
    // this process waited between the reading and the lock (a busy machine
    // holds a process there long enough for a client to connect,
    // disconnect and exit). It is compared with the kernel's stamps on
    // queue elements, so it is read from the kernel's datagram clock.
    const int64_t taken = DatagramClockNanoseconds();
    // A dead holder's pid may still be in the file.
    const std::string text = std::to_string(getpid()) + " " + std::to_string(taken) + "\n";
    if (ftruncate(f, 0) != 0 || pwrite(f, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) {
      const int err = errno;
      close(f);
      return ResultFromErrno(err, kErrorWriteFault);
    }
    *id = static_cast<ProcessId>(n);
    *fd = f;
    *takenAtNs = taken;
    return kOk;
  }
  return kErrorTooManyOpenFiles;
}

}  // namespace

int AcquireProcessId(ProcessId* id) {
  OwnId& own = Own();
  std::lock_guard<std::mutex> hold(own.mutex);
  if (own.holder != CachedRealPid() || !IsRuntimeDirectoryChoice(own.directory)) {
    // First use, a child made by fork (the parent's id and lock, the
    // shared open file, stay the parent's), or a process that moved to
    // another runtime directory (tests do): take an id here.
    if (own.fd >= 0) close(own.fd);
    own.fd = -1;
    own.id = 0;
    own.holder = CachedRealPid();
    own.directory = RuntimeDirectoryChoice();
  }
  if (own.id == 0) {
    const int rc = TakeLowestFreeId(&own.id, &own.fd, &own.takenAtNs);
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

int32_t OwnRealPid() { return static_cast<int32_t>(CachedRealPid()); }

int HolderOfProcessId(ProcessId id, int32_t* realPid, int64_t* takenAtNs) {
  *realPid = 0;
  *takenAtNs = 0;
  if (id == 0) return kErrorInvalidProcessId;
  {
    OwnId& own = Own();
    std::lock_guard<std::mutex> hold(own.mutex);
    if (own.holder == CachedRealPid() && own.id == id && IsRuntimeDirectoryChoice(own.directory)) {
      *realPid = OwnRealPid();
      *takenAtNs = own.takenAtNs;
      return kOk;
    }
  }
  std::string dir;
  const int rc = KnownRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  const std::string path = PidFilePath(dir, id);
  int32_t pid = 0;
  int64_t taken = 0;
  if (!IsLockFileHeld(path) || !ReadPidFile(path, &pid, &taken)) return kErrorInvalidProcessId;
  *realPid = pid;
  *takenAtNs = taken;
  return kOk;
}

int RealPidOfProcessId(ProcessId id, int32_t* realPid) {
  int64_t taken = 0;
  return HolderOfProcessId(id, realPid, &taken);
}

bool IsProcessStopped(int32_t realPid) {
  if (realPid <= 0) return false;
  const std::string path = "/proc/" + std::to_string(realPid) + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // "pid (name) S ...": the name may hold blanks and parentheses, the
  // state follows the last ")".
  const char* close = strrchr(text, ')');
  if (close == nullptr || close[1] != ' ') return false;
  return close[2] == 'T' || close[2] == 't';
}

int ProcessIdOfRealPid(int32_t realPid, ProcessId* id) {
  *id = 0;
  if (realPid <= 0) return kErrorInvalidProcessId;
  if (realPid == OwnRealPid()) {
    const int rc = AcquireProcessId(id);
    return rc == kOk ? kOk : kErrorInvalidProcessId;
  }
  std::string dir;
  int rc = KnownRuntimeDirectory(&dir);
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
    int64_t taken = 0;
    if (ReadPidFile(path, &pid, &taken) && pid == realPid && IsLockFileHeld(path)) {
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
  const int64_t deadline = timeoutMs < 0 ? 0 : DeadlineAfter(timeoutMs);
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
