// The table of views: registration and removal rules, growth before any
// view is dropped, marking by the views' periods, and the monitor list the
// service is sent.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "foundation/diagnostic_log.h"
#include "notedb/monitor_list.h"
#include "notedb/monitor_table.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/tests/scratch_directory.h"

namespace notedb::testing {
namespace {

// Calls the monitor table directly, without a keeper or a service, and checks which entries are
// kept, where they stand and what is logged. The table is shared by the whole process, so the
// fixture resets it around each test and sends the log to a scratch directory. Tests add views
// with Add, read them back in table order with Views, and follow marks through changeMark. The
// last tests cover the list made from the table: its byte layout and what is left out when it is
// full.
olm::NoteRecord Period(uint32_t from, uint32_t to) {
  olm::NoteRecord t;
  t.startTime = from;
  t.endTime = to;
  return t;
}

class MonitorTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Set before the log is opened, so that the log file is created in the scratch directory,
    // where Log looks for it.
    setenv("ZORVEL_LOGDIR", logs_.path().c_str(), 1);
    olm::OpenLog(2);
    ResetMonitorTableForTesting();
    AllocateMonitorTable();
  }
  void TearDown() override {
    olm::CloseLog();
    unsetenv("ZORVEL_LOGDIR");
    ResetMonitorTableForTesting();
  }

  // Registers with role 5 and returns the entry's index, or -1 if none was reported. The default
  // period only matters to tests that mark views.
  int Add(uint32_t pid, uint32_t viewId, const olm::NoteRecord& templ = Period(100, 200)) {
    int index = -1;
    AddMonitorEntry(pid, 5, 0, viewId, 0, templ, &index);
    return index;
  }

  // Skips free entries but keeps table order, so a comparison also checks which slot a view took.
  std::vector<std::pair<uint32_t, uint32_t>> Views() const {
    std::vector<std::pair<uint32_t, uint32_t>> views;
    for (int i = 0; i < MonitorTableSize(); ++i) {
      if (IsUsedEntry(MonitorAt(i))) views.emplace_back(MonitorAt(i).viewerPid, MonitorAt(i).viewId);
    }
    return views;
  }

  std::string Log() const {
    std::ifstream in(logs_ / "OLMKeep.LOG");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  sys::testing::ScratchDirectory logs_;
};

using ViewList = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(MonitorTableTest, StartsWithTwentyFreeEntries) {
  EXPECT_EQ(MonitorTableSize(), 20);
  EXPECT_EQ(CountActiveMonitors(), 0);
}

TEST_F(MonitorTableTest, AViewRegisteredAgainReplacesItsEntry) {
  Add(10, 3);
  Add(10, 4);
  // Frees entry 0 and takes it again as the first free one, so view 3 still stands before view 4.
  Add(10, 3);
  EXPECT_EQ(Views(), (ViewList{{10, 3}, {10, 4}})) << "in the first free entry";
  EXPECT_EQ(CountActiveMonitors(), 2);
}

TEST_F(MonitorTableTest, ViewZeroReplacesEveryViewOfTheProcess) {
  Add(10, 3);
  Add(11, 3);
  Add(10, 4);
  // Clears entries 0 and 2 and settles in entry 0; process 11 keeps entry 1.
  Add(10, 0);
  EXPECT_EQ(Views(), (ViewList{{10, 0}, {11, 3}}));
}

TEST_F(MonitorTableTest, RemovalByPidZeroRemovesTheViewOfEveryProcess) {
  Add(10, 3);
  Add(11, 3);
  Add(11, 4);
  // Process 0 stands for every process, while view id 0 in the second removal stands for every
  // view of one process. Role 9 does not match the registered 5 and does not hinder either.
  RemoveMonitorEntries(0, 9, 0, 3, 0);
  EXPECT_EQ(Views(), (ViewList{{11, 4}}));
  RemoveMonitorEntries(11, 9, 0, 0, 0);
  EXPECT_EQ(CountActiveMonitors(), 0);
}

TEST_F(MonitorTableTest, ConnectionEntriesAreLeftAloneByViewRemovalAndMarks) {
  int index = -1;
  // Its period takes in every time, so only its kind can keep the mark below at 0.
  AddMonitorEntry(10, 5, 0, 7, kMonitorConnection, Period(0, 0xFFFFFFFF), &index);
  Add(10, 0);
  RemoveMonitorEntries(10, 5, 0, 0, 0);
  EXPECT_EQ(CountActiveMonitors(), 1);
  MarkMonitorsForNote(nullptr, true);
  EXPECT_EQ(MonitorAt(index).changeMark, 0u);
  RemoveMonitorEntries(0, 0, 0, kAnyViewId, kMonitorConnection);
  EXPECT_EQ(CountActiveMonitors(), 0);
}

TEST_F(MonitorTableTest, AFullTableGrowsBeforeAnyViewIsDropped) {
  // Distinct processes, so nothing is replaced: 20 entries fill the table and the 21st makes it
  // grow to 40.
  for (uint32_t pid = 1; pid <= 21; ++pid) Add(pid, 0);
  EXPECT_EQ(MonitorTableSize(), 40);
  EXPECT_EQ(CountActiveMonitors(), 21) << "the first view is still there";
  EXPECT_EQ(Views().front(), (std::pair<uint32_t, uint32_t>{1, 0}));
  // The log has the value in front and the text with its %d as written, so the search includes
  // both.
  EXPECT_NE(Log().find("40 Monitor list extended to %d."), std::string::npos);
}

TEST_F(MonitorTableTest, OnlyATableThatCannotGrowDropsItsFirstEntryAndSaysSo) {
  for (uint32_t pid = 1; pid <= kMaxMonitorTableSize; ++pid) Add(pid, 0);
  EXPECT_EQ(MonitorTableSize(), kMaxMonitorTableSize);
  EXPECT_EQ(Log().find("Monitor list full"), std::string::npos);
  const int index = Add(5000, 0);
  // The entries behind the dropped one move up, which leaves the last index for the new view and
  // process 2 at the front.
  EXPECT_EQ(index, kMaxMonitorTableSize - 1);
  EXPECT_EQ(CountActiveMonitors(), kMaxMonitorTableSize);
  EXPECT_EQ(Views().front(), (std::pair<uint32_t, uint32_t>{2, 0}));
  EXPECT_EQ(Views().back(), (std::pair<uint32_t, uint32_t>{5000, 0}));
  EXPECT_NE(Log().find("1 Monitor list full; dropping the view of process: %d"), std::string::npos);
}

TEST_F(MonitorTableTest, ANoteMarksTheViewsWhosePeriodsTakeItIn) {
  const int week = Add(10, 1, Period(Day(1998, 3, 1), Day(1998, 3, 8)));
  // The June week holds no note of this test, so marks on this view come from its second period.
  olm::NoteRecord withFloating = Period(Day(1998, 6, 1), Day(1998, 6, 8));
  withFloating.spareA = 0;
  withFloating.spareB = 86400;
  withFloating.instance = 9;  // uncompleted only
  const int floating = Add(11, 1, withFloating);
  const int elsewhere = Add(12, 1, Period(Day(1998, 9, 1), Day(1998, 9, 8)));

  olm::NoteRecord note = MakeNote(1, Day(1998, 3, 2, 9), Day(1998, 3, 2, 10));
  MarkMonitorsForNote(&note, false);
  EXPECT_EQ(MonitorAt(week).changeMark, 1u);
  EXPECT_EQ(MonitorAt(floating).changeMark, 0u);
  EXPECT_EQ(MonitorAt(elsewhere).changeMark, 0u);

  olm::NoteRecord open = MakeNote(2, 3600, 7200, olm::kNoteToDo, olm::kStatusStartPending);
  MarkMonitorsForNote(&open, false);
  EXPECT_EQ(MonitorAt(floating).changeMark, 1u) << "its second period";
  olm::NoteRecord done = MakeNote(3, 3600, 7200, olm::kNoteToDo, olm::kStatusClosed);
  MarkMonitorsForNote(&done, false);
  EXPECT_EQ(MonitorAt(floating).changeMark, 1u) << "that period's status filter";

  // Without a note every view is marked, whatever its period: `week` goes from 1 to 2 and
  // `elsewhere` from 0 to 1.
  MarkMonitorsForNote(nullptr, false);
  EXPECT_EQ(MonitorAt(week).changeMark, 2u);
  EXPECT_EQ(MonitorAt(elsewhere).changeMark, 1u);
}

TEST(MonitorListTest, SizesAndLayout) {
  EXPECT_EQ(MonitorListSize(0, 1), 4u);
  // 4 bytes of head and 8 for each entry: 4 + 3 * 8 = 28.
  EXPECT_EQ(MonitorListSize(3, 0), 28u);
  EXPECT_EQ(MonitorListSize(3, 2), 0u);
  uint8_t list[kMonitorListBytes];
  // Filled with a value other than zero, so that a byte the encoder fails to write shows up at the
  // end of the list.
  std::memset(list, 0xAB, sizeof list);
  EncodeMonitorList({{77, 5}, {78, 12}}, list);
  EXPECT_EQ(list[0], 0);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(sys::LoadU16(list + 2), 2);
  EXPECT_EQ(sys::LoadU16(list + 4), 77);
  EXPECT_EQ(sys::LoadU16(list + 6), 5);
  EXPECT_EQ(sys::LoadU32(list + 8), 0u);
  // The first entry fills bytes 4 to 11: process, role and four zero bytes. The second begins at
  // 12.
  EXPECT_EQ(sys::LoadU16(list + 12), 78);
  EXPECT_EQ(list[kMonitorListBytes - 1], 0) << "no stale bytes";
}

TEST_F(MonitorTableTest, AListOfMoreViewsThanFitNamesEachProcessOnceAndNeverOverflows) {
  for (uint32_t pid = 1; pid <= 30; ++pid) {
    Add(pid, 1);
    Add(pid, 2);
  }
  std::vector<MonitorListEntry> entries = CollectMonitorListEntries();
  EXPECT_EQ(entries.size(), 30u) << "60 views of 30 processes do not fit; the processes do";
  // Now there are 70 processes; with 11 left out, the list holds 59. That is also why the 60 views
  // above did not fit.
  for (uint32_t pid = 31; pid <= 70; ++pid) Add(pid, 1);
  entries = CollectMonitorListEntries();
  EXPECT_EQ(entries.size(), static_cast<size_t>(kMonitorListCapacity));
  EXPECT_NE(Log().find("11 Monitor list too long; processes left out: %d"), std::string::npos);
}

}  // namespace
}  // namespace notedb::testing
