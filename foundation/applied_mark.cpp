#include "foundation/applied_mark.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "foundation/diagnostic_log.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace olm {
namespace {

constexpr uint32_t kNumberMask = 0xFFFFFF;
constexpr uint32_t kHalfRange = 0x800000;

bool MarkPath(bool network, std::string* path) {
  const char* name = network ? "\\OLMKEEP\\NET\\APPLIED" : "\\OLMKEEP\\APPLIED";
  return sys::RuntimeObjectPath(name, ".mark", path) == sys::kOk;
}

}  // namespace

AppliedMark::~AppliedMark() { Close(); }

int AppliedMark::Open(const std::string& path) {
  Close();
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return sys::ResultFromErrno(errno, sys::kErrorOpenFailed);
  char text[32] = {};
  const ssize_t n = pread(fd_, text, sizeof text - 1, 0);
  if (n > 0) {
    char* end = nullptr;
    const long service = strtol(text, &end, 10);
    if (end != text && *end == ' ') {
      char* last = nullptr;
      const unsigned long number = strtoul(end + 1, &last, 10);
      if (last != end + 1 && *last == '\n' && service > 0 && number <= kNumberMask) {
        service_ = static_cast<int32_t>(service);
        number_ = static_cast<uint32_t>(number);
      }
    }
  }
  return 0;
}

void AppliedMark::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool AppliedMark::IsApplied(int32_t service, uint32_t number) const {
  if (service == 0 || number == 0 || service != service_) return false;
  // How far `number` lies behind the mark, on the 24-bit circle.
  const uint32_t behind = (number_ - number) & kNumberMask;
  return behind < kHalfRange;
}

void AppliedMark::Record(int32_t service, uint32_t number) {
  if (service == 0 || number == 0) return;
  service_ = service;
  number_ = number & kNumberMask;
  if (fd_ < 0) return;
  // Fixed width, so that a shorter mark never leaves the end of a longer
  // one behind it.
  char text[32];
  const int n = snprintf(text, sizeof text, "%010d %08u\n", service_, number_);
  if (pwrite(fd_, text, static_cast<size_t>(n), 0) != n) {
    LogMessage("Can't record the applied change: %d\n", errno);
  }
}

AppliedMark& KeeperAppliedMark(bool network) {
  static AppliedMark marks[2];
  static bool opened[2] = {false, false};
  const int which = network ? 1 : 0;
  if (!opened[which]) {
    opened[which] = true;
    std::string path;
    if (!MarkPath(network, &path) || marks[which].Open(path) != 0) {
      LogMessage("Can't open the applied change mark: %d\n", errno);
    }
  }
  return marks[which];
}

void ResetAppliedMark(bool network) {
  std::string path;
  if (!MarkPath(network, &path)) return;
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return;
  if (ftruncate(fd, 0) != 0) LogMessage("Can't reset the applied change mark: %d\n", errno);
  close(fd);
}

}  // namespace olm
