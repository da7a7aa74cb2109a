// Waiting for something to change in the runtime directory.
//
// A program that has started a partner waits for the partner's queue to
// appear. The queue layer makes a queue's files in the runtime directory
// and writes its owner's ids into its lock file last; a watch on the
// directory wakes the waiter at that moment instead of after a fixed nap.
//
// Promises:
//  - WaitForChange returns as soon as a file in the directory (or the one
//    file named when the watch began) was created, written, renamed or had
//    its attributes changed since the watch began or since the last wait
//    returned, or after the time given; it returns the milliseconds waited.
//  - A change is a hint: the caller looks again for what it waits for.
//  - Without inotify (or when the directory cannot be watched) a wait
//    lasts at most kUnwatchedNapMs, so the caller still looks often.
#ifndef PLATFORM_SYSTEM_DIRECTORY_WATCH_H_
#define PLATFORM_SYSTEM_DIRECTORY_WATCH_H_

#include <cstdint>
#include <string>

namespace sys {

constexpr int64_t kUnwatchedNapMs = 20;

class DirectoryWatch {
 public:
  DirectoryWatch() = default;
  ~DirectoryWatch();
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;

  // Starts watching the runtime directory (as remembered, runtime_dir.h),
  // or only its file `fileName` when that is not empty. Result 0, or the
  // reason it cannot be watched (waits then nap).
  int WatchRuntimeDirectory(const std::string& fileName = std::string());

  bool IsWatching() const { return fd_ >= 0; }

  int64_t WaitForChange(int64_t ms);

 private:
  bool TakeEvents();  // true when one concerns the watched file(s)

  int fd_ = -1;
  std::string only_;
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_DIRECTORY_WATCH_H_
