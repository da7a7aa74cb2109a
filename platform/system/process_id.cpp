#include "platform/system/process_id.h"

#include <unistd.h>

#include "platform/system/result_codes.h"

namespace sys {

int AcquireProcessId(ProcessId* id) { *id = 0; return kErrorTooManyOpenFiles; }
ProcessId OwnProcessId() { return 0; }
int32_t OwnRealPid() { return static_cast<int32_t>(getpid()); }
int RealPidOfProcessId(ProcessId, int32_t* realPid) { *realPid = 0; return kErrorInvalidProcessId; }
int ProcessIdOfRealPid(int32_t, ProcessId* id) { *id = 0; return kErrorInvalidProcessId; }

ProcessWatch::~ProcessWatch() { Close(); }
ProcessWatch::ProcessWatch(ProcessWatch&& other) noexcept : fd_(other.fd_), id_(other.id_), realPid_(other.realPid_) {
  other.fd_ = -1;
}
ProcessWatch& ProcessWatch::operator=(ProcessWatch&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    id_ = other.id_;
    realPid_ = other.realPid_;
    other.fd_ = -1;
  }
  return *this;
}
int ProcessWatch::Watch(ProcessId) { return kErrorInvalidProcessId; }
int ProcessWatch::WatchRealPid(int32_t) { return kErrorInvalidProcessId; }
bool ProcessWatch::HasEnded() const { return true; }
int ProcessWatch::WaitForEnd(int64_t) const { return 0; }
void ProcessWatch::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

}  // namespace sys
