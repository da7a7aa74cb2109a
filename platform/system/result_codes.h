// Result codes of the platform layer.
//
// The programs were written against a platform whose calls return small
// numbered error codes, and the design passes those numbers up unchanged
// (logs show them, callers compare against them). The layer therefore
// reports its failures with the same numbers; 0 is success.
#ifndef PLATFORM_SYSTEM_RESULT_CODES_H_
#define PLATFORM_SYSTEM_RESULT_CODES_H_

namespace sys {

enum ResultCode : int {
  kOk = 0,
  kErrorFileNotFound = 2,
  kErrorPathNotFound = 3,
  kErrorTooManyOpenFiles = 4,
  kErrorAccessDenied = 5,
  kErrorInvalidHandle = 6,
  kErrorNotEnoughMemory = 8,
  kErrorInvalidDrive = 15,
  kErrorWriteFault = 29,
  kErrorReadFault = 30,
  kErrorSharingViolation = 32,
  kErrorLockViolation = 33,
  kErrorHandleEof = 38,
  kErrorFileExists = 80,
  kErrorInvalidParameter = 87,
  kErrorOpenFailed = 110,
  kErrorBufferOverflow = 111,
  kErrorDiskFull = 112,
  kErrorTimeout = 121,  // a timed queue read ran out
  kErrorInvalidName = 123,
  kErrorNoChildProcess = 128,
  kErrorSemNotFound = 187,  // no semaphore of that name exists
  kErrorFileNotExecutable = 191,
  kErrorFilenameExceedRange = 206,
  kErrorDuplicateName = 285,
  kErrorThreadNotTerminated = 294,  // the thread asked about still runs
  kErrorAlreadyPosted = 299,
  kErrorAlreadyReset = 300,
  kErrorSemBusy = 301,
  kErrorInvalidProcessId = 303,  // no live process holds that process id
  kErrorInvalidThreadId = 309,  // no thread of the process has that id
  kErrorQueueNotOwned = 330,  // only the queue's owner may read or count it
  kErrorQueueDuplicate = 332,  // a live owner already holds the queue name
  kErrorQueueNoMemory = 334,
  kErrorQueueInvalidHandle = 337,
  kErrorQueueEmpty = 342,
  kErrorQueueNameNotExist = 343,
  kErrorInvalidFrequency = 395,  // a tone outside the audible range
  kErrorInvalidAddress = 487,  // not the start of a shared buffer view
  kErrorSemTimeout = 640,  // a timed semaphore wait ran out
};

// Maps an errno value to the nearest result code above. Values with no
// counterpart (EIO among them) give `fallback`: callers pass the fault of
// what they were doing (kErrorReadFault, kErrorWriteFault, kErrorOpenFailed).
int ResultFromErrno(int err, int fallback);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_RESULT_CODES_H_
