/*
 * Writes small files byte for byte and reads them back through the raw, trimmed and numbered line
 * readers. The raw and trimmed readers work on an open handle and continue from its position, so
 * the raw cases list their expected lines in reading order. The numbered readers take a path and
 * open the file themselves.
 */
#include "foundation/text_lines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <utility>
#include <vector>

#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

class TextLinesTest : public ::testing::Test {
 protected:
  std::string MakeFile(const std::string& content) {
    const std::string path = dir_ / ("f" + std::to_string(++files_));
    // Binary mode keeps carriage returns and line feeds as given. The temporary stream is
    // destroyed at the end of this statement, so the content is flushed and closed before a test
    // opens the path.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  sys::testing::ScratchDirectory dir_;
  int files_ = 0;
};

TEST_F(TextLinesTest, RawLines) {
  using Lines = std::vector<std::pair<std::string, bool>>;  // line, end flag
  const struct {
    const char* what;
    // The literals below are split after \x1a because c and d are hex digits and would be taken
    // into the escape.
    std::string content;
    // A line holds at most size - 1 characters, an added line end included. With size 10,
    // "abcdefg" plus \r\n makes 9 and fits; "abcdefgh" would make 10, so the h moves to the next
    // read.
    size_t size;
    // The flag can be true together with text, so a reader must use the line before stopping on
    // it.
    Lines expected;
  } cases[] = {
      {"last line without line feed", "abc\ndef", 100, {{"abc\n", false}, {"def\r\n", true}, {"", true}}},
      {"file ending in a line feed", "abc\n", 100, {{"abc\n", false}, {"", true}}},
      {"carriage return stays", "a\r\n", 100, {{"a\r\n", false}, {"", true}}},
      {"Ctrl+Z ends the text", std::string("ab\x1a" "cd\n"), 100, {{"ab\r\n", true}, {"", true}}},
      {"Ctrl+Z first", std::string("\x1a" "cd\n"), 100, {{"", true}, {"", true}}},
      {"empty file", "", 100, {{"", true}}},
      {"long line in pieces", "abcdefghij\n", 5, {{"abcd", false}, {"efgh", false}, {"ij\n", false}, {"", true}}},
      {"line end kept inside the size", "abcdefgh", 10, {{"abcdefg\r\n", false}, {"h\r\n", true}}},
      {"line end just fits", "abcdefg", 10, {{"abcdefg\r\n", true}}},
  };
  for (const auto& c : cases) {
    const std::string path = MakeFile(c.content);
    sys::FileHandle file = sys::kNoFile;
    ASSERT_EQ(sys::OpenFile(path, sys::kOpenRead, &file), 0);
    for (const auto& [line, end] : c.expected) {
      std::string got;
      bool atEnd = false;
      EXPECT_EQ(ReadRawLine(file, &got, c.size, &atEnd), 0) << c.what;
      EXPECT_EQ(got, line) << c.what;
      EXPECT_EQ(atEnd, end) << c.what << ": " << line;
    }
    sys::CloseFile(file);
  }
}

TEST_F(TextLinesTest, TrimmedLines) {
  const struct {
    std::string content;
    std::string line;
    bool doubledCr, lineEnd;
  } cases[] = {
      {"dir  \r\n", "dir  ", false, true},  // blanks stay
      {"dir\t\r\n", "dir", false, true},    // a tab goes
      {"x\r\r\n", "x", true, true},
      {"x \x7f\n", "x ", false, true},
      {"x\x01\x02", "x", false, true},      // the appended line end counts
      {"\xe4\xf6\n", "\xe4\xf6", false, true},  // 8-bit characters are text
  };
  for (const auto& c : cases) {
    const std::string path = MakeFile(c.content);
    sys::FileHandle file = sys::kNoFile;
    ASSERT_EQ(sys::OpenFile(path, sys::kOpenRead, &file), 0);
    std::string line;
    bool doubledCr = false;
    bool lineEnd = false;
    bool atEnd = false;
    EXPECT_EQ(ReadTrimmedLine(file, &line, 100, &doubledCr, &lineEnd, &atEnd), 0);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(doubledCr, c.doubledCr) << c.line;
    EXPECT_EQ(lineEnd, c.lineEnd) << c.line;
    sys::CloseFile(file);
  }
}

TEST_F(TextLinesTest, NthLine) {
  const std::string path = MakeFile("first\r\nsecond \n\tthird\t\n");
  const struct {
    int n;
    const char* line;
  } cases[] = {{0, "first"}, {1, "first"}, {2, "second "}, {3, "\tthird"}, {4, ""}, {9, ""}};
  for (const auto& c : cases) {
    // The old content must be gone even when n lies past the last line, where the call still
    // returns 0.
    std::string line = "junk";
    EXPECT_EQ(ReadNthLine(path, c.n, &line, 100), 0);
    EXPECT_EQ(line, c.line) << c.n;
  }
  std::string line;
  // A size of 4 leaves room for three characters, hence "fir".
  EXPECT_EQ(ReadFirstLineOfFile(path, &line, 4), 0);
  EXPECT_EQ(line, "fir");
  // The string still holds "fir" here, so the check after this one shows that a failed open
  // empties it.
  EXPECT_EQ(ReadFirstLineOfFile(dir_ / "missing", &line, 100), sys::kErrorFileNotFound);
  EXPECT_EQ(line, "");
}

TEST_F(TextLinesTest, TooSmallABufferIsRefused) {
  const std::string path = MakeFile("abc\n");
  sys::FileHandle file = sys::kNoFile;
  ASSERT_EQ(sys::OpenFile(path, sys::kOpenRead, &file), 0);
  std::string line;
  bool atEnd = false;
  // One place of the size is kept back, so a size of 1 could not hold a single character.
  EXPECT_EQ(ReadRawLine(file, &line, 1, &atEnd), sys::kErrorInvalidParameter);
  sys::CloseFile(file);
}

}  // namespace
}  // namespace olm
