#include "foundation/diagnostic_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "foundation/log_repeats.h"
#include "foundation/tests/log_fixture.h"
#include "platform/system/critical_section.h"
#include "platform/system/process_id.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using testing::kLogTestStamp;
using testing::LogTest;
using testing::LogTestNow;
using testing::ReadWholeFile;

TEST(LogFileName, PerRole) {
  const struct {
    int role;
    const char* expected;
  } cases[] = {
      {1, "OLMServe.LOG"}, {27, "NetServe.LOG"}, {2, "OLMKeep.LOG"},  {28, "NetKeep.LOG"},  {3, "OLMBuild.LOG"},
      {29, "NetBuild.LOG"}, {4, "OLMPost.LOG"},  {6, "OLMStart.LOG"}, {7, "OLMShut.LOG"},   {8, "OLMInst.LOG"},
      {10, "OLMPrint.LOG"}, {14, "OLMAgent.LOG"}, {40, "NetAgent.LOG"}, {21, "ToskKobs.LOG"}, {52, "NetPing.LOG"},
      {5, "OLM123.LOG"},    {12, "OLM123.LOG"},   {53, "OLM123.LOG"},   {9, "OLM123.LOG"},
  };
  for (const auto& c : cases) EXPECT_EQ(LogFileName(c.role, 123), c.expected) << c.role;
}

TEST(LogTimestamp, Format) {
  EXPECT_EQ(FormatLogTimestamp(static_cast<uint32_t>(sys::FixedZoneTime(1998, 1, 5, 9, 3, 7))),
            "Mon Jan  5 09:03:07 1998");
  EXPECT_EQ(FormatLogTimestamp(static_cast<uint32_t>(sys::FixedZoneTime(2001, 12, 25, 23, 59, 0))),
            "Tue Dec 25 23:59:00 2001");
  EXPECT_EQ(FormatLogTimestamp(static_cast<uint32_t>(sys::FixedZoneTime(1998, 7, 4, 12, 0, 0))).size(), 24u);
}

TEST_F(LogTest, EntriesHaveTheirExactBytes) {
  EXPECT_EQ(OpenLog(1), 0);
  ASSERT_TRUE(IsLogOpen());
  LogWithValue("Queue read error: %d\n", 121);
  LogWithValue("Negative\n", -5);
  LogWithUnsigned("Unsigned\n", static_cast<uint32_t>(-5));
  LogMessage("Startup!\n");
  LogPair("first", "second");
  WriteLogText("plain");
  WriteLogTimestamp();
  CloseLog();
  EXPECT_FALSE(IsLogOpen());
  const std::string stamp = kLogTestStamp;
  EXPECT_EQ(ReadWholeFile(LogPath("OLMServe.LOG")),
            stamp + "121 Queue read error: %d\n\n\r" +   //
                stamp + "-5 Negative\n\n\r" +            //
                stamp + "4294967291 Unsigned\n\n\r" +    //
                stamp + "0 Startup!\n\n\r" +             //
                stamp + "--> first second\n\r" +         //
                "plain" + stamp);
}

// What a thread's own objects log as the thread ends, as the log's close
// does at exit, carries its stamp: the thread's cached stamp may already be
// gone by then (it is made after such an object, so it goes before it).
TEST_F(LogTest, AnEntryMadeAsItsThreadEndsHasItsStamp) {
  OpenLog(1);
  struct LogsAtItsEnd {
    ~LogsAtItsEnd() { LogWithValue("Thread ends: %d", 2); }
  };
  std::thread([] {
    thread_local LogsAtItsEnd last;
    (void)&last;
    LogWithValue("Thread runs: %d", 1);
  }).join();
  CloseLog();
  const std::string stamp = kLogTestStamp;
  EXPECT_EQ(ReadWholeFile(LogPath("OLMServe.LOG")), stamp + "1 Thread runs: %d\n\r" + stamp + "2 Thread ends: %d\n\r");
}

TEST_F(LogTest, RoutineEntriesAreWrittenLaterAndInOrder) {
  OpenLog(1);
  const std::string path = LogPath("OLMServe.LOG");
  const std::string stamp = kLogTestStamp;
  LogRoutineUnsigned("Request from PID: %u", 7);
  LogRoutine("Request ID: %d", 21);
  // Written a moment later by the log's thread, with nothing else said.
  const std::string routine = stamp + "7 Request from PID: %u\n\r" + stamp + "21 Request ID: %d\n\r";
  olm::testing::PollUntil([&] { return ReadWholeFile(path) == routine; });
  EXPECT_EQ(ReadWholeFile(path), routine);

  // Any other entry goes out at once, after the routine ones made before
  // it; routine entries left at the close are written by the close.
  LogRoutine("Request ID: %d", 22);
  LogWithValue("Buffer/Code forward error: %d", 343);
  EXPECT_EQ(ReadWholeFile(path),
            routine + stamp + "22 Request ID: %d\n\r" + stamp + "343 Buffer/Code forward error: %d\n\r");
  LogRoutine("Request ID: %d", 23);
  CloseLog();
  EXPECT_EQ(ReadWholeFile(path), routine + stamp + "22 Request ID: %d\n\r" + stamp +
                                     "343 Buffer/Code forward error: %d\n\r" + stamp + "23 Request ID: %d\n\r");
  // With the log closed there is nothing to gather.
  LogRoutine("Request ID: %d", 24);
  EXPECT_EQ(FlushRoutineLog(), 0);
}

TEST_F(LogTest, FileIsPrivateAndReplacedOrAppended) {
  OpenLog(2);
  LogMessage("one");
  CloseLog();
  const std::string path = LogPath("OLMKeep.LOG");
  const auto perms = std::filesystem::status(path).permissions();
  EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  OpenLog(2);  // replaces
  LogMessage("two");
  CloseLog();
  EXPECT_EQ(ReadWholeFile(path), std::string(kLogTestStamp) + "0 two\n\r");

  SetLogOptions(kLogAppend);
  OpenLog(2);  // appends
  LogMessage("three");
  CloseLog();
  EXPECT_EQ(ReadWholeFile(path), std::string(kLogTestStamp) + "0 two\n\r" + kLogTestStamp + "0 three\n\r");
}

TEST_F(LogTest, NoLogDirectoryMeansNoLog) {
  const std::string missing = dir_ / "absent";
  setenv("ZORVEL_LOGDIR", missing.c_str(), 1);
  EXPECT_EQ(OpenLog(1), 0);  // the failed open is not reported
  EXPECT_FALSE(IsLogOpen());
  EXPECT_EQ(LogWithValue("nothing\n", 1), 0);
  EXPECT_EQ(WriteLogText("nothing"), 0);
  EXPECT_FALSE(std::filesystem::exists(missing));  // never created
}

TEST_F(LogTest, FallbackDirectories) {
  unsetenv("ZORVEL_LOGDIR");
  const char* oldState = getenv("XDG_STATE_HOME");
  const std::string savedState = oldState ? oldState : "";
  setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
  std::filesystem::create_directories(dir_ / "state/vexmoor/olmlog");
  OpenLog(6);
  EXPECT_TRUE(IsLogOpen());
  CloseLog();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "state/vexmoor/olmlog/OLMStart.LOG"));

  unsetenv("XDG_STATE_HOME");
  const char* oldHome = getenv("HOME");
  const std::string savedHome = oldHome ? oldHome : "";
  setenv("HOME", (dir_ / "home").c_str(), 1);
  std::filesystem::create_directories(dir_ / "home/.local/state/vexmoor/olmlog");
  OpenLog(7);
  EXPECT_TRUE(IsLogOpen());
  CloseLog();
  EXPECT_TRUE(std::filesystem::exists(dir_ / "home/.local/state/vexmoor/olmlog/OLMShut.LOG"));
  setenv("HOME", savedHome.c_str(), 1);
  if (!savedState.empty()) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
}

// Runs `body` with the current directory set to `directory`.
template <typename Body>
void InDirectory(const std::string& directory, Body body) {
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(directory);
  body();
  std::filesystem::current_path(old);
}

TEST_F(LogTest, NoDirectoryOptionUsesTheCurrentDirectory) {
  std::filesystem::create_directories(dir_ / "cwd");
  InDirectory(dir_ / "cwd", [] {
    SetLogOptions(kLogNoDirectory);
    OpenLog(3);
    LogMessage("here");
    CloseLog();
  });
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cwd/OLMBuild.LOG"));
  EXPECT_FALSE(std::filesystem::exists(LogPath("OLMBuild.LOG")));
}

TEST_F(LogTest, RolesFiveAndTwelveArePidNamed) {
  OpenLog(5);
  CloseLog();
  const std::string name = "OLM" + std::to_string(sys::OwnProcessId()) + ".LOG";
  EXPECT_TRUE(std::filesystem::exists(LogPath(name))) << name;
}

TEST_F(LogTest, OptionsOpenBeforeAnyOpenLogIsPidNamedInCurrentDirectory) {
  // A fresh process, so that no earlier OpenLog has set the role.
  const std::string cwd = dir_ / "cwd";
  std::filesystem::create_directories(cwd);
  EXPECT_EXIT(
      {
        std::filesystem::current_path(cwd);
        SetLogOptions(kLogWanted);
        const bool open = IsLogOpen();
        const uint32_t options = GetLogOptions();
        LogMessage("by options");
        const std::string name = "OLM" + std::to_string(sys::OwnProcessId()) + ".LOG";
        const bool there = std::filesystem::exists(cwd + "/" + name);
        std::_Exit(open && there && options == (kLogWanted | kLogNoDirectory | kLogOpenedByOptions) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(LogTest, OptionsCloseOnlyWhatTheyOpened) {
  OpenLog(1);
  SetLogOptions(0);  // opened by OpenLog: stays open
  EXPECT_TRUE(IsLogOpen());
  CloseLog();

  std::filesystem::create_directories(dir_ / "cwd");
  InDirectory(dir_ / "cwd", [] {
    SetLogOptions(kLogWanted);
    EXPECT_TRUE(IsLogOpen());
    EXPECT_EQ(GetLogOptions(), kLogWanted | kLogNoDirectory | kLogOpenedByOptions);
    SetLogOptions(GetLogOptions() & ~kLogWanted);  // opened through the options: closed
    EXPECT_FALSE(IsLogOpen());
  });
  EXPECT_TRUE(std::filesystem::exists(dir_ / "cwd/OLMServe.LOG"));  // named after the last role
}

TEST_F(LogTest, ReopeningClosesTheOldFileFirst) {
  OpenLog(1);
  OpenLog(2);  // the first file must not stay open (and locked) behind the second
  EXPECT_TRUE(IsLogOpen());
  LogMessage("keep");
  CloseLog();
  OpenLog(1);  // opens again: the old handle no longer holds its lock
  EXPECT_TRUE(IsLogOpen());
  CloseLog();
  EXPECT_EQ(ReadWholeFile(LogPath("OLMKeep.LOG")), std::string(kLogTestStamp) + "0 keep\n\r");
}

TEST_F(LogTest, EntriesOfThreadsNeverInterleave) {
  OpenLog(1);
  constexpr int kThreads = 8;
  constexpr int kEntries = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      const std::string text = "thread " + std::string(40 + t, static_cast<char>('a' + t)) + "\n";
      for (int i = 0; i < kEntries; ++i) {
        if (i % 3 == 0) {
          LogPair("pair", text);
        } else {
          LogWithValue(text, i);  // a value of its own: no entry repeats another
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  CloseLog();
  // Every entry ends with "\n\r"; split on that and check each one whole.
  const std::string all = ReadWholeFile(LogPath("OLMServe.LOG"));
  size_t start = 0;
  int count = 0;
  while (start < all.size()) {
    const size_t end = all.find("\n\r", start);
    ASSERT_NE(end, std::string::npos);
    const std::string entry = all.substr(start, end - start);
    ASSERT_EQ(entry.compare(0, 25, kLogTestStamp), 0) << entry;
    const std::string rest = entry.substr(25);
    bool whole = false;
    for (int t = 0; t < kThreads && !whole; ++t) {
      const std::string text = "thread " + std::string(40 + t, static_cast<char>('a' + t)) + "\n";
      whole = rest == "--> pair " + text || (rest.find(' ') != std::string::npos && rest.substr(rest.find(' ') + 1) == text);
    }
    ASSERT_TRUE(whole) << rest;
    ++count;
    start = end + 2;
  }
  EXPECT_EQ(count, kThreads * kEntries);
}

// A failure met again and again in a loop leaves one entry and a count,
// and is written again after a quiet minute; other entries between the
// repeats are written as they come.
TEST_F(LogTest, RepeatedFailuresAreWrittenOnceWithTheirCount) {
  OpenLog(1);
  const std::string stamp = kLogTestStamp;
  for (int i = 0; i < 10000; ++i) {
    LogWithValue("Queue write error: %d", 121);
    if (i % 1000 == 0) LogWithUnsigned("Timer waits until: %ld", static_cast<uint32_t>(i));
  }
  LogWithValue("Queue write error: %d", 343);  // another value is another entry
  std::string expected;
  for (uint64_t i = 0; i < kLogRepeatBurst; ++i) {
    expected += stamp + "121 Queue write error: %d\n\r";
    if (i == 0) expected += stamp + "0 Timer waits until: %ld\n\r";
  }
  for (int i = 1000; i < 10000; i += 1000) expected += stamp + std::to_string(i) + " Timer waits until: %ld\n\r";
  expected += stamp + "343 Queue write error: %d\n\r";
  EXPECT_EQ(ReadWholeFile(LogPath("OLMServe.LOG")), expected);

  // A minute later the count comes first, then the entry once more.
  sys::SetFixedNow(LogTestNow() + kLogRepeatQuietSeconds);
  const std::string later = FormatLogTimestamp(static_cast<uint32_t>(LogTestNow() + kLogRepeatQuietSeconds)) + " ";
  LogWithValue("Queue write error: %d", 121);
  expected += later + std::to_string(10000 - kLogRepeatBurst) + " times more: 121 Queue write error: %d\n\r" +
              later + "121 Queue write error: %d\n\r";
  EXPECT_EQ(ReadWholeFile(LogPath("OLMServe.LOG")), expected);
  CloseLog();
}

// A dump's entries repeat one another (the same field, the same value, for
// every buffer) and are all written: they are made inside one hold of the
// critical section.
TEST_F(LogTest, EntriesOfADumpAreNeverFolded) {
  OpenLog(1);
  {
    sys::CriticalSection section;
    for (int i = 0; i < 3; ++i) LogWithValue("  status\n", 1);
  }
  CloseLog();
  EXPECT_EQ(ReadWholeFile(LogPath("OLMServe.LOG")),
            std::string(kLogTestStamp) + "1   status\n\n\r" + kLogTestStamp + "1   status\n\n\r" + kLogTestStamp +
                "1   status\n\n\r");
}

// A log never grows past its bound: the full file becomes the older one
// and a new one starts; the newest entries are always there.
TEST_F(LogTest, AFullFileStartsAnewKeepingOneOlderFile) {
  OpenLog(2);
  const std::string path = LogPath("OLMKeep.LOG");
  const std::string older = path + kLogOlderFileSuffix;
  const std::string text(200, 'x');
  const int entries = static_cast<int>(3 * kLogFileMostBytes / text.size());
  for (int i = 0; i < entries; ++i) LogWithValue(text, i);
  const uintmax_t size = std::filesystem::file_size(path);
  EXPECT_LE(size, kLogFileMostBytes);
  ASSERT_TRUE(std::filesystem::exists(older));
  EXPECT_LE(std::filesystem::file_size(older), kLogFileMostBytes);
  EXPECT_GT(std::filesystem::file_size(older), kLogFileMostBytes - 1024);
  // Every entry whole: the new file begins with an entry, the last is there.
  const std::string last = ReadWholeFile(path);
  EXPECT_EQ(last.compare(0, 25, kLogTestStamp), 0);
  EXPECT_NE(last.find(std::to_string(entries - 1) + " " + text + "\n\r"), std::string::npos);
  EXPECT_EQ(ReadWholeFile(older).compare(0, 25, kLogTestStamp), 0);
  CloseLog();

  // Appending to a full file counts what it holds already.
  SetLogOptions(kLogAppend);
  OpenLog(2);
  for (int i = 0; i < 100; ++i) LogWithValue(text, i);
  CloseLog();
  EXPECT_LE(std::filesystem::file_size(path), kLogFileMostBytes);
}

}  // namespace
}  // namespace olm
