#include "foundation/text_lines.h"

#include <algorithm>

#include "platform/system/result_codes.h"

namespace olm {
namespace {

constexpr char kLineFeed = 10;
constexpr char kCarriageReturn = 13;
constexpr char kCtrlZ = 26;
constexpr size_t kChunk = 512;

bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

}  // namespace

int ReadRawLine(sys::FileHandle file, std::string* line, size_t size, bool* atEnd) {
  *atEnd = false;
  line->clear();
  if (size < 2) return sys::kErrorInvalidParameter;
  const size_t capacity = size - 1;

  // Reads go in chunks; the file position is then set just behind the
  // bytes the line took, as if they had been read one at a time.
  uint64_t start = 0;
  int rc = sys::Seek(file, 0, sys::kSeekCurrent, &start);
  if (rc != sys::kOk) return rc;
  size_t consumed = 0;
  bool lineFeed = false;
  char chunk[kChunk];
  while (line->size() < capacity && !lineFeed && !*atEnd) {
    size_t done = 0;
    rc = sys::Read(file, chunk, std::min(kChunk, capacity - line->size()), &done);
    if (rc != sys::kOk) return rc;
    if (done == 0) {
      *atEnd = true;
      break;
    }
    for (size_t i = 0; i < done; ++i) {
      if (chunk[i] == kCtrlZ) {  // not consumed: the text ends here for good
        *atEnd = true;
        break;
      }
      line->push_back(chunk[i]);
      ++consumed;
      if (chunk[i] == kLineFeed) {
        lineFeed = true;
        break;
      }
    }
  }
  if (*atEnd && !line->empty()) {
    // The last line lacks its line end: append one, giving back to the
    // next call whatever the line end would push out of the size.
    if (capacity > 2 && line->size() + 2 > capacity) {
      const size_t giveBack = line->size() + 2 - capacity;
      line->resize(line->size() - giveBack);
      consumed -= giveBack;
      *atEnd = false;
    }
    if (line->size() + 2 <= capacity) line->append("\r\n");
  }
  return sys::Seek(file, static_cast<int64_t>(start + consumed), sys::kSeekBegin, nullptr);
}

int ReadTrimmedLine(sys::FileHandle file, std::string* line, size_t size, bool* doubledCr, bool* lineEnd,
                     bool* atEnd) {
  if (doubledCr) *doubledCr = false;
  if (lineEnd) *lineEnd = false;
  bool end = false;
  const int rc = ReadRawLine(file, line, size, &end);
  if (atEnd) *atEnd = end;
  if (rc != sys::kOk) return rc;
  while (!line->empty() && IsControl(line->back())) {
    const char c = line->back();
    line->pop_back();
    if (c == kCarriageReturn && !line->empty() && line->back() == kCarriageReturn && doubledCr) *doubledCr = true;
    if ((c == kLineFeed || c == kCarriageReturn) && lineEnd) *lineEnd = true;
  }
  return sys::kOk;
}

int ReadLine(sys::FileHandle file, std::string* line, size_t size, bool* atEnd) {
  return ReadTrimmedLine(file, line, size, nullptr, nullptr, atEnd);
}

int ReadNthLine(const std::string& fileName, int n, std::string* line, size_t size) {
  line->clear();
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(fileName, sys::kOpenRead, &file);
  if (rc != sys::kOk) return rc;
  if (n < 1) n = 1;
  for (int i = 0; i < n; ++i) {
    bool atEnd = false;
    rc = ReadLine(file, line, size, &atEnd);
    if (rc != sys::kOk) break;
  }
  sys::CloseFile(file);
  return rc;
}

int ReadFirstLineOfFile(const std::string& fileName, std::string* line, size_t size) {
  return ReadNthLine(fileName, 1, line, size);
}

}  // namespace olm
