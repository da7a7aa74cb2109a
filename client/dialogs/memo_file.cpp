/*
 * Moves memo text between memory and a plain text file. CreateMemoTempFile reserves an empty file,
 * WriteMemoFile replaces a file's content with the text using CR LF line ends, and ReadMemoFile
 * brings it back with LF line ends through ConvertMemoFileText. Failures come back as result
 * codes, while a shortened text is reported as a warning beside a result of 0.
 */
#include "client/dialogs/memo_file.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "foundation/memory.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace olm {

// The file is left in place, empty and closed, and the path is set only on success. A name already
// taken leads to the next serial, up to 100 tries; another error ends the search at once.
int CreateMemoTempFile(std::string* path) {
  std::string dir;
  int rc = sys::GetRuntimeDirectory(&dir);
  if (rc != 0) return rc;
  static std::atomic<unsigned> serial{0};
  // The process id alone would repeat after the process ended; the serial
  // and the exclusive creation make the name this process's own.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = "MEMO" + std::to_string(sys::OwnProcessId()) + "-" +
                             std::to_string(serial++) + ".TXT";
    const std::string candidate = sys::JoinPath(dir, name);
    sys::FileHandle h = sys::kNoFile;
    rc = sys::OpenFile(candidate, sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenMustCreate, &h);
    if (rc == 0) {
      sys::CloseFile(h);
      *path = candidate;
      return 0;
    }
    if (rc != sys::kErrorFileExists) return rc;
  }
  return rc;
}

int WriteMemoFile(const std::string& file, const char* text, int* openError) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // Dropping each CR and adding one before each LF gives "a\nb" and "a\r\nb" the same result,
    // "a\r\nb", with no doubled CR.
    if (*p == '\r') continue;
    if (*p == '\n') out += '\r';
    out += *p;
  }
  const int rc = sys::ReplaceFileAtomically(file, out.data(), out.size(), 0600);
  if (rc != 0) {
    LogWithValue("Can't open file to tranfer text: %d", rc);
    if (openError) *openError = rc;
    return rc;
  }
  // The file gets no type attribute here.
  LogMessage("SetEAType: Plain Text", 0);
  return 0;
}

// With an LF present the CRs are mere companions and go; without one they are the line ends
// themselves, so "a\rb" becomes "a\nb". Trailing 0x1A bytes, the old DOS end-of-file mark, are
// dropped, but not those inside the text.
void ConvertMemoFileText(std::string* text) {
  if (text->find('\n') != std::string::npos) {
    text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
  } else {
    std::replace(text->begin(), text->end(), '\r', '\n');
  }
  while (!text->empty() && text->back() == '\x1A') text->pop_back();
}

// The buffer receives a zero-terminated text whenever the result is 0. If newBlock is set as well,
// it holds the whole converted text, belongs to the caller, and the buffer has just the beginning.
int ReadMemoFile(const std::string& file, char* buffer, size_t size, bool largerAllowed, char** newBlock,
                 int* warning) {
  *warning = 0;
  if (newBlock) *newBlock = nullptr;
  if (!buffer || size == 0) return sys::kErrorInvalidParameter;
  sys::FileHandle h = sys::kNoFile;
  int rc = sys::OpenFile(file, sys::kOpenRead | sys::kOpenDenyWrite, &h);
  if (rc != 0) {
    LogWithValue("Can't open file to tranfer text: %d", rc);
    *warning = rc;
    return rc;
  }
  uint64_t fileSize = 0;
  rc = sys::GetFileSize(h, &fileSize);
  if (rc != 0) {
    LogWithValue("Can't determine length of memo file: %d", rc);
    sys::CloseFile(h);
    return rc;
  }
  if (fileSize > kMemoFileLargest) {
    LogMessage("File too big for memo!", 0);
    LogWithValue("File size: %ld", static_cast<int32_t>(std::min<uint64_t>(fileSize, INT32_MAX)));
    *warning = kMemoFileTooBig;
    fileSize = kMemoFileLargest;
  }
  std::string text(static_cast<size_t>(fileSize), '\0');
  size_t done = 0;
  rc = sys::ReadAt(h, 0, text.data(), text.size(), &done);
  sys::CloseFile(h);
  if (rc != 0) {
    LogWithValue("Can't read file text: %d", rc);
    return rc;
  }
  // Ends the text at the first zero byte or at the bytes really read, whichever comes first.
  text.resize(strnlen(text.data(), done));
  ConvertMemoFileText(&text);
  // Checked after conversion, which can shorten the text. With a size of 10, nine characters fit;
  // ten need a new block or are cut to nine.
  if (text.size() + 1 > size) {
    bool whole = false;
    if (largerAllowed && newBlock) {
      void* block = nullptr;
      const int arc = AllocateMemory(&block, text.size() + 1, 0);
      if (arc == 0) {
        std::memcpy(block, text.c_str(), text.size() + 1);
        *newBlock = static_cast<char*>(block);
        whole = true;
      } else {
        LogWithValue("Memory allocation error for extended text: %d", arc);
      }
    }
    // A file that was too big keeps that warning, even if its text is cut again here.
    if (!whole && *warning == 0) *warning = kMemoFileTextCut;
    text.resize(size - 1);
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace olm
