#include "platform/system/result_codes.h"

#include <errno.h>

namespace sys {

int ResultFromErrno(int err, int fallback) {
  switch (err) {
    case 0:
      return kOk;
    case ENOENT:
      return kErrorFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case ENOTEMPTY:
    case EBUSY:
      return kErrorAccessDenied;
    case EBADF:
      return kErrorInvalidHandle;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case EXDEV:
      return kErrorInvalidDrive;
    case EWOULDBLOCK:  // == EAGAIN: a lock held by someone else
      return kErrorSharingViolation;
    case EEXIST:
      return kErrorFileExists;
    case EINVAL:
    case ESPIPE:
      return kErrorInvalidParameter;
    case ENOSPC:
    case EFBIG:  // over the file-size limit: no room for it, as on a full disk
    case EDQUOT:
      return kErrorDiskFull;
    case ETIMEDOUT:
      return kErrorTimeout;
    case ENAMETOOLONG:
      return kErrorFilenameExceedRange;
    case ECHILD:
      return kErrorNoChildProcess;
    case ENOEXEC:
      return kErrorFileNotExecutable;
    default:
      return fallback;  // EIO and the rest: the caller's read or write fault
  }
}

}  // namespace sys
