// Files as the programs use them: exclusive opens, positioned reads and
// writes that report short transfers, flushing that reaches the disk, and
// atomic replacement of files that hold the user's data.
//
// Every call returns a result code of result_codes.h (0 on success); errno
// is mapped there (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5, EWOULDBLOCK on a
// lock 32, ENOSPC 112, EIO 29/30). Handles are close-on-exec.
#ifndef PLATFORM_SYSTEM_FILE_H_
#define PLATFORM_SYSTEM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

using FileHandle = int;  // -1 is no handle
constexpr FileHandle kNoFile = -1;

enum OpenFlags : unsigned {
  kOpenRead = 0x0,       // read only
  kOpenReadWrite = 0x1,  // read and write
  kOpenCreate = 0x2,     // create when missing (mode 0600 unless kOpenShared)
  kOpenTruncate = 0x4,   // cut to length 0
  kOpenExclusive = 0x8,  // flock LOCK_EX|LOCK_NB: kErrorSharingViolation when held
  kOpenMustCreate = 0x10,  // fail with kErrorFileExists when present
  kOpenPublic = 0x20,    // create with mode 0644 rather than 0600
};

int OpenFile(const std::string& path, unsigned flags, FileHandle* handle);
int CloseFile(FileHandle handle);

// Reads up to `size` bytes at `offset`; *done is what was read (less at the
// end of the file). Retries interrupted and partial transfers.
int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done);
// Writes all `size` bytes at `offset` or fails (kErrorDiskFull on ENOSPC).
int WriteAt(FileHandle handle, uint64_t offset, const void* buffer, size_t size);
// Sequential reads and writes at the handle's position.
int Read(FileHandle handle, void* buffer, size_t size, size_t* done);
int Write(FileHandle handle, const void* buffer, size_t size);
int Seek(FileHandle handle, int64_t offset, int whence, uint64_t* position);

int GetFileSize(FileHandle handle, uint64_t* size);
int SetFileSize(FileHandle handle, uint64_t size);
int FlushFile(FileHandle handle);  // fsync

// Paths.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
int GetPathSize(const std::string& path, uint64_t* size);
int DeleteFile(const std::string& path);
int RenameFile(const std::string& from, const std::string& to);  // atomic replace of `to`
int MakeDirectory(const std::string& path, unsigned mode = 0700);
int FlushDirectory(const std::string& directory);     // fsync of the directory
int FlushDirectoryOf(const std::string& path);        // of the file's directory
std::string DirectoryOf(const std::string& path);     // "." when there is none
std::string JoinPath(const std::string& directory, const std::string& name);

// Writes `data` to a temporary file beside `path`, flushes it, renames it
// over `path` and flushes the directory. On any failure the old file is
// left as it was and the temporary removed.
int ReplaceFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode = 0600);

int ChangeDirectory(const std::string& path);
int GetCurrentDirectory(std::string* path);

// True when the file system holding `path` is a network file system
// (NFS, SMB/CIFS, ...), from statfs.
bool IsOnRemoteFileSystem(const std::string& path);

// The running program's file (/proc/self/exe) and its directory.
std::string ProgramPath();
std::string ProgramDirectory();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_FILE_H_
