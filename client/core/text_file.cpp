/*
 * Creates text files and writes line by line, passing on platform error codes.
 */
#include "client/core/text_file.h"

namespace olm {

int CreateTextFile(const std::string& fileName, sys::FileHandle* handle) {
  *handle = sys::kNoFile;
  return sys::OpenFile(fileName, sys::kOpenReadWrite | sys::kOpenCreate | sys::kOpenTruncate | sys::kOpenExclusive,
                       handle);
}

int WriteTextLine(sys::FileHandle handle, std::string_view text) {
  // Also guards back(), which is undefined on an empty text; an empty text still gives a blank
  // line.
  if (!text.empty()) {
    const int rc = sys::Write(handle, text.data(), text.size());
    if (rc != 0) return rc;
    if (text.back() == '\n' || text.back() == '\r') return 0;
  }
  const char lineFeed = '\n';
  return sys::Write(handle, &lineFeed, 1);
}

int WriteTextFile(const std::string& fileName, std::string_view text) {
  sys::FileHandle file = sys::kNoFile;
  int rc = CreateTextFile(fileName, &file);
  if (rc != 0) return rc;
  rc = WriteTextLine(file, text);
  // Closes even after a failed write, whose error then takes precedence.
  const int closed = sys::CloseFile(file);
  return rc != 0 ? rc : closed;
}

}  // namespace olm
