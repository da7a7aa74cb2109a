// The one way the keyed-file engine reaches files.
//
// Every open, read, write, flush and close of the engine (data files, index
// files, the parameter file, files being created) goes through the current
// FileLayer. The base class passes each call to platform/system; a test (or
// the builder's crash tests) installs a subclass such as FailingFileLayer to
// make chosen calls fail. The layer is process-wide like the engine.
//
// Promises of every layer: results are the platform's result codes (0 on
// success); WriteAt writes everything or fails; ReadAt reports in *done how
// much it read (less than asked only at the end of the file or when a
// failure is being simulated).
#ifndef NOTEDB_ISAM_FILE_LAYER_H_
#define NOTEDB_ISAM_FILE_LAYER_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/file.h"

namespace isam {

class FileLayer {
 public:
  virtual ~FileLayer() = default;

  // flags are platform/system's OpenFlags.
  virtual int Open(const std::string& path, unsigned flags, sys::FileHandle* handle);
  virtual int Close(sys::FileHandle handle);
  virtual int ReadAt(sys::FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done);
  virtual int WriteAt(sys::FileHandle handle, uint64_t offset, const void* buffer, size_t size);
  // Makes everything written to the file durable (fdatasync while only
  // its contents changed, sys::FlushFileContents).
  virtual int Flush(sys::FileHandle handle);
  // Makes everything written to each of the files durable; the first
  // failure is returned, and every file is attempted. The platform's layer
  // flushes the files at the same time, on a few threads of its own, so
  // that their waits for the disk overlap.
  virtual int FlushFiles(const sys::FileHandle* handles, size_t count);

 protected:
  // FlushFiles one file after the other, on the calling thread.
  int FlushFilesInTurn(const sys::FileHandle* handles, size_t count);
};

// The layer in use, never null.
FileLayer* GetIsamFileLayer();
// Installs a layer (nullptr: the platform's); returns the one it replaces.
// The caller keeps ownership and must not swap layers while files are open
// unless the new layer passes the old handles on.
FileLayer* SetIsamFileLayer(FileLayer* layer);

}  // namespace isam

#endif  // NOTEDB_ISAM_FILE_LAYER_H_
