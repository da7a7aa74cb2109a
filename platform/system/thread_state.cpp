#include "platform/system/thread_state.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

#include "platform/system/result_codes.h"

namespace sys {

ThreadId CurrentThreadId() { return static_cast<ThreadId>(syscall(SYS_gettid)); }

int QueryThreadEnded(ThreadId id) {
  if (id <= 0) return kErrorInvalidThreadId;
  // A live thread of this process is a directory of /proc/self/task; an
  // ended one is gone from it. A thread that ended is indistinguishable
  // from one that never was, and the original answered both as "ended"
  // for the callers that matter here.
  struct stat st;
  const std::string path = "/proc/self/task/" + std::to_string(id);
  if (stat(path.c_str(), &st) != 0) return kErrorInvalidThreadId;
  return kErrorThreadNotTerminated;
}

}  // namespace sys
