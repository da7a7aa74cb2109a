// Writing a text file line by line: the client's export, list and memo
// files. A file is created afresh (an existing one is replaced by an empty
// file), written only by this process while it is open, and never handed
// on to a child program.
#ifndef CLIENT_CORE_TEXT_FILE_H_
#define CLIENT_CORE_TEXT_FILE_H_

#include <string>
#include <string_view>

#include "platform/system/file.h"

namespace olm {

// Creates `fileName` (or cuts an existing file to size 0), open for writing
// only and locked against every other open. Result 0 or the platform's
// error code; *handle is sys::kNoFile on failure.
int CreateTextFile(const std::string& fileName, sys::FileHandle* handle);

// Writes `text`, then one line feed (byte 10) unless the text already ends
// in a line feed or a carriage return. Result 0 or the error of the first
// write that failed.
int WriteTextLine(sys::FileHandle handle, std::string_view text);

// CreateTextFile, WriteTextLine and close: the first error.
int WriteTextFile(const std::string& fileName, std::string_view text);

}  // namespace olm

#endif  // CLIENT_CORE_TEXT_FILE_H_
