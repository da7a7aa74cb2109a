/*
 * Checks the context record at three levels: its fixed byte layout, its upgrade from older
 * versions, and its passage through OLMSERVE.INI in the current directory. The layout tests work
 * on plain buffers, while the file tests share one process-wide record, reached through
 * ProcessContext(), and one log. Each file test starts from a blank record in its own directory,
 * calls the read or write, then compares the record and the exact log text. Records are compared
 * by their encoded bytes, so the encoder has to be right before the file tests mean anything.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "foundation/context_file.h"
#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/tests/log_fixture.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

using testing::kLogTestStamp;
using testing::ReadWholeFile;

TEST(ContextRecord, DefaultsAtTheirOffsets) {
  uint8_t b[kContextRecordSize];
  // A filler other than zero shows up any byte the encoder fails to write; on a zeroed buffer a
  // skipped field with a default of 0 would pass.
  std::memset(b, 0xEE, sizeof b);
  EncodeContextRecord(MakeDefaultContextRecord(), b);
  const struct {
    size_t offset;
    int width;
    uint32_t value;
  } words[] = {
      {0, 2, 219},     {2, 2, 0},      {4, 2, 0x011A}, {6, 2, 0x6015},  {8, 2, 0x6015},    {10, 2, 0x6075},
      {12, 2, 4},      {14, 2, 5},     {16, 4, 28800}, {20, 4, 61200},  {234, 2, 0x6201},  {236, 2, 2},
      {260, 2, 60},    {262, 2, 80},   {264, 2, 4},    {288, 2, 1},     {290, 2, 300},     {376, 4, 86400},
      {380, 4, 5184000}, {384, 4, 0},  {388, 4, 0},    {392, 4, 0},     {396, 2, 1},       {398, 2, 90},
      {400, 4, 0},     {404, 4, 0},    {460, 2, 3},    {462, 2, 0},     {464, 2, 0x0410},  {466, 2, 0},
      {468, 4, 0},     {472, 4, 0},    {476, 4, 0},
  };
  for (const auto& w : words) {
    EXPECT_EQ(w.width == 2 ? sys::LoadU16(b + w.offset) : sys::LoadU32(b + w.offset), w.value) << "offset " << w.offset;
  }
  const struct {
    size_t offset;
    size_t size;
    const char* text;
  } texts[] = {
      {24, 42, "T1500<FGGPGABPPFGGPGBA"},
      {66, 42, "T3000EEEPPEEEPPEEEPPPPPPEEEPPEEEPPEEE"},
      {108, 42, "T1500<<<FGGPGABPPFGGPGBA"},
      {150, 42, "T1800<CAB"},
      {192, 42, "T1800<A.A."},
      {238, 22, ""},
      {266, 22, ""},
      {292, 42, ""},
      {334, 42, ""},
      {408, 22, ""},
      {430, 8, ""},
      {438, 22, ""},
  };
  for (const auto& t : texts) {
    EXPECT_EQ(FieldText(reinterpret_cast<const char*>(b + t.offset), t.size), t.text) << t.offset;
    // The whole rest of a text field must be zero, not just one terminator. The text at 24 has 22
    // characters, so bytes 46 to 65 are checked.
    for (size_t i = std::strlen(t.text); i < t.size; ++i) ASSERT_EQ(b[t.offset + i], 0) << t.offset + i;
  }
}

TEST(ContextRecord, EveryFieldRoundTrips) {
  uint8_t b[kContextRecordSize];
  // Neighbouring bytes differ, so a shifted or shortened field changes the result. Byte 219 comes
  // out as 0 (219 * 7 + 3 = 1536), inside the text field at 192, so text must be carried over in
  // full width and not only up to its first zero.
  for (size_t i = 0; i < sizeof b; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  const ContextRecord c = DecodeContextRecord(b);
  uint8_t again[kContextRecordSize];
  EncodeContextRecord(c, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
  // The round trip alone would still pass if two fields of equal width were swapped in both
  // directions; these lines tie names to offsets.
  EXPECT_EQ(c.holdUntil, sys::LoadU32(b + 400));
  EXPECT_EQ(c.dateFormat, sys::LoadU16(b + 8));
  EXPECT_EQ(c.memoEditorChoice, sys::LoadU16(b + 460));
  EXPECT_EQ(c.displayFlags, sys::LoadU16(b + 464));
  EXPECT_EQ(c.lastPurgeCutoff, sys::LoadU32(b + 392));
}

// The upgrade works in place and depends on the starting version: 104 loses the most, 105 keeps
// its service level, and 218 gets only the new version number and bit 0x0002 of flags2.
TEST(ContextRecord, Upgrades) {
  ContextRecord old = MakeDefaultContextRecord();
  old.version = 104;
  old.serviceLevel = 222;
  old.chimeRepeatMinutes = 17;
  old.flags2 = 0x0001;
  SetFieldText(old.memoEditorProgram, "myedit");
  old.memoEditorChoice = 9;
  EXPECT_EQ(UpgradeContextRecord(&old), 0);
  EXPECT_EQ(old.version, 219);
  EXPECT_EQ(old.serviceLevel, 0);
  EXPECT_EQ(old.chimeRepeatMinutes, 5);
  // This is 0x6201, the word the defaults hold at offset 234, with bit 0x0002 added.
  EXPECT_EQ(old.flags2, 0x6203);
  EXPECT_EQ(old.memoEditorProgram[0], 0);
  EXPECT_EQ(old.memoEditorChoice, 3);

  ContextRecord recent = MakeDefaultContextRecord();
  recent.version = 218;
  recent.flags2 = 0x0400;
  recent.serviceLevel = 7;
  recent.chimeRepeatMinutes = 17;
  recent.memoEditorChoice = 9;
  // Copied before the upgrade, which overwrites its argument. The odd values 7, 17 and 9 differ
  // from the defaults, so a field that was wrongly reset would show.
  ContextRecord expected = recent;
  expected.version = 219;
  expected.flags2 = 0x0402;
  UpgradeContextRecord(&recent);
  uint8_t a[kContextRecordSize];
  uint8_t e[kContextRecordSize];
  EncodeContextRecord(recent, a);
  EncodeContextRecord(expected, e);
  EXPECT_EQ(std::memcmp(a, e, sizeof a), 0);  // nothing else changed

  ContextRecord v105 = MakeDefaultContextRecord();
  v105.version = 105;
  v105.serviceLevel = 7;
  v105.flags2 = 0x0001;
  v105.chimeRepeatMinutes = 17;
  UpgradeContextRecord(&v105);
  EXPECT_EQ(v105.serviceLevel, 7);   // kept from 105 on
  EXPECT_EQ(v105.flags2, 0x0003);    // kept from 105 on, menu style added
  EXPECT_EQ(v105.chimeRepeatMinutes, 5);  // reset below 106
}

// Each test runs in its own database directory with its own log.
class ContextFileTest : public testing::LogTest {
 protected:
  // The read and write calls take no path, so the current directory decides which OLMSERVE.INI
  // they use. The record outlives a test, and blanking it keeps one test's result from passing as
  // the next one's.
  void SetUp() override {
    LogTest::SetUp();
    std::filesystem::create_directories(dir_ / "db");
    oldDirectory_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "db");
    OpenLog(2);
    ProcessContext() = ContextRecord();  // neither defaults nor a file yet
  }
  void TearDown() override {
    CloseLog();
    std::filesystem::current_path(oldDirectory_);
    LogTest::TearDown();
  }
  // Closes the log before reading it, so later entries are lost unless the test calls OpenLog
  // again. TearDown then closes a log that is already closed.
  std::string Log() {
    CloseLog();
    return ReadWholeFile(LogPath("OLMKeep.LOG"));
  }
  void WriteFile(const uint8_t* bytes, size_t size) {
    std::ofstream out(dir_ / "db/OLMSERVE.INI", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  }
  void WriteRecord(const ContextRecord& c) {
    uint8_t b[kContextRecordSize];
    EncodeContextRecord(c, b);
    WriteFile(b, sizeof b);
  }
  // Compares what would reach the file; comparing the structures directly could trip over padding
  // bytes.
  static bool SameRecord(const ContextRecord& a, const ContextRecord& b) {
    uint8_t x[kContextRecordSize];
    uint8_t y[kContextRecordSize];
    EncodeContextRecord(a, x);
    EncodeContextRecord(b, y);
    return std::memcmp(x, y, sizeof x) == 0;
  }

  std::filesystem::path oldDirectory_;
};

TEST_F(ContextFileTest, MissingFileGivesDefaults) {
  EXPECT_EQ(ReadContextFile(), 0);
  EXPECT_TRUE(SameRecord(ProcessContext(), MakeDefaultContextRecord()));
  // The number in front is the error, here 2 for the missing file; the %d stays in the text as
  // written. The read still returns 0, because falling back to the defaults counts as success.
  EXPECT_EQ(Log(), std::string(kLogTestStamp) + "2 Context open error: %d; Using default Context.\n\r");
}

TEST_F(ContextFileTest, ShortFileGivesDefaults) {
  // Shorter than a record, whose last checked word ends at byte 480. The part that was read must
  // not leak into the result, and the logged value is 0, not an error number as for a missing
  // file.
  uint8_t b[300] = {};
  WriteFile(b, sizeof b);
  EXPECT_EQ(ReadContextFile(), 0);
  EXPECT_TRUE(SameRecord(ProcessContext(), MakeDefaultContextRecord()));
  EXPECT_EQ(Log(), std::string(kLogTestStamp) + "0 Context read error: %d; Using default Context.\n\r");
}

// Versions up to 299 are accepted and 300 is the first refused. A version above 219 is kept as it
// is, not lowered to 219, and -5 shows that the number is treated as signed.
TEST_F(ContextFileTest, VersionRange) {
  const struct {
    int16_t version;
    bool kept;  // else the defaults
    const char* log;
  } cases[] = {
      {250, true, ""},
      {299, true, ""},
      {219, true, ""},
      {300, false, "300 Context version error: %d; Substituting default context.\n\r"},
      {86, false, "86 Context version error: %d; Substituting default context.\n\r"},
      {-5, false, "-5 Context version error: %d; Substituting default context.\n\r"},
  };
  for (const auto& c : cases) {
    ContextRecord record = MakeDefaultContextRecord();
    record.version = c.version;
    // Without this the record of version 219 would equal the defaults, and the comparison below
    // could not tell kept from replaced.
    record.holdUntil = 1000000000;  // a time, as a snooze leaves it
    WriteRecord(record);
    OpenLog(2);  // a fresh log for each case
    EXPECT_EQ(ReadContextFile(), 0);
    EXPECT_TRUE(SameRecord(ProcessContext(), c.kept ? record : MakeDefaultContextRecord())) << c.version;
    EXPECT_EQ(Log(), *c.log ? std::string(kLogTestStamp) + c.log : "") << c.version;
  }
}

TEST_F(ContextFileTest, OldRecordIsUpgradedOnRead) {
  ContextRecord record = MakeDefaultContextRecord();
  record.version = 104;
  record.flags2 = 0;
  WriteRecord(record);
  // The upgrade is part of the read, so callers find a current record in ProcessContext() without
  // a call of their own.
  ReadContextFile();
  EXPECT_EQ(ProcessContext().version, 219);
  EXPECT_EQ(ProcessContext().flags2, 0x6203);
}

TEST_F(ContextFileTest, WriteThenReadGivesTheRecordBack) {
  DefaultContextRecord();
  ProcessContext().holdUntil = 900000000;
  SetFieldText(ProcessContext().dialPrefix, "9,");
  EXPECT_EQ(WriteContextFile(), 0);
  const std::string bytes = ReadWholeFile(dir_ / "db/OLMSERVE.INI");
  ASSERT_EQ(bytes.size(), kContextRecordSize);
  // Looks at the raw file as well, since a writer and reader that shared the same wrong offset
  // would still agree with each other.
  EXPECT_EQ(sys::LoadU32(reinterpret_cast<const uint8_t*>(bytes.data()) + 400), 900000000u);

  const ContextRecord written = ProcessContext();
  // Blanked so that a read that did nothing could not pass by finding the written values still in
  // memory.
  ProcessContext() = ContextRecord();
  EXPECT_EQ(ReadContextFile(), 0);
  EXPECT_TRUE(SameRecord(ProcessContext(), written));
  // Only the file itself is left: no temporary beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_ / "db")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(Log(), "");
}

TEST_F(ContextFileTest, FailedWriteIsReportedAndLeavesWhatWasThere) {
  // A directory in the file's place: the new record cannot be put there.
  std::filesystem::create_directories(dir_ / "db/OLMSERVE.INI/inside");
  DefaultContextRecord();
  // The inner directory keeps OLMSERVE.INI from being empty, so a plain remove cannot clear the
  // way for the new file. The error number itself is left open, but the log must carry the same
  // one that is returned.
  const int rc = WriteContextFile();
  EXPECT_NE(rc, 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "db/OLMSERVE.INI/inside"));
  EXPECT_EQ(Log(), std::string(kLogTestStamp) + std::to_string(rc) + " Error writing context block: %d.\n\r");
}

}  // namespace
}  // namespace olm
