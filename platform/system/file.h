// Files as the programs use them: exclusive opens, positioned reads and
// writes that finish short transfers themselves, flushing that reaches the
// disk, and atomic replacement of files that hold the user's data.
//
// Every call returns a result code of result_codes.h (0 on success); errno
// is mapped by ResultFromErrno (ENOENT 2, ENOTDIR 3, EMFILE 4, EACCES 5,
// a lock held elsewhere 32, EEXIST 80, ENOSPC 112, EIO 29 on writes and 30
// on reads). Handles are close-on-exec: no child ever inherits one.
//
// Sharing stands in for the original platform's deny modes with flock on
// the open file: kOpenExclusive takes an exclusive lock (others may neither
// lock nor deny-write open the file), kOpenDenyWrite takes a shared lock
// when reading and an exclusive one when writing. Opens without either
// flag take no lock and see no one's. The locks belong to the open file,
// so a second open of the same file by the same process is refused too,
// and the kernel drops them when the holder dies.
#ifndef PLATFORM_SYSTEM_FILE_H_
#define PLATFORM_SYSTEM_FILE_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys {

using FileHandle = int;  // -1 is no handle
constexpr FileHandle kNoFile = -1;

enum OpenFlags : unsigned {
  kOpenRead = 0x0,         // read only
  kOpenReadWrite = 0x1,    // read and write
  kOpenCreate = 0x2,       // create when missing (mode 0600 unless kOpenPublic)
  kOpenTruncate = 0x4,     // cut to length 0 (only with kOpenReadWrite; after the lock is taken)
  kOpenExclusive = 0x8,    // flock LOCK_EX|LOCK_NB: kErrorSharingViolation when held
  kOpenMustCreate = 0x10,  // fail with kErrorFileExists when present
  kOpenPublic = 0x20,      // create with mode 0644 rather than 0600
  kOpenDenyWrite = 0x40,   // readers share, a writer excludes (see above)
  kOpenWriteThrough = 0x80,  // every write reaches the disk before it returns
};

enum SeekOrigin : int { kSeekBegin = 0, kSeekCurrent = 1, kSeekEnd = 2 };

// Opens (or creates) a regular file. Any other kind of file (a named pipe,
// a socket, a device, a directory) is refused at once with
// kErrorOpenFailed, never waited on: no caller expects one, and a pipe
// without a writer would hold the open for good.
int OpenFile(const std::string& path, unsigned flags, FileHandle* handle);
int CloseFile(FileHandle handle);

// Reads up to `size` bytes at `offset`; *done is what was read (less only at
// the end of the file). Retries interrupted and partial transfers.
int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done);
// Writes all `size` bytes at `offset` or fails (kErrorDiskFull on ENOSPC).
int WriteAt(FileHandle handle, uint64_t offset, const void* buffer, size_t size);
// Sequential reads and writes at the handle's position, with the same
// promises. `position` may be null.
int Read(FileHandle handle, void* buffer, size_t size, size_t* done);
int Write(FileHandle handle, const void* buffer, size_t size);
int Seek(FileHandle handle, int64_t offset, int whence, uint64_t* position);

int GetFileSize(FileHandle handle, uint64_t* size);
int SetFileSize(FileHandle handle, uint64_t size);
int FlushFile(FileHandle handle);  // fsync
// Makes what was written to the file durable, as FlushFile, but cheaper
// when only the file's contents changed: fdatasync while the file has the
// size it had at its last flush through here (so the disk's record of the
// file needs no write for the times alone), fsync otherwise. For a file
// written in place again and again (the engine's data and index files).
int FlushFileContents(FileHandle handle);
// Flushes every file this process holds open through OpenFile (the
// original's "flush all buffers of the process"); returns the first failure.
int FlushAllFiles();

// Paths.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
int GetPathSize(const std::string& path, uint64_t* size);
int DeleteFile(const std::string& path);  // and flushes the directory
int RenameFile(const std::string& from, const std::string& to);  // atomic replace of `to`; flushes both directories
int MakeDirectory(const std::string& path, unsigned mode = 0700);  // kErrorFileExists when present
int RemoveDirectory(const std::string& path);  // only an empty one
int FlushDirectory(const std::string& directory);  // fsync of the directory
int FlushDirectoryOf(const std::string& path);     // of the file's directory
std::string DirectoryOf(const std::string& path);  // "." when there is none, "/" for the root
std::string JoinPath(const std::string& directory, const std::string& name);

// Reads the whole of a regular file that a user names, of at most `limit`
// bytes. 0; kErrorFileNotFound or kErrorPathNotFound, kErrorAccessDenied,
// kErrorOpenFailed when the name is no regular file (as OpenFile),
// kErrorBufferOverflow
// when the file is larger than `limit` (nothing is read), kErrorReadFault.
// `contents` is changed only on success.
int ReadRegularFile(const std::string& path, size_t limit, std::string* contents);

// Writes `data` to a temporary file beside `path`, flushes it, renames it
// over `path` and flushes the directory. On any failure the old file is
// left as it was and the temporary removed. Processes that hold the old
// file open keep reading the old contents.
int ReplaceFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode = 0600);

// What identifies one state of a file: the file itself (device and inode),
// its size and the times its contents and its inode last changed (to the
// nanosecond where the file system keeps them). Whoever writes, replaces or
// restores the file changes the stamp; the change time cannot be set back.
struct FileStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  bool operator==(const FileStamp&) const = default;
};
int GetFileStamp(const std::string& path, FileStamp* stamp);

int ChangeDirectory(const std::string& path);
int GetCurrentDirectory(std::string* path);

// True when the file system holding `path` (or, when `path` does not exist,
// its directory) is reached over the network: NFS, SMB/CIFS, Coda, AFS,
// Ceph, 9P, Lustre, and FUSE mounts of network clients (sshfs, rclone,
// s3fs, ...). Local FUSE file systems count as local. False when unknown.
bool IsOnRemoteFileSystem(const std::string& path);

// The running program's file (/proc/self/exe) and its directory (the
// "program directory", where the programs look for each other). Tests may
// set another program directory for their own process; an empty text
// restores the real one. Both are empty when /proc is not available.
std::string ProgramPath();
std::string ProgramDirectory();
void SetProgramDirectoryForTesting(const std::string& directory);

// The longest path the file system takes (PATH_MAX of the root); 255 when
// the system cannot tell.
int MaxPathLength();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_FILE_H_
