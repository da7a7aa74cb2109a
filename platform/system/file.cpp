/*
 * Wraps Linux file, directory and path calls so that failures come back as result codes translated
 * from errno, with a fallback chosen at each call. Handles are plain file descriptors: OpenFile
 * enters them in a set that FlushAllFiles walks, and CloseFile takes them out again together with
 * the size remembered by FlushFileContents. Calls that change a directory entry (delete, rename,
 * make, remove, replace) also flush the directory concerned, so that the change itself is durable.
 * Two mutexes guard the handle records and a third the program directory override; none of them is
 * held during a flush.
 */
#include "platform/system/file.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "platform/system/result_codes.h"

namespace sys {
namespace {

// Handles opened through OpenFile, for FlushAllFiles. Guarded by
// g_openFilesMutex; a handle is in the set from a successful open until
// CloseFile.
std::mutex g_openFilesMutex;
std::set<FileHandle> g_openFiles;

// The size each handle had at its last FlushFileContents; dropped when the
// handle is closed (its number may be given to another file).
std::mutex g_flushedSizesMutex;
std::map<FileHandle, off_t> g_flushedSizes;

std::mutex g_programDirectoryMutex;
std::string g_programDirectoryOverride;

int LastError(int fallback) { return ResultFromErrno(errno, fallback); }

// Reads errno, so it has to be given the system call's result directly, before another call can
// overwrite the reason.
int ErrorOf(int rc, int fallback) { return rc == 0 ? kOk : LastError(fallback); }

// Opens `path` only when it names a regular file. The open itself never
// waits: a named pipe without a writer (or a device) would hold an
// ordinary open for good, so the file is opened without blocking, its type
// checked, and only then made blocking again. kErrorOpenFailed for a pipe,
// socket, device or directory.
int OpenRegular(const std::string& path, int oflags, mode_t mode, int* fd) {
  *fd = -1;
  int f;
  do {
    f = open(path.c_str(), oflags | O_NONBLOCK, mode);
  } while (f < 0 && errno == EINTR);
  if (f < 0) return LastError(kErrorOpenFailed);
  struct stat st {};
  int rc = kOk;
  if (fstat(f, &st) != 0) {
    rc = LastError(kErrorOpenFailed);
  } else if (!S_ISREG(st.st_mode)) {
    rc = kErrorOpenFailed;
  } else if (!(oflags & O_NONBLOCK)) {
    const int flags = fcntl(f, F_GETFL);
    if (flags < 0 || fcntl(f, F_SETFL, flags & ~O_NONBLOCK) != 0) rc = LastError(kErrorOpenFailed);
  }
  if (rc != kOk) {
    close(f);
    return rc;
  }
  *fd = f;
  return kOk;
}

}  // namespace

// Works in a fixed order: open, lock, truncate, register. A failure after the open closes the
// descriptor, which also drops a lock already taken, and leaves *handle at kNoFile.
int OpenFile(const std::string& path, unsigned flags, FileHandle* handle) {
  if (handle == nullptr) return kErrorInvalidParameter;
  *handle = kNoFile;
  if (path.empty()) return kErrorFileNotFound;
  const bool writing = (flags & kOpenReadWrite) != 0;
  // Tested before the open, so that a refused combination does not leave a newly created file
  // behind.
  if ((flags & kOpenTruncate) && !writing) return kErrorInvalidParameter;

  int oflags = O_CLOEXEC | O_NOCTTY | (writing ? O_RDWR : O_RDONLY);
  if (flags & (kOpenCreate | kOpenMustCreate)) oflags |= O_CREAT;
  if (flags & kOpenMustCreate) oflags |= O_EXCL;
  if (flags & kOpenWriteThrough) oflags |= O_DSYNC;
  // O_TRUNC is not used: truncating before the lock is ours would destroy
  // the contents under a process that holds the file exclusively.
  const mode_t mode = (flags & kOpenPublic) ? 0644 : 0600;

  int fd = -1;
  const int opened = OpenRegular(path, oflags, mode, &fd);
  if (opened != kOk) return opened;

  int lockOp = 0;
  if (flags & kOpenExclusive) {
    lockOp = LOCK_EX;
  } else if (flags & kOpenDenyWrite) {
    // Readers that deny writing share the lock, while a writer needs it alone: two read-only opens
    // with kOpenDenyWrite both succeed, and a read-write open with that flag then gets
    // kErrorSharingViolation. The lock is advisory, so an open with neither flag takes no lock and
    // is not held back by one.
    lockOp = writing ? LOCK_EX : LOCK_SH;
  }
  if (lockOp != 0) {
    int rc;
    do {
      // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting for its holder.
      rc = flock(fd, lockOp | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      // The result is worked out before close, which may change errno.
      const int result = errno == EWOULDBLOCK ? kErrorSharingViolation : LastError(kErrorOpenFailed);
      close(fd);
      return result;
    }
  }
  if (flags & kOpenTruncate) {
    if (ftruncate(fd, 0) != 0) {
      const int result = LastError(kErrorWriteFault);
      close(fd);
      return result;
    }
  }
  {
    std::lock_guard<std::mutex> lock(g_openFilesMutex);
    g_openFiles.insert(fd);
  }
  *handle = fd;
  return kOk;
}

int CloseFile(FileHandle handle) {
  if (handle < 0) return kErrorInvalidHandle;
  {
    // Both records go before the descriptor is closed. Once it is closed, another thread's open
    // may get the same number, and erasing afterwards would remove the new file's entry.
    std::lock_guard<std::mutex> lock(g_openFilesMutex);
    g_openFiles.erase(handle);
  }
  {
    std::lock_guard<std::mutex> lock(g_flushedSizesMutex);
    g_flushedSizes.erase(handle);
  }
  // Linux releases the descriptor even when close reports EINTR, so it is
  // never retried (a retry could close a handle another thread just got).
  if (close(handle) != 0 && errno != EINTR) return LastError(kErrorInvalidHandle);
  return kOk;
}

// Reads at an absolute offset without moving the file position, repeating after short reads.
// Reaching the end of the file is not an error: 20 bytes asked at offset 90 of a 100-byte file
// give kOk with *done = 10, so callers must compare *done with size. After a read error *done
// still tells how much of the buffer was filled.
int ReadAt(FileHandle handle, uint64_t offset, void* buffer, size_t size, size_t* done) {
  if (done) *done = 0;
  if (handle < 0) return kErrorInvalidHandle;
  // A larger offset does not fit in the signed off_t that pread takes.
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  size_t total = 0;
  char* out = static_cast<char*>(buffer);
  while (total < size) {
    const ssize_t n = pread(handle, out + total, size - total, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return LastError(kErrorReadFault);
    }
    if (n == 0) break;  // end of file
    total += static_cast<size_t>(n);
  }
  if (done) *done = total;
  return kOk;
}

// Continues after partial writes until all bytes are accepted, leaving the file position alone. On
// an error, earlier rounds may already have changed the file, and the number of bytes written is
// not reported.
int WriteAt(FileHandle handle, uint64_t offset, const void* buffer, size_t size) {
  if (handle < 0) return kErrorInvalidHandle;
  if (offset > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  size_t total = 0;
  const char* in = static_cast<const char*>(buffer);
  while (total < size) {
    const ssize_t n = pwrite(handle, in + total, size - total, static_cast<off_t>(offset + total));
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError(kErrorWriteFault);
    }
    if (n == 0) return kErrorWriteFault;  // no progress and no reason: give up rather than spin
    total += static_cast<size_t>(n);
  }
  return kOk;
}

// Like ReadAt, but starts at the file position and advances it by the bytes read. The position
// belongs to the open file, so threads sharing a handle also share it.
int Read(FileHandle handle, void* buffer, size_t size, size_t* done) {
  if (done) *done = 0;
  if (handle < 0) return kErrorInvalidHandle;
  size_t total = 0;
  char* out = static_cast<char*>(buffer);
  while (total < size) {
    const ssize_t n = read(handle, out + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (done) *done = total;
      return LastError(kErrorReadFault);
    }
    if (n == 0) break;
    total += static_cast<size_t>(n);
  }
  if (done) *done = total;
  return kOk;
}

// Writes at the file position and advances it; after an error the position stands behind the bytes
// that did get written.
int Write(FileHandle handle, const void* buffer, size_t size) {
  if (handle < 0) return kErrorInvalidHandle;
  size_t total = 0;
  const char* in = static_cast<const char*>(buffer);
  while (total < size) {
    const ssize_t n = write(handle, in + total, size - total);
    if (n < 0) {
      if (errno == EINTR) continue;
      return LastError(kErrorWriteFault);
    }
    if (n == 0) return kErrorWriteFault;
    total += static_cast<size_t>(n);
  }
  return kOk;
}

int Seek(FileHandle handle, int64_t offset, int whence, uint64_t* position) {
  if (handle < 0) return kErrorInvalidHandle;
  int how;
  switch (whence) {
    case kSeekBegin:
      how = SEEK_SET;
      break;
    case kSeekCurrent:
      how = SEEK_CUR;
      break;
    case kSeekEnd:
      how = SEEK_END;
      break;
    default:
      return kErrorInvalidParameter;
  }
  // A target before the start of the file fails and leaves the position as it was. One past the
  // end is accepted and does not make the file longer until something is written there.
  const off_t at = lseek(handle, static_cast<off_t>(offset), how);
  if (at < 0) return LastError(kErrorInvalidParameter);
  if (position) *position = static_cast<uint64_t>(at);
  return kOk;
}

int GetFileSize(FileHandle handle, uint64_t* size) {
  if (size) *size = 0;
  if (handle < 0) return kErrorInvalidHandle;
  struct stat st;
  if (fstat(handle, &st) != 0) return LastError(kErrorReadFault);
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return kOk;
}

int SetFileSize(FileHandle handle, uint64_t size) {
  if (handle < 0) return kErrorInvalidHandle;
  if (size > static_cast<uint64_t>(INT64_MAX)) return kErrorInvalidParameter;
  int rc;
  do {
    // Cuts the file or extends it with zero bytes; the file position does not move, so after a cut
    // it can lie past the new end.
    rc = ftruncate(handle, static_cast<off_t>(size));
  } while (rc != 0 && errno == EINTR);
  return ErrorOf(rc, kErrorWriteFault);
}

int FlushFile(FileHandle handle) {
  if (handle < 0) return kErrorInvalidHandle;
  return ErrorOf(fsync(handle), kErrorWriteFault);
}

// Uses the cheaper fdatasync when the size equals that of the last successful flush. For example,
// a first flush at 4096 bytes uses fsync and records 4096; after an overwrite in place the next
// one uses fdatasync; once the file has grown to 8192 bytes fsync is used again.
int FlushFileContents(FileHandle handle) {
  if (handle < 0) return kErrorInvalidHandle;
  struct stat st;
  if (fstat(handle, &st) != 0) return LastError(kErrorInvalidHandle);
  bool sameSize = false;
  {
    std::lock_guard<std::mutex> lock(g_flushedSizesMutex);
    auto it = g_flushedSizes.find(handle);
    sameSize = it != g_flushedSizes.end() && it->second == st.st_size;
  }
  const int rc = ErrorOf(sameSize ? fdatasync(handle) : fsync(handle), kErrorWriteFault);
  std::lock_guard<std::mutex> lock(g_flushedSizesMutex);
  if (rc == kOk) {
    // Records the size measured before the flush. If the file grew in the meantime, the sizes
    // differ next time and that flush is a whole one.
    g_flushedSizes[handle] = st.st_size;
  } else {
    g_flushedSizes.erase(handle);  // the next flush is a whole one
  }
  return rc;
}

int FlushAllFiles() {
  std::set<FileHandle> handles;
  {
    std::lock_guard<std::mutex> lock(g_openFilesMutex);
    // Flushes from a copy, so that other threads can open and close files while the slow fsync
    // calls run.
    handles = g_openFiles;
  }
  int first = kOk;
  for (FileHandle h : handles) {
    // A handle closed meanwhile gives EBADF; that is not a failed flush.
    if (fsync(h) != 0 && errno != EBADF && errno != EINVAL && first == kOk) {
      first = LastError(kErrorWriteFault);
    }
  }
  return first;
}

bool PathExists(const std::string& path) {
  struct stat st;
  // stat follows symbolic links, so a link whose target is gone counts as missing; so does a path
  // that cannot be examined for lack of permission.
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int GetPathSize(const std::string& path, uint64_t* size) {
  if (size) *size = 0;
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return LastError(kErrorFileNotFound);
  if (size) *size = static_cast<uint64_t>(st.st_size);
  return kOk;
}

int GetFileStamp(const std::string& path, FileStamp* stamp) {
  *stamp = FileStamp{};
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return LastError(kErrorFileNotFound);
  stamp->device = static_cast<uint64_t>(st.st_dev);
  stamp->inode = static_cast<uint64_t>(st.st_ino);
  stamp->size = static_cast<uint64_t>(st.st_size);
  // Joins seconds and nanoseconds into one number: 3 s and 5 ns become 3000000005. The cast comes
  // first so that the product is computed in 64 bits.
  stamp->modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  stamp->changedNs = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return kOk;
}

int DeleteFile(const std::string& path) {
  if (unlink(path.c_str()) != 0) return LastError(kErrorAccessDenied);
  // An error from here means that the file is already gone but its removal may not be durable yet.
  return FlushDirectoryOf(path);
}

int RenameFile(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) != 0) return LastError(kErrorAccessDenied);
  const std::string fromDir = DirectoryOf(from);
  const std::string toDir = DirectoryOf(to);
  // The directory holding the new name is flushed first, then the old one if it differs: a/x to
  // a/y flushes a once, a/x to b/x flushes b and then a. Both are tried even if the first fails,
  // and the first error is returned. By then the rename has taken place.
  int rc = FlushDirectory(toDir);
  if (fromDir != toDir) {
    const int rc2 = FlushDirectory(fromDir);
    if (rc == kOk) rc = rc2;
  }
  return rc;
}

int MakeDirectory(const std::string& path, unsigned mode) {
  // The process's umask still removes bits from mode.
  if (mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0) return LastError(kErrorAccessDenied);
  return FlushDirectoryOf(path);
}

int RemoveDirectory(const std::string& path) {
  if (rmdir(path.c_str()) != 0) return LastError(kErrorAccessDenied);
  return FlushDirectoryOf(path);
}

int FlushDirectory(const std::string& directory) {
  // O_DIRECTORY makes the open fail for anything but a directory; an empty name stands for the
  // current one.
  const int fd = open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return LastError(kErrorPathNotFound);
  int rc = fsync(fd);
  // Some file systems cannot flush a directory (EINVAL); their metadata is
  // then as durable as they make it, which is not a failure of ours.
  if (rc != 0 && errno == EINVAL) rc = 0;
  const int result = ErrorOf(rc, kErrorWriteFault);
  close(fd);
  return result;
}

int FlushDirectoryOf(const std::string& path) { return FlushDirectory(DirectoryOf(path)); }

std::string DirectoryOf(const std::string& path) {
  // dirname(3) without its habit of writing into the argument.
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  // Trailing slashes are gone by now, so this slash separates the last component: "/a/b/" gives
  // "/a", "a//b" gives "a", "/a" gives "/" and a bare "a" gives ".". This is text work only; links
  // and ".." are not resolved.
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return ".";
  size_t end = slash;
  while (end > 0 && p[end - 1] == '/') --end;
  return end == 0 ? "/" : p.substr(0, end);
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Reads a whole regular file of at most limit bytes; a longer one gives kErrorBufferOverflow.
// *contents is assigned only on success, so a failed call leaves the caller's string as it was.
int ReadRegularFile(const std::string& path, size_t limit, std::string* contents) {
  int fd = -1;
  int rc = OpenRegular(path, O_RDONLY | O_CLOEXEC | O_NOCTTY, 0, &fd);
  if (rc != kOk) return rc;
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    rc = LastError(kErrorReadFault);
  } else if (static_cast<uint64_t>(st.st_size) > limit) {
    rc = kErrorBufferOverflow;
  }
  std::string text;
  if (rc == kOk) {
    // Read up to one byte past the limit: a file that grew since fstat is
    // still refused rather than cut.
    text.resize(limit + 1);
    size_t got = 0;
    // Reads to the end of the file rather than to st_size, because the size may have changed and
    // files under /proc report 0. With a limit of 10 the buffer holds 11 bytes: got = 10 is
    // accepted, got = 11 refused.
    while (got < text.size()) {
      const ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        rc = LastError(kErrorReadFault);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
    }
    if (rc == kOk && got > limit) rc = kErrorBufferOverflow;
    text.resize(got);
  }
  close(fd);
  if (rc == kOk) *contents = std::move(text);
  return rc;
}

// Writes the new contents to a temporary file and renames it over the target, so another process
// opening the path finds either the old contents or the new ones, not a mixture. Any failure up to
// the rename removes the temporary file and leaves the target untouched. If only the final
// directory flush fails, the new contents are already in place.
int ReplaceFileAtomically(const std::string& path, const void* data, size_t size, unsigned mode) {
  if (path.empty() || path.back() == '/') return kErrorInvalidName;
  const std::string directory = DirectoryOf(path);
  const size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A dot name beside the target: same file system, so the rename is atomic.
  std::string temp = JoinPath(directory, "." + base + ".XXXXXX");
  // Replaces the six X characters in temp with a unique ending, so temp names the real file
  // afterwards and simultaneous callers do not share one.
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return LastError(kErrorOpenFailed);

  int rc = kOk;
  // mkostemp creates the file with mode 0600; fchmod sets the wanted mode exactly, without the
  // umask.
  if (fchmod(fd, static_cast<mode_t>(mode)) != 0) rc = LastError(kErrorAccessDenied);
  if (rc == kOk) rc = WriteAt(fd, 0, data, size);
  // The data must reach the disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (rc == kOk) rc = FlushFile(fd);
  if (close(fd) != 0 && rc == kOk && errno != EINTR) rc = LastError(kErrorWriteFault);
  if (rc == kOk && rename(temp.c_str(), path.c_str()) != 0) rc = LastError(kErrorAccessDenied);
  if (rc != kOk) {
    unlink(temp.c_str());
    return rc;
  }
  return FlushDirectory(directory);
}

int ChangeDirectory(const std::string& path) {
  // The working directory belongs to the whole process, so this changes what relative paths mean
  // in every thread.
  if (chdir(path.c_str()) != 0) return LastError(kErrorPathNotFound);
  return kOk;
}

int GetCurrentDirectory(std::string* path) {
  if (path == nullptr) return kErrorInvalidParameter;
  path->clear();
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size()) != nullptr) {
      path->assign(buffer.c_str());
      return kOk;
    }
    // ERANGE means that the buffer was too small; it is doubled and the call repeated.
    if (errno != ERANGE) return LastError(kErrorPathNotFound);
    buffer.resize(buffer.size() * 2);
  }
}

namespace {

// Magic numbers of statfs(2) for file systems reached over the network.
constexpr unsigned long kRemoteMagics[] = {
    0x6969,      // NFS
    0x517B,      // SMB (old smbfs)
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2/3 (smb3 client)
    0x73757245,  // Coda
    0x5346414F,  // OpenAFS
    0x6B414653,  // kAFS
    0x00C36400,  // Ceph
    0x01021997,  // 9P (v9fs)
    0x0BD00BD0,  // Lustre
};
constexpr unsigned long kFuseMagic = 0x65735546;

// FUSE sub-types of network clients; other FUSE file systems (ntfs-3g,
// AppImages, encrypted directories) are local.
constexpr const char* kRemoteFuseTypes[] = {
    "fuse.sshfs", "fuse.rclone", "fuse.s3fs", "fuse.gcsfuse", "fuse.curlftpfs", "fuse.smbnetfs", "fuse.davfs",
    "fuse.glusterfs", "fuse.goofys", "fuse.juicefs",
};

// The file-system type that /proc/self/mountinfo gives for the device.
std::string MountTypeOfDevice(dev_t device) {
  std::ifstream in("/proc/self/mountinfo");
  // mountinfo writes the device as "major:minor" in its third field, so this text can be compared
  // directly.
  const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, parent, dev;
    if (!(fields >> id >> parent >> dev) || dev != wanted) continue;
    // The number of optional fields before the separator varies, so the type is found by searching
    // for " - " instead of counting. A line "40 25 0:52 / /data rw - fuse.sshfs host rw" gives
    // device 0:52 and type fuse.sshfs.
    const size_t dash = line.find(" - ");
    if (dash == std::string::npos) continue;
    std::istringstream rest(line.substr(dash + 3));
    std::string type;
    rest >> type;
    return type;
  }
  return "";
}

}  // namespace

bool IsOnRemoteFileSystem(const std::string& path) {
  std::string probe = path.empty() ? "." : path;
  struct statfs fs;
  struct stat st;
  if (statfs(probe.c_str(), &fs) != 0 || stat(probe.c_str(), &st) != 0) {
    // A file that is yet to be created is judged by its directory. Only one level up is tried; if
    // that fails too, the answer is false.
    probe = DirectoryOf(probe);
    if (statfs(probe.c_str(), &fs) != 0 || stat(probe.c_str(), &st) != 0) return false;
  }
  // Where f_type is a signed 32-bit type, a value with the top bit set, such as 0xFF534D42, is
  // sign-extended by the cast; the mask makes it comparable with the table again.
  const unsigned long magic = static_cast<unsigned long>(fs.f_type) & 0xFFFFFFFFul;
  for (unsigned long m : kRemoteMagics) {
    if (magic == m) return true;
  }
  // All FUSE file systems share this number, so the mount table has to tell network clients from
  // local ones.
  if (magic == kFuseMagic) {
    const std::string type = MountTypeOfDevice(st.st_dev);
    for (const char* t : kRemoteFuseTypes) {
      if (type == t) return true;
    }
  }
  return false;
}

std::string ProgramPath() {
  std::string buffer(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return "";
    // readlink cuts a long path silently and adds no terminating zero. A result that fills the
    // buffer may therefore be cut: with 4096 bytes, n = 4096 leads to another try with 8192, while
    // n = 4095 is known to be complete.
    if (static_cast<size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<size_t>(n));
      return buffer;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string ProgramDirectory() {
  {
    std::lock_guard<std::mutex> lock(g_programDirectoryMutex);
    if (!g_programDirectoryOverride.empty()) return g_programDirectoryOverride;
  }
  const std::string path = ProgramPath();
  // An empty result means that the program's path could not be read; DirectoryOf would have turned
  // it into ".".
  return path.empty() ? "" : DirectoryOf(path);
}

void SetProgramDirectoryForTesting(const std::string& directory) {
  std::lock_guard<std::mutex> lock(g_programDirectoryMutex);
  // An empty directory ends the override and brings back the lookup through ProgramPath.
  g_programDirectoryOverride = directory;
}

int MaxPathLength() {
  const long max = pathconf("/", _PC_PATH_MAX);
  // pathconf returns -1 for an error as well as for "no limit"; both, and values above 1048576,
  // are answered with 255.
  if (max <= 0 || max > 1 << 20) return 255;
  return static_cast<int>(max);
}

}  // namespace sys
