// Serial ports: the one place where the programs meet a terminal device.
//
// The programs name ports as the original platform did: "COM1" and "COM2"
// are the first two serial lines (/dev/ttyS0, /dev/ttyS1); any other name is
// a device path, and it must name a terminal device (a plain file, a pipe or
// a directory is refused before anything is written to it).
//
// Promises:
//  - Open never makes the port the process's controlling terminal, and
//    holds an exclusive lock on the device for as long as it stays open: a
//    second opener, in this process or another, gets kErrorSharingViolation
//    and the port is left as the first holder has it.
//  - The line settings that the port had when Configure first ran are put
//    back by Close (and by the destructor), whatever Configure changed.
//  - Reads and writes never block: Read takes what is waiting, Write gives
//    up after the write time-out and reports what it wrote.
#ifndef PLATFORM_SYSTEM_SERIAL_PORT_H_
#define PLATFORM_SYSTEM_SERIAL_PORT_H_

#include <cstddef>
#include <memory>
#include <string>

namespace sys {

// The device path of a port name: "COM1" and "COM2" (any case) map to the
// first two serial lines, every other name stands for itself.
std::string SerialDevicePath(const std::string& portName);

class SerialPort {
 public:
  SerialPort();
  ~SerialPort();
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port for reading and writing. 0; kErrorFileNotFound or
  // kErrorPathNotFound when nothing is there; kErrorSharingViolation while
  // another holder has it; kErrorInvalidName when the path is not a
  // terminal device; kErrorAccessDenied without the right to open it.
  int Open(const std::string& portName);
  bool IsOpen() const { return fd_ >= 0; }

  // Saves the line settings (once per open) and sets the line to raw 8-bit
  // characters with the modem-control lines on; with `hardwareHandshake`
  // the line waits for CTS before it sends. `writeTimeoutMs` bounds each
  // Write. 0 or the error.
  int Configure(bool hardwareHandshake, int writeTimeoutMs);

  // Drops what waits to be read. 0 or the error.
  int FlushInput();
  // How many characters wait to be read. 0 or the error.
  int QueuedInput(int* count);
  // Writes within the write time-out; *written says how much went out. A
  // time-out is not an error: it shows as fewer bytes written.
  int Write(const char* data, size_t size, size_t* written);
  // Reads up to `size` waiting characters without waiting for more.
  int Read(char* data, size_t size, size_t* got);

  // Puts back the saved line settings, gives up the lock and closes. 0, or
  // the error of putting the settings back (the port is closed anyway).
  int Close();

 private:
  struct SavedSettings;
  int fd_ = -1;
  int writeTimeoutMs_ = 6000;
  std::unique_ptr<SavedSettings> saved_;
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SERIAL_PORT_H_
