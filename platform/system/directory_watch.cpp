/*
 * Turns inotify events for one directory into timed waits. WatchRuntimeDirectory sets up the
 * descriptor, WaitForChange polls it, and TakeEvents empties it and decides whether an event ends
 * the wait. While fd_ is -1, a wait is a short sleep instead.
 */
#include "platform/system/directory_watch.h"

#include <errno.h>
#include <poll.h>
#include <sys/inotify.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace sys {

DirectoryWatch::~DirectoryWatch() {
  if (fd_ >= 0) close(fd_);
}

int DirectoryWatch::WatchRuntimeDirectory(const std::string& fileName) {
  // A repeated call drops the earlier watch first; fd_ is set again only on success, so after a
  // failure waits nap.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  only_ = fileName;
  std::string dir;
  int rc = KnownRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  // IN_MODIFY: an owner writes its ids into the lock file of a queue that
  // is already bound; IN_CREATE and IN_MOVED_TO: new files; IN_ATTRIB and
  // IN_CLOSE_WRITE for writers that finish a file otherwise.
  constexpr uint32_t kChanges = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_ATTRIB | IN_CLOSE_WRITE;
  if (inotify_add_watch(fd, dir.c_str(), kChanges | IN_ONLYDIR) < 0) {
    rc = ResultFromErrno(errno, kErrorOpenFailed);
    close(fd);
    return rc;
  }
  fd_ = fd;
  return kOk;
}

bool DirectoryWatch::TakeEvents() {
  bool concerned = false;
  alignas(struct inotify_event) char events[4096];
  // The descriptor is non-blocking, so read fails once the queue is empty, which ends the loop.
  for (;;) {
    const ssize_t n = read(fd_, events, sizeof events);
    if (n <= 0) break;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(struct inotify_event)) <= n;) {
      struct inotify_event event;
      memcpy(&event, events + at, sizeof event);
      const char* name = events + at + sizeof(struct inotify_event);
      // An overflow means events were lost, possibly one for the watched file, so it counts as a
      // change. Names are padded with null bytes up to event.len, hence strnlen.
      if (only_.empty() || (event.mask & IN_Q_OVERFLOW) != 0 ||
          (event.len > 0 && std::string_view(name, strnlen(name, event.len)) == only_))
        concerned = true;
      at += static_cast<ssize_t>(sizeof(struct inotify_event) + event.len);
    }
  }
  return concerned;
}

int64_t DirectoryWatch::WaitForChange(int64_t ms) {
  if (ms <= 0) return 0;
  const int64_t start = MonotonicMilliseconds();
  if (fd_ < 0) {
    const int64_t nap = std::min(ms, kUnwatchedNapMs);
    SleepMilliseconds(nap);
    return nap;
  }
  for (;;) {
    const int64_t left = ms - (MonotonicMilliseconds() - start);
    if (left <= 0) return ms;
    struct pollfd p = {fd_, POLLIN, 0};
    const int n = poll(&p, 1, static_cast<int>(std::min<int64_t>(left, 0x7fffffff)));
    // Events for other files are consumed and the wait goes on with the time left. A matching
    // change queued before the call ends it at once, so the result can be 0.
    if (n > 0 && TakeEvents()) return std::clamp<int64_t>(MonotonicMilliseconds() - start, 0, ms);
  }
}

}  // namespace sys
