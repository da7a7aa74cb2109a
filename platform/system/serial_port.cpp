// Serial ports on Linux terminal devices (termios, flock, modem-control
// ioctls).
#include "platform/system/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <strings.h>

#include "platform/system/result_codes.h"

namespace sys {

// The terminal settings found by the first Configure after Open, kept for Close to put back.
struct SerialPort::SavedSettings {
  termios settings;
};

// The two COM names match in any letter case; anything else, a device path for instance, passes
// through unchanged.
std::string SerialDevicePath(const std::string& portName) {
  if (strcasecmp(portName.c_str(), "COM1") == 0) return "/dev/ttyS0";
  if (strcasecmp(portName.c_str(), "COM2") == 0) return "/dev/ttyS1";
  return portName;
}

SerialPort::SerialPort() = default;

// The result of Close is lost here; a caller who needs to know whether the settings were restored
// calls Close itself.
SerialPort::~SerialPort() { Close(); }

// fd_ is set only after every check has passed, so a failed Open leaves the port closed. Line
// settings stay untouched until Configure.
int SerialPort::Open(const std::string& portName) {
  if (fd_ >= 0) return kErrorSharingViolation;
  std::string path = SerialDevicePath(portName);
  if (path.empty()) return kErrorFileNotFound;
  // Non-blocking, so that opening a line without carrier does not hang, and
  // never the controlling terminal: the port belongs to the dialer, not to
  // the process's session.
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || !isatty(fd)) {
    ::close(fd);
    return kErrorInvalidName;
  }
  // The lock is advisory: it keeps out only those who also use flock. It belongs to this opening
  // of the device, so a second SerialPort in the same process is refused too.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int err = errno;
    ::close(fd);
    return err == EWOULDBLOCK ? kErrorSharingViolation : ResultFromErrno(err, kErrorOpenFailed);
  }
  fd_ = fd;
  saved_.reset();
  return kOk;
}

int SerialPort::Configure(bool hardwareHandshake, int writeTimeoutMs) {
  if (fd_ < 0) return kErrorInvalidHandle;
  termios now;
  if (tcgetattr(fd_, &now) != 0) return ResultFromErrno(errno, kErrorReadFault);
  // Only the first call saves; a later one would otherwise record the raw settings as the original
  // ones.
  if (!saved_) saved_ = std::make_unique<SavedSettings>(SavedSettings{now});
  termios raw = now;
  cfmakeraw(&raw);
  // CLOCAL ignores the carrier line and CREAD enables the receiver. The line speed stays as it was
  // found.
  raw.c_cflag |= CLOCAL | CREAD;
  if (hardwareHandshake) {
    raw.c_cflag |= CRTSCTS;
  } else {
    raw.c_cflag &= ~CRTSCTS;
  }
  // With both at 0 a read returns at once with whatever has arrived, which Read relies on.
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return ResultFromErrno(errno, kErrorWriteFault);
  // DTR and RTS on. Devices without modem-control lines (a pseudo-terminal)
  // refuse the request; that is no fault of the line.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd_, TIOCMBIS, &lines);
  writeTimeoutMs_ = writeTimeoutMs;
  return kOk;
}

int SerialPort::FlushInput() {
  if (fd_ < 0) return kErrorInvalidHandle;
  if (tcflush(fd_, TCIFLUSH) != 0) return ResultFromErrno(errno, kErrorReadFault);
  return kOk;
}

int SerialPort::QueuedInput(int* count) {
  *count = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) return ResultFromErrno(errno, kErrorReadFault);
  *count = n;
  return kOk;
}

// The timeout bounds each wait for room, not the whole call. If 60 of 100 bytes go out and the
// next wait expires, the result is kOk with `*written` at 60, so callers must compare the count.
int SerialPort::Write(const char* data, size_t size, size_t* written) {
  *written = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  while (*written < size) {
    ssize_t n = ::write(fd_, data + *written, size - *written);
    if (n > 0) {
      *written += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return ResultFromErrno(errno, kErrorWriteFault);
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, writeTimeoutMs_);
    if (ready == 0) return kOk;  // timed out: the caller sees the short count
    if (ready < 0 && errno != EINTR) return ResultFromErrno(errno, kErrorWriteFault);
  }
  return kOk;
}

// Never waits: it takes what has arrived until the buffer is full or the line is empty, so kOk
// with a count of 0 means no data yet. After an error `*got` still counts the bytes already
// stored.
int SerialPort::Read(char* data, size_t size, size_t* got) {
  *got = 0;
  if (fd_ < 0) return kErrorInvalidHandle;
  while (*got < size) {
    ssize_t n = ::read(fd_, data + *got, size - *got);
    if (n > 0) {
      *got += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || errno == EAGAIN) break;
    return ResultFromErrno(errno, kErrorReadFault);
  }
  return kOk;
}

// Closing a closed port succeeds, and the descriptor is released even when restoring fails.
int SerialPort::Close() {
  if (fd_ < 0) return kOk;
  int result = kOk;
  // Restored before the lock is released, so the next holder does not have its settings changed
  // underneath it.
  if (saved_ && tcsetattr(fd_, TCSANOW, &saved_->settings) != 0) {
    result = ResultFromErrno(errno, kErrorWriteFault);
  }
  saved_.reset();
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  return result;
}

}  // namespace sys
