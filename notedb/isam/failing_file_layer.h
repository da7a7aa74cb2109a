// A FileLayer that fails on request, for tests of the engine's failure
// paths and crash tests of the programs that use it.
//
// Calls are counted per kind from the moment the layer is created (or
// ResetCounts). A rule picks the n-th call of a kind from now (1 = the next
// one) and makes it fail with a chosen result code; with `persist` every
// later call of that kind fails too. Disk-full mode refuses every write
// that would make a file longer, as a full disk does, while writes inside a
// file's length still succeed. Read-only mode refuses every open for
// writing or creating with kErrorAccessDenied, as a file or directory that
// cannot be written does (also for root, whom file modes do not stop).
// A short read returns fewer bytes than asked.
// CrashAtWrite ends the process before the n-th write, as a power cut would.
// Everything that is not made to fail is passed to the layer underneath.
#ifndef NOTEDB_ISAM_FAILING_FILE_LAYER_H_
#define NOTEDB_ISAM_FAILING_FILE_LAYER_H_

#include <cstddef>
#include <cstdint>

#include "notedb/isam/file_layer.h"

namespace isam {

class FailingFileLayer : public FileLayer {
 public:
  // `below` null: the platform's layer.
  explicit FailingFileLayer(FileLayer* below = nullptr);

  // Installs this layer for the engine and restores the previous one when
  // destroyed (when it was installed through here).
  void Install();
  ~FailingFileLayer() override;

  void FailWrite(int nth, int code, bool persist = false);
  void FailRead(int nth, int code, bool persist = false);
  void ShortRead(int nth, size_t bytes);
  void FailOpen(int nth, int code, bool persist = false);
  void FailFlush(int nth, int code, bool persist = false);
  void FailClose(int nth, int code, bool persist = false);
  void SetDiskFull(bool full) { diskFull_ = full; }
  void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
  void CrashAtWrite(int nth, int exitStatus = 99);
  // Forgets every rule and turns disk-full and read-only mode off.
  void Heal();
  void ResetCounts();

  int writes() const { return counts_.writes; }
  int reads() const { return counts_.reads; }
  int opens() const { return counts_.opens; }
  int flushes() const { return counts_.flushes; }
  int closes() const { return counts_.closes; }
  uint64_t bytesWritten() const { return bytesWritten_; }
  int failures() const { return failures_; }

  int Open(const std::string& path, unsigned flags, sys::FileHandle* handle) override;
  int Close(sys::FileHandle handle) override;
  int ReadAt(sys::FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done) override;
  int WriteAt(sys::FileHandle handle, uint64_t offset, const void* buffer, size_t size) override;
  int Flush(sys::FileHandle handle) override;
  // In turn, on the calling thread, so that the counts and rules apply in order.
  int FlushFiles(const sys::FileHandle* handles, size_t count) override { return FlushFilesInTurn(handles, count); }

 private:
  struct Rule {
    int at = 0;  // call number that fails first; 0 = none
    int code = 0;
    bool persist = false;
    size_t shortBytes = 0;
    bool shortRead = false;
  };
  struct Counts {
    int writes = 0, reads = 0, opens = 0, flushes = 0, closes = 0;
  };
  // The code the call numbered `n` must fail with, or 0.
  int Check(Rule* rule, int n);

  FileLayer* below_;
  FileLayer* replaced_ = nullptr;
  bool installed_ = false;
  Counts counts_;
  Rule writeRule_, readRule_, openRule_, flushRule_, closeRule_;
  int crashAt_ = 0;
  int crashStatus_ = 99;
  bool diskFull_ = false;
  bool readOnly_ = false;
  uint64_t bytesWritten_ = 0;
  int failures_ = 0;
};

}  // namespace isam

#endif  // NOTEDB_ISAM_FAILING_FILE_LAYER_H_
