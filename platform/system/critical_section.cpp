#include "platform/system/critical_section.h"

#include <mutex>

namespace sys {
namespace {
std::recursive_mutex& ProcessMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
}  // namespace

void EnterCriticalSection() { ProcessMutex().lock(); }
void ExitCriticalSection() { ProcessMutex().unlock(); }

}  // namespace sys
