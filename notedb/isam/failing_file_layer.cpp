/*
 * Counts the file operations the engine makes and, where an armed rule or mode matches, gives back
 * a chosen failure; otherwise the call's own result from the layer below is returned. Rules hold
 * absolute call numbers, worked out from the counters when they are armed, and each operation
 * raises its counter before testing them. Install puts the layer in the engine's path and the
 * destructor takes it out again.
 */
#include "notedb/isam/failing_file_layer.h"

#include <cstdio>
#include <cstdlib>

#include "platform/system/result_codes.h"

namespace isam {
namespace {

FileLayer g_platformBelow;

}  // namespace

FailingFileLayer::FailingFileLayer(FileLayer* below) : below_(below != nullptr ? below : &g_platformBelow) {}

void FailingFileLayer::Install() {
  replaced_ = SetIsamFileLayer(this);
  installed_ = true;
}

FailingFileLayer::~FailingFileLayer() {
  // A layer installed over this one since then stays in place.
  if (installed_ && GetIsamFileLayer() == this) SetIsamFileLayer(replaced_);
}

void FailingFileLayer::FailWrite(int nth, int code, bool persist) {
  // After 5 writes, nth 2 gives 7: the sixth write passes and the seventh fails.
  writeRule_ = Rule{counts_.writes + nth, code, persist};
}
void FailingFileLayer::FailRead(int nth, int code, bool persist) {
  readRule_ = Rule{counts_.reads + nth, code, persist};
}
void FailingFileLayer::ShortRead(int nth, size_t bytes) {
  // Shares the read rule with FailRead, so the one armed last replaces the other.
  readRule_ = Rule{counts_.reads + nth, 0, false, bytes, true};
}
void FailingFileLayer::FailOpen(int nth, int code, bool persist) {
  openRule_ = Rule{counts_.opens + nth, code, persist};
}
void FailingFileLayer::FailFlush(int nth, int code, bool persist) {
  flushRule_ = Rule{counts_.flushes + nth, code, persist};
}
void FailingFileLayer::FailClose(int nth, int code, bool persist) {
  closeRule_ = Rule{counts_.closes + nth, code, persist};
}
void FailingFileLayer::CrashAtWrite(int nth, int exitStatus) {
  crashAt_ = counts_.writes + nth;
  crashStatus_ = exitStatus;
}

void FailingFileLayer::Heal() {
  writeRule_ = readRule_ = openRule_ = flushRule_ = closeRule_ = Rule{};
  crashAt_ = 0;
  diskFull_ = false;
  readOnly_ = false;
}

void FailingFileLayer::ResetCounts() {
  // Rules refer to the old call numbers, so they are dropped along with the counts.
  Heal();
  counts_ = Counts{};
  bytesWritten_ = 0;
  failures_ = 0;
}

int FailingFileLayer::Check(Rule* rule, int n) {
  if (rule->at == 0 || n < rule->at) return 0;
  if (n == rule->at || rule->persist) {
    ++failures_;
    return rule->code;
  }
  return 0;
}

int FailingFileLayer::Open(const std::string& path, unsigned flags, sys::FileHandle* handle) {
  const int n = ++counts_.opens;
  if (const int code = Check(&openRule_, n)) {
    *handle = sys::kNoFile;
    return code;
  }
  if (readOnly_ && (flags & (sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenTruncate)) != 0) {
    ++failures_;
    *handle = sys::kNoFile;
    return sys::kErrorAccessDenied;
  }
  return below_->Open(path, flags, handle);
}

int FailingFileLayer::Close(sys::FileHandle handle) {
  const int n = ++counts_.closes;
  // The handle is released even when the close is made to fail, as the
  // operating system does.
  const int rc = below_->Close(handle);
  if (const int code = Check(&closeRule_, n)) return code;
  return rc;
}

int FailingFileLayer::ReadAt(sys::FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done) {
  const int n = ++counts_.reads;
  // A short read has code 0, which Check would pass on as success, so it is handled first.
  if (readRule_.shortRead && n == readRule_.at) {
    ++failures_;
    const size_t asked = size < readRule_.shortBytes ? size : readRule_.shortBytes;
    return below_->ReadAt(handle, offset, buffer, asked, done);
  }
  if (const int code = Check(&readRule_, n)) {
    if (done) *done = 0;
    return code;
  }
  return below_->ReadAt(handle, offset, buffer, size, done);
}

int FailingFileLayer::WriteAt(sys::FileHandle handle, uint64_t offset, const void* buffer, size_t size) {
  const int n = ++counts_.writes;
  if (crashAt_ != 0 && n == crashAt_) {
    // _Exit runs no destructors or exit handlers and need not flush streams, so pending output is
    // flushed here.
    std::fflush(stdout);
    std::_Exit(crashStatus_);
  }
  if (const int code = Check(&writeRule_, n)) return code;
  if (diskFull_) {
    uint64_t length = 0;
    // In a file of 512 bytes, 12 bytes at offset 500 end at 512 and pass; 13 are refused. If the
    // length cannot be read, the write goes ahead.
    if (sys::GetFileSize(handle, &length) == 0 && offset + size > length) {
      ++failures_;
      return sys::kErrorDiskFull;
    }
  }
  const int rc = below_->WriteAt(handle, offset, buffer, size);
  if (rc == 0) bytesWritten_ += size;
  return rc;
}

int FailingFileLayer::Flush(sys::FileHandle handle) {
  const int n = ++counts_.flushes;
  if (const int code = Check(&flushRule_, n)) return code;
  return below_->Flush(handle);
}

}  // namespace isam
