// Text files, character and path helpers, periods, thread waits and
// option bits of the client.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "client/core/option_bits.h"
#include "client/core/path_parts.h"
#include "client/core/period_normalize.h"
#include "client/core/text_chars.h"
#include "client/core/text_file.h"
#include "client/core/thread_wait.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

// Reads the bytes unchanged, since a translated line end would hide the difference the tests look
// for. A file that cannot be opened reads as an empty text.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Takes calendar numbers as people write them, while BrokenDownTime counts years from 1900 and
// months from 0: June 1998 is stored as year 98, month 5.
uint32_t At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  BrokenDownTime bt;
  bt.year = year - 1900;
  bt.month = month - 1;
  bt.day = day;
  bt.hour = hour;
  bt.minute = minute;
  bt.second = second;
  return MakeTime(&bt);
}

TEST(TextFileTest, LinesEndInOneLineFeedUnlessTheyAlreadyEnd) {
  sys::testing::ScratchDirectory dir;
  const std::string path = dir / "NOTES.TXT";
  // The unnamed stream closes at the end of this statement, before CreateTextFile asks for the
  // file for itself alone.
  std::ofstream(path) << "old contents that must go";
  sys::FileHandle file = sys::kNoFile;
  ASSERT_EQ(CreateTextFile(path, &file), 0);
  EXPECT_EQ(WriteTextLine(file, "plain"), 0);
  EXPECT_EQ(WriteTextLine(file, "ends\n"), 0);
  EXPECT_EQ(WriteTextLine(file, "carriage\r"), 0);
  EXPECT_EQ(WriteTextLine(file, ""), 0);
  // Nobody else may open the file while it is written.
  sys::FileHandle second = sys::kNoFile;
  EXPECT_NE(CreateTextFile(path, &second), 0);
  EXPECT_EQ(second, sys::kNoFile);
  ASSERT_EQ(sys::CloseFile(file), 0);
  // The carriage return counts as a line end and gets no line feed; the last one comes from the
  // empty line.
  EXPECT_EQ(FileText(path), "plain\nends\ncarriage\r\n");
}

TEST(TextFileTest, WriteTextFileReportsTheFirstError) {
  sys::testing::ScratchDirectory dir;
  EXPECT_EQ(WriteTextFile(dir / "ONE.TXT", "one line"), 0);
  EXPECT_EQ(FileText(dir / "ONE.TXT"), "one line\n");
  EXPECT_EQ(WriteTextFile(dir / "missing/ONE.TXT", "x"), sys::kErrorFileNotFound);
  EXPECT_FALSE(sys::PathExists(dir / "missing"));
}

TEST(TextCharsTest, CopyRemoveAndReplace) {
  std::string out;
  // Each function here returns the length of its result: three letters and three marks make 6.
  EXPECT_EQ(InterleaveChar(&out, "abc", '~'), 6u);
  EXPECT_EQ(out, "~a~b~c");
  EXPECT_EQ(RemoveCharCopy(&out, "~O~K~", '~'), 2u);
  EXPECT_EQ(out, "OK");
  std::string text = "Can~cel ~Help";
  EXPECT_EQ(RemoveChar(&text, '~'), 11u);
  EXPECT_EQ(text, "Cancel Help");
  EXPECT_EQ(ReplaceChar(&text, ' ', '_'), 11u);
  EXPECT_EQ(text, "Cancel_Help");
}

TEST(TextCharsTest, ExpandTabsFillsToTheNextMultiple) {
  struct Case {
    const char* source;
    int width;
    size_t size;
    const char* expected;
  } cases[] = {
      {"abc\tx", 8, 64, "abc.....x"},              // column 3: five fills
      {"abcdefgh\tx", 8, 64, "abcdefgh........x"},  // column 8: a whole width
      {"\t\t", 4, 64, "........"},
      {"abc\tx", 8, 6, "abc.."},  // the fill stops where the room ends
      {"abcdef", 8, 4, "abc"},
      {"a\tb", 0, 64, "a.b"},     // a width below 1 counts as 1
  };
  for (const Case& c : cases) {
    char buffer[64];
    // A missing terminator would let the comparison run into the # bytes and fail. The size
    // includes the terminator: with 6, "abc" and two fills are all that fits.
    std::memset(buffer, '#', sizeof buffer);
    const size_t n = ExpandTabs(c.source, buffer, '\t', '.', c.width, c.size);
    EXPECT_STREQ(buffer, c.expected) << c.source << " width " << c.width << " size " << c.size;
    EXPECT_EQ(n, std::strlen(c.expected));
  }
  // With a size of 0 there is no room even for the terminator, so nothing may be written.
  char untouched[4] = {'#', '#', '#', '#'};
  EXPECT_EQ(ExpandTabs("abc", untouched, '\t', '.', 8, 0), 0u);
  EXPECT_EQ(untouched[0], '#');
}

TEST(PathPartsTest, DrivesDirectoriesAndExtensions) {
  struct Case {
    const char* path;
    const char* afterDrive;
    const char* lastPartStripped;
    const char* extensionStripped;
  } cases[] = {
      {"C:\\VEXMOOR\\ZORVEL.EXE", "C:", "C:\\VEXMOOR", "C:\\VEXMOOR\\ZORVEL"},
      {"/home/u/notes.backup.txt", "", "/home/u", "/home/u/notes.backup"},
      {"README", "", "", ""},
      {"D", "D", "", ""},
      {"", "", "", ""},
  };
  for (const Case& c : cases) {
    // Every helper cuts the string it is given, so the path is loaded afresh before each one.
    std::string p = c.path;
    CutAfterDrive(&p);
    EXPECT_EQ(p, c.afterDrive) << c.path;
    p = c.path;
    StripLastPathPart(&p);
    EXPECT_EQ(p, c.lastPartStripped) << c.path;
    p = c.path;
    StripExtensionPart(&p);
    EXPECT_EQ(p, c.extensionStripped) << c.path;
  }
  // The result runs from the drive to the end of the path, not just over "C:".
  EXPECT_EQ(FindDrivePart("C:\\X"), std::optional<std::string>("C:\\X"));
  EXPECT_EQ(FindDrivePart("/x"), std::nullopt);
  EXPECT_EQ(FindExtension("a.b.c"), std::optional<size_t>(3));
  EXPECT_EQ(FindExtension("abc"), std::nullopt);
  EXPECT_GE(GetMaxPathLength(), 255);
}

// A wall-clock day counts as 86400 seconds whatever its real length: 5 April has 23 hours (82800
// seconds) and 25 October has 25 (90000), so plain subtraction would fail these checks.
TEST(TimeDifferenceTest, WallClockDaysAcrossBothDaylightChanges) {
  // 1998: daylight time from 5 April 01:00 to 25 October 02:00.
  EXPECT_EQ(TimeDifference(At(1998, 4, 6), At(1998, 4, 5)), 86400u);
  EXPECT_EQ(TimeDifference(At(1998, 4, 5), At(1998, 4, 6)), 86400u);  // either order
  EXPECT_EQ(TimeDifference(At(1998, 10, 26), At(1998, 10, 25)), 86400u);
  EXPECT_EQ(TimeDifference(At(1998, 10, 25, 12), At(1998, 10, 24, 12)), 86400u);
  EXPECT_EQ(TimeDifference(At(1998, 4, 4, 12), At(1998, 4, 3, 12)), 86400u);  // no change between
  // An invalid time takes the other's value.
  EXPECT_EQ(TimeDifference(0, At(1998, 4, 5)), 0u);
  EXPECT_EQ(TimeDifference(At(1998, 4, 5), 0), 0u);
  EXPECT_EQ(TimeDifference(0, 0), 0u);
}

TEST(NormalizePeriodTest, AlignsToTheFinerUnit) {
  uint32_t start = At(1998, 6, 10, 9, 30, 15);
  uint32_t end = At(1998, 6, 12, 17, 45, 5);
  int u1 = kUnitDay, u2 = kUnitHour;
  // The finer of day and hour is hour, so both units become hours and both times drop their
  // minutes and seconds, 17:45:05 giving 17:00.
  ASSERT_EQ(NormalizePeriod(&start, &u1, &end, &u2), 0);
  EXPECT_EQ(u1, kUnitHour);
  EXPECT_EQ(u2, kUnitHour);
  EXPECT_EQ(start, At(1998, 6, 10, 9));
  EXPECT_EQ(end, At(1998, 6, 12, 17));

  start = At(1998, 6, 10, 9, 30);
  end = At(1998, 10, 25, 8);  // the day the clocks go back has 25 hours
  u1 = kUnitDay;
  u2 = kUnitMonth;
  ASSERT_EQ(NormalizePeriod(&start, &u1, &end, &u2), 0);
  EXPECT_EQ(u1, kUnitDay);
  EXPECT_EQ(start, At(1998, 6, 10));
  // A day unit takes the end to the last second of its day. Midnight plus 86399 seconds would stop
  // at 22:59:59 here because of the repeated hour.
  EXPECT_EQ(end, At(1998, 10, 25, 23, 59, 59));

  // Units finer than seconds count as seconds; nothing moves.
  start = At(1998, 6, 10, 9, 30, 15);
  end = start + 7;
  u1 = kUnitMinuteA;
  u2 = kUnitHour;
  ASSERT_EQ(NormalizePeriod(&start, &u1, &end, &u2), 0);
  EXPECT_EQ(u1, kUnitSecond);
  EXPECT_EQ(end, At(1998, 6, 10, 9, 30, 22));

  // An end outside the valid range is not wrapped.
  start = At(1998, 6, 10);
  end = 0;
  u1 = u2 = kUnitMonth;
  ASSERT_EQ(NormalizePeriod(&start, &u1, &end, &u2), 0);
  EXPECT_EQ(end, 0u);
}

TEST(WaitForThreadTest, EndedAndUnknownThreadsAnswerZero) {
  EXPECT_EQ(WaitForThread(0, 5000), 0);
  EXPECT_EQ(WaitForThread(1, 5000), 0);
  std::atomic<sys::ThreadId> id{0};
  std::thread t([&] { id = sys::CurrentThreadId(); });
  // After the join the thread has surely ended and stored its id, so the wait is given the id of a
  // finished thread.
  t.join();
  EXPECT_EQ(WaitForThread(id, 400), 0);
}

TEST(WaitForThreadTest, AThreadThatDoesNotEndIsReportedAfterTheLimit) {
  std::atomic<sys::ThreadId> id{0};
  std::atomic<bool> stop{false};
  // The thread publishes its own id and then stays alive until told to stop. The wait may only
  // begin once id is no longer 0, because 0 is answered as if the thread had ended.
  std::thread t([&] {
    id = sys::CurrentThreadId();
    while (!stop) sys::SleepMilliseconds(10);
  });
  while (id == 0) sys::SleepMilliseconds(1);
  const int64_t began = sys::MonotonicMilliseconds();
  EXPECT_EQ(WaitForThread(id, 400), sys::kErrorThreadNotTerminated);
  EXPECT_GE(sys::MonotonicMilliseconds() - began, 500);  // 100 + 2 x 200
  stop = true;
  // The thread uses id and stop by reference, and destroying a joinable std::thread ends the
  // program. The checks above are EXPECT, so a failure still gets here.
  t.join();
}

// Each call works on the word the last one left: 0x0101, 0x8101, 0x8100, 0x8102 and then 0.
TEST(OptionBitsTest, SetAndClearReturnTheNewWord) {
  uint16_t word = 0x0101;
  EXPECT_EQ(SetOptionBits(&word, 0x8000), 0x8101);
  EXPECT_EQ(ClearOptionBits(&word, 0x0001), 0x8100);
  EXPECT_EQ(SetFlagBits(&word, 0x0002), 0x8102);
  EXPECT_EQ(ClearFlagBits(&word, 0xFFFF), 0);
  EXPECT_EQ(word, 0);
}

}  // namespace
}  // namespace olm
