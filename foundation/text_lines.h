// Line-by-line reading of the system's small text files ("WHERE.OLM",
// import files, response files).
//
// A line ends at a line feed, which stays part of the raw line; a Ctrl+Z
// or the end of the file ends the text. A line longer than the buffer size
// less one is returned in pieces, one per call. A last line that has no
// line feed comes back with a carriage return and a line feed appended, so
// every returned line ends with its line end; the line end always fits in
// the size (bytes that would push it out are left for the next call). A
// Ctrl+Z is never consumed, so every further call ends there too.
//
// Trimmed lines lose their trailing control characters (codes 0 to 31 and
// 127); trailing blanks stay.
#ifndef FOUNDATION_TEXT_LINES_H_
#define FOUNDATION_TEXT_LINES_H_

#include <cstddef>
#include <string>

#include "platform/system/file.h"

namespace olm {

// Reads one raw line of at most size - 1 bytes from the file's position on
// into *line; *atEnd is set when the text ended. Result 0, the read error,
// or kErrorInvalidParameter for a size below 2.
int ReadRawLine(sys::FileHandle file, std::string* line, size_t size, bool* atEnd);

// ReadRawLine, then the trailing control characters removed. *doubledCr is
// set when a removed carriage return directly followed another carriage
// return, *lineEnd when a line feed or carriage return was removed. Any
// flag pointer may be null.
int ReadTrimmedLine(sys::FileHandle file, std::string* line, size_t size, bool* doubledCr, bool* lineEnd,
                     bool* atEnd);

// ReadTrimmedLine without the two extra flags.
int ReadLine(sys::FileHandle file, std::string* line, size_t size, bool* atEnd);

// The n-th trimmed line of the named file (n = 0 counts as 1); lines past
// the end of the file are empty. Result 0 or the open or read error.
int ReadNthLine(const std::string& fileName, int n, std::string* line, size_t size);

// The first trimmed line of the named file. Result 0 or the error.
int ReadFirstLineOfFile(const std::string& fileName, std::string* line, size_t size);

}  // namespace olm

#endif  // FOUNDATION_TEXT_LINES_H_
