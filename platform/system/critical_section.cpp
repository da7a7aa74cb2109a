#include "platform/system/critical_section.h"

#include <mutex>

namespace sys {
namespace {
std::recursive_mutex& ProcessMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
// How often this thread holds the mutex (it nests).
thread_local int t_depth = 0;
}  // namespace

void EnterCriticalSection() {
  ProcessMutex().lock();
  ++t_depth;
}
void ExitCriticalSection() {
  --t_depth;
  ProcessMutex().unlock();
}

int CriticalSectionDepth() { return t_depth; }

}  // namespace sys
