// Text files to and from the clipboard, on the service's requests.
#include <cstring>
#include <string>

#include "client/core/text_file.h"
#include "client/toolkit/message_boxes.h"
#include "client/views/note_clipboard.h"
#include "foundation/diagnostic_log.h"
#include "foundation/memory.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

// Closes its file on every way out.
class OpenFileGuard {
 public:
  OpenFileGuard() = default;
  // kNoFile means there is nothing to close: the open failed, or the owner closed the file itself
  // and reset the handle.
  ~OpenFileGuard() {
    if (handle != sys::kNoFile) sys::CloseFile(handle);
  }
  OpenFileGuard(const OpenFileGuard&) = delete;
  OpenFileGuard& operator=(const OpenFileGuard&) = delete;
  sys::FileHandle handle = sys::kNoFile;
};

// The clipboard's text: 0 with *text; kClipboardNoNote when it holds none;
// -1 when it cannot be opened.
int ReadClipboardText(HAB hab, std::string* text) {
  if (!WinOpenClipbrd(hab)) {
    LogMessage("Can't access clipboard.\n");
    return -1;
  }
  const uintptr_t data = WinQueryClipbrdData(hab, CF_TEXT);
  int rc = 0;
  if (data == 0) {
    LogMessage("No text on clipboard.\n");
    rc = kClipboardNoNote;
  } else {
    // The layer's answer is a shared buffer of the text and its zero byte.
    size_t size = 0;
    // The size limits the search for the zero byte, so the copy cannot run past the buffer. If the
    // size stays 0, the text is empty.
    QueryMemorySize(reinterpret_cast<const void*>(data), &size);
    const char* chars = reinterpret_cast<const char*>(data);
    text->assign(chars, strnlen(chars, size));
  }
  // Closed only after the text was copied, since the data belongs to the clipboard.
  WinCloseClipbrd(hab);
  return rc;
}

}  // namespace

// Failures come back in two ways. Those with a message of their own (file not opened, file too
// big) go into *status with a return of 0; the others are returned with *status left at 0, which
// TransferTextFile reports as -610.
int CopyFileToClipboard(HAB hab, const std::string& fileName, int* status) {
  *status = 0;
  OpenFileGuard file;
  // Writers are kept out while the file is open, so the size queried next still fits when the text
  // is read.
  int rc = sys::OpenFile(fileName, sys::kOpenRead | sys::kOpenDenyWrite, &file.handle);
  if (rc != 0) {
    LogMessage("Can't open file to tranfer to clipboard: %d\n", rc);
    *status = rc;
    return 0;
  }
  uint64_t size = 0;
  rc = sys::GetFileSize(file.handle, &size);
  if (rc != 0) {
    LogMessage("Can't query file info: %d\n", rc);
    return rc;
  }
  // A file of exactly the limit is still accepted.
  if (size > kClipboardFileLimit) {
    LogMessage("File too big for clipboard!\n");
    LogWithUnsigned("File size: %ld\n", static_cast<uint32_t>(size + 1));
    *status = -1;
    return 0;
  }
  void* buffer = nullptr;
  // One byte more than the file for the closing zero: a file of 5 bytes gets a buffer of 6. Shared
  // and giveable, because the clipboard takes the buffer over.
  rc = AllocateMemory(&buffer, static_cast<size_t>(size) + 1, kMemoryShared | kMemoryGiveable);
  if (rc != 0) {
    LogMessage("Can't allocate memory for clipboard buffer: %d\n", rc);
    return rc;
  }
  size_t done = 0;
  rc = sys::Read(file.handle, buffer, static_cast<size_t>(size), &done);
  if (rc != 0) {
    LogMessage("Can't read file text into clipboard buffer: %d\n", rc);
    FreeMemory(buffer);
    return rc;
  }
  // Placed after the bytes really read, so a short read still ends in the right place.
  static_cast<char*>(buffer)[done] = 0;
  // The clipboard is opened only once the text is complete, so an earlier failure leaves its old
  // contents alone.
  if (!WinOpenClipbrd(hab)) {
    LogMessage("Can't access clipboard.\n");
    FreeMemory(buffer);
    return -1;
  }
  WinEmptyClipbrd(hab);
  // Success hands the buffer to the clipboard. It is therefore freed here on failure, but not when
  // the close below fails.
  if (!WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(buffer), CF_TEXT, CFI_POINTER)) {
    LogMessage("Transfer to clipboard failed.\n");
    FreeMemory(buffer);
    WinCloseClipbrd(hab);
    return -1;
  }
  if (!WinCloseClipbrd(hab)) {
    LogMessage("Transfer to clipboard failed.\n");
    return -1;
  }
  return 0;
}

// *status is -1 when the clipboard holds no text, or the error from creating the file. Failing to
// open the clipboard or to write is returned instead.
int CopyClipboardToFile(HAB hab, const std::string& fileName, int* status) {
  *status = 0;
  // The clipboard first: a file is replaced only by text that is there to
  // be written.
  std::string text;
  const int got = ReadClipboardText(hab, &text);
  if (got == kClipboardNoNote) {
    *status = -1;
    return 0;
  }
  if (got != 0) return got;
  OpenFileGuard file;
  int rc = CreateTextFile(fileName, &file.handle);
  if (rc != 0) {
    LogMessage("Can't open file to tranfer from clipboard: %d\n", rc);
    *status = rc;
    return 0;
  }
  rc = sys::Write(file.handle, text.data(), text.size());
  if (rc != 0) {
    LogMessage("Can't write file text from clipboard: %d\n", rc);
    return rc;
  }
  // Closed by hand because closing can still report a failed write; the handle is then reset so
  // that the guard does not close it again.
  rc = sys::CloseFile(file.handle);
  file.handle = sys::kNoFile;
  if (rc != 0) LogMessage("Can't write file text from clipboard: %d\n", rc);
  return rc;
}

// Mode 1 writes the clipboard to the file and mode 2 the file to the clipboard; any other mode
// returns -1 without a message. For example, a missing file in mode 2 shows -621 and returns
// kErrorFileNotFound.
int TransferTextFile(HAB hab, HWND window, int mode, const std::string& fileName) {
  int status = 0;
  int rc = 0;
  if (mode == 1) {
    rc = CopyClipboardToFile(hab, fileName, &status);
  } else if (mode == 2) {
    rc = CopyFileToClipboard(hab, fileName, &status);
  } else {
    return -1;
  }
  const bool toFile = mode == 1;
  int32_t message = 0;
  switch (status) {
    case sys::kErrorFileNotFound:
    case sys::kErrorPathNotFound:
    case sys::kErrorDiskFull:
      message = toFile ? -623 : -621;
      break;
    case sys::kErrorAccessDenied:
    case sys::kErrorSharingViolation:
      message = -622;
      break;
    // -1 means no text on the clipboard when writing a file, and a file over the limit in the
    // other direction.
    case -1:
      message = toFile ? -612 : -611;
      break;
    case 0:
      if (rc != 0) message = -610;
      break;
    default:
      // Any other open error still reaches the user.
      message = -622;
      break;
  }
  // Both copy functions return 0 whenever they set a status, so no other error is lost here.
  if (status != 0) rc = status;
  if (message != 0) ShowErrorMessage(hab, window, 0, message, nullptr);
  return rc;
}

}  // namespace olm
