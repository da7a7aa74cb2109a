// Lock files: how this layer makes a name belong to one live process.
//
// Queues, named semaphores, markers and process ids are each held through a
// file in the runtime directory locked with an open-file-description lock
// (fcntl F_OFD_SETLK). Like flock, such a lock belongs to the open file, is
// freed by the kernel when the holder dies, and conflicts between two opens
// in the same process too. Unlike flock it can be tested without being
// taken (F_OFD_GETLK), so asking "is this name held?" never makes a
// concurrent creator fail.
//
// Promises:
//  - AcquireLockFile succeeds for at most one holder of a path at a time,
//    and only on the file that the path names when it returns (a holder
//    that removes its file on release cannot leave a later holder locking
//    an unlinked file).
//  - IsLockFileHeld never takes the lock.
//  - LockFileHolder names the process the kernel records as holding the
//    lock, never one that the file's contents claim.
#ifndef PLATFORM_SYSTEM_LOCK_FILE_H_
#define PLATFORM_SYSTEM_LOCK_FILE_H_

#include <cstdint>
#include <string>

namespace sys {

// Creates (mode 0600) or opens `path` and locks it. Result 0 with the
// descriptor in *fd, kErrorSharingViolation while another holder has it,
// or the error of the open.
int AcquireLockFile(const std::string& path, int* fd);

// Removes the file and gives up the lock.
void ReleaseLockFile(const std::string& path, int fd);

// True while a live holder has the file locked (a missing file is not held).
bool IsLockFileHeld(const std::string& path);

// The real pid of the process holding the lock on `path`: 0 with the pid,
// kErrorFileNotFound when the file is gone, kErrorInvalidProcessId when no
// one holds it or the holder is not one of this user's processes (the
// system shows the holder of an open-file lock only through the holder's
// own descriptors, /proc/<pid>/fdinfo).
int LockFileHolder(const std::string& path, int32_t* realPid);

// Lasting lock files: a lock that any number of holders share or one holds
// alone, on a file that stays where it is (it is never removed: a holder
// of a shared lock cannot tell whether it is the last). The lock is the
// same open-file lock as above, so the kernel frees it when its holder
// dies, and two opens in one process conflict as two processes do.
enum class LockKind { kShared, kExclusive };

// Opens `path` (created with mode 0600 when missing; a link or any file
// that is not a regular file is refused) and locks it as `kind` says,
// without waiting. 0 with the descriptor in *fd; kErrorSharingViolation
// while a lock that conflicts is held, with that lock's kind in *heldAs
// (may be null); else the error of the open. A shared lock needs only to
// read the file: where the file may not be written or made (a read-only
// directory) one that exists is locked shared all the same.
int LockLastingFile(const std::string& path, LockKind kind, int* fd, LockKind* heldAs);

// Gives up the lock of LockLastingFile; the file stays.
void UnlockLastingFile(int fd);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_LOCK_FILE_H_
