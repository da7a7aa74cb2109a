// The note list's line cutting, time and date split and column rules as
// tables (rows made in memory; no container needed).
#include "client/views/note_list.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/note_record.h"

namespace olm {
namespace {

// Stands in for the icon loader and returns the id itself as the handle, so the tests can compare
// icon cells with plain id numbers.
HPOINTER FakePointer(ULONG id) { return static_cast<HPOINTER>(id); }

// Cuts one line on construction and keeps both results, the filled row and the findings the column
// rules use. The row starts zeroed, so a cell the cutter leaves alone reads as 0. The line may be
// a temporary, since the tests read the row after it is gone.
struct Cut {
  NoteListRecord row{};
  NoteListFindings found;
  explicit Cut(const char* line, uint16_t displayFlags = 0, uint8_t type = 2) {
    row.type = type;
    CutNoteListLine(&row, line, displayFlags, FakePointer, &found);
  }
};

// The function returns the position in the field where the date starts, or null when there is
// none. Fields made of arrows or dashes count as having no date, and "14:00 3/4/26" shows that a
// date may begin with a digit directly after the time.
TEST(SkipListTimePrefix, SplitsTimeFromDate) {
  struct Case {
    const char* field;
    const char* date;  // null: no date part
  } cases[] = {
      {"10:30 AM Mon 3/4", "Mon 3/4"},
      {"Mon 3/4", "Mon 3/4"},
      {"10:30 AM", nullptr},
      {"->->", nullptr},
      {"----", nullptr},
      {" 9:05 Tue 3/5/26", "Tue 3/5/26"},
      {"14:00 3/4/26", "3/4/26"},
      {"", nullptr},
      {"  ", nullptr},
  };
  for (const Case& c : cases) {
    const char* date = SkipListTimePrefix(c.field);
    if (!c.date) {
      EXPECT_EQ(date, nullptr) << c.field;
    } else {
      // Must stop the test on null, because the string comparison below expects a real pointer to
      // the date.
      ASSERT_NE(date, nullptr) << c.field;
      EXPECT_STREQ(date, c.date) << c.field;
    }
  }
}

// Tabs separate the marks, start, end, type, description and address. The blank after each hex
// escape also ends it, since an escape takes in all hex digits that follow.
TEST(CutNoteListLine, FieldsGoToTheirCells) {
  Cut c("~* \xFB \x14 \t10:30 AM Mon 3/4\t11:30 AM Mon 3/4\tAppointment:\tDentist: Dr Who\t12 Main St");
  EXPECT_EQ(c.row.overlapIcon, 1908u);
  EXPECT_EQ(c.row.statusIcon, 1903u);
  EXPECT_EQ(c.row.memoIcon, 1904u);
  EXPECT_EQ(c.row.repeatIcon, 0u);
  EXPECT_STREQ(c.row.startTime, "10:30 AM");
  EXPECT_STREQ(c.row.startDate, "Mon 3/4");
  EXPECT_STREQ(c.row.date, "Mon 3/4");
  EXPECT_STREQ(c.row.endTime, "11:30 AM");
  EXPECT_STREQ(c.row.endDate, "Mon 3/4");
  EXPECT_STREQ(c.row.typeText, "Appointment:");
  EXPECT_STREQ(c.row.description, "Dentist: Dr Who");
  EXPECT_STREQ(c.row.address, "12 Main St");
  EXPECT_TRUE(c.found.overlap);
  EXPECT_TRUE(c.found.memo);
  EXPECT_TRUE(c.found.address);
  // The times differ here, 10:30 against 11:30, but the dates are equal, so the finding goes by
  // the date part alone.
  EXPECT_FALSE(c.found.datesDiffer);
  // The joined text replaces each tab by a blank and drops the leading tilde. The two blanks
  // before 10:30 are the one that ends the marks and the one that replaces the tab.
  EXPECT_STREQ(GetListRecordText(&c.row.core), "* \xFB \x14  10:30 AM Mon 3/4 11:30 AM Mon 3/4 Appointment: Dentist: Dr Who 12 Main St");
}

TEST(CutNoteListLine, ALineWithoutTabsIsAllDescription) {
  Cut c("Just a line");
  EXPECT_STREQ(c.row.description, "Just a line");
  EXPECT_STREQ(c.row.marks, "");
  EXPECT_EQ(c.row.statusIcon, 0u);
  EXPECT_EQ(c.row.anyIcon, 1000u);
}

// Count and priority are taken out of the marks field by their brackets, "[3 times]" and "(2)".
// The four tabs in a row leave start, end and type empty, so the text still lands in the
// description.
TEST(CutNoteListLine, TheLastMarkOfAColumnWinsAndCountAndPriorityAreCut) {
  Cut c("\xFB ! [3 times] (2)\t\t\t\tFix the roof");
  EXPECT_EQ(c.row.statusIcon, 1902u);  // "!" after 0xFB in table order
  EXPECT_STREQ(c.row.count, "[3 times]");
  EXPECT_STREQ(c.row.priority, "(2)");
  EXPECT_TRUE(c.found.count);
  EXPECT_TRUE(c.found.priority);
  Cut held("Z \xFE \t9:00 Tue 3/5\t\tMeeting:\tBoard");
  EXPECT_EQ(held.row.statusIcon, 1909u);
  EXPECT_EQ(held.row.repeatIcon, 1910u);
  EXPECT_TRUE(held.found.repeat);
}

// Both times are 9:00 and just the dates differ, which is enough to set datesDiffer. Flag 0x0010
// turns the type cell into an icon: "Meeting:" is left out of typeText, and type 3 gives icon
// 1943.
TEST(CutNoteListLine, DifferingDatesAndMiniIcons) {
  Cut c("\t9:00 Tue 3/5\t9:00 Wed 3/6\tMeeting:\tRetreat", 0x0010, 3);
  EXPECT_TRUE(c.found.datesDiffer);
  EXPECT_STREQ(c.row.typeText, "");
  EXPECT_EQ(c.row.typeIcon, 1943u);
}

// With flag 0x0020 the address joins the description on a new line and its own cell stays empty.
// The first address line is not indented, while the one after it gets four blanks.
TEST(CutNoteListLine, AddressLinesIndentInTheMultiLineFormAndNeverOverrunTheRow) {
  Cut c("\t\t\tPhone Book:\tAnn\t1 Road\nTown", 0x0020);
  EXPECT_STREQ(c.row.description, "Ann\n1 Road\n    Town");
  EXPECT_STREQ(c.row.address, "");
  std::string line = "\t\t\tNote:\tx\t";
  // Each newline in the address grows by four blanks, so these 200 characters would need about
  // 1000 bytes. The input is short and the overflow arises during the indenting, where the cutter
  // has to check the room left.
  for (int i = 0; i < 200; ++i) line += "\n";
  Cut big(line.c_str(), 0x0020);
  EXPECT_LT(strlen(big.row.text), kNoteListTextSize);
  EXPECT_LE(big.row.textLength, kNoteListTextSize - 1);
  Cut longLine(std::string(1000, 'a').c_str());
  // An overlong line is cut to fill the row's buffer except for the last byte, which holds the
  // terminating zero.
  EXPECT_EQ(strlen(longLine.row.text), kNoteListTextSize - 1);
}

TEST(GetListRecordText, DropsTheOverlapTildeAndLeadingBlanks) {
  Cut overlap("~* \t9:00\t\tNote:\tA");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means the
  // text begins with "* ".
  EXPECT_EQ(std::string(GetListRecordText(&overlap.row.core)).rfind("* ", 0), 0u);
  Cut plain("  \t9:00\t\tNote:\tA");
  EXPECT_EQ(std::string(GetListRecordText(&plain.row.core)).rfind("9:00", 0), 0u);
  // A null record is accepted by all three getters and gives an empty text, id 0 and type 1.
  EXPECT_STREQ(GetListRecordText(nullptr), "");
  EXPECT_EQ(GetListRecordNoteId(nullptr), 0u);
  EXPECT_EQ(GetListRecordNoteType(nullptr), 1);
}

// The arguments are the column, the findings, the list's kind, its start time, the display flags
// and whether types show as icons. A column may depend on several of these at once, so the checks
// change one argument at a time where they can.
TEST(NoteListColumns, RulesByKindAndFindings) {
  NoteListFindings none, dates, priority, address;
  dates.startDate = true;
  dates.endDate = true;
  dates.datesDiffer = true;
  priority.priority = true;
  address.address = true;
  const uint32_t day = 1773500000;
  // Schedules: one date column, start time, type text; status shown.
  EXPECT_FALSE(NoteListColumnShown(9, none, 2, day, 0, false));
  // Has a start date and no end date: column 9 appears, but column 11 stays hidden until the dates
  // differ.
  NoteListFindings oneDate;
  oneDate.startDate = true;
  EXPECT_TRUE(NoteListColumnShown(9, oneDate, 2, day, 0, false));
  EXPECT_FALSE(NoteListColumnShown(11, oneDate, 2, day, 0, false));
  EXPECT_TRUE(NoteListColumnShown(11, dates, 2, day, 0, false));
  EXPECT_FALSE(NoteListColumnShown(13, dates, 2, day, 0, false));  // end times not included
  EXPECT_TRUE(NoteListColumnShown(13, dates, 2, day, 0x0200, false));
  EXPECT_TRUE(NoteListColumnShown(15, none, 2, day, 0, false));
  // The last argument swaps the two type columns: true shows 21 and hides 15, false shows 15.
  EXPECT_TRUE(NoteListColumnShown(21, none, 2, day, 0, true));
  EXPECT_FALSE(NoteListColumnShown(15, none, 2, day, 0, true));
  // Priority only in the to-do list, and any priority hides the type.
  EXPECT_TRUE(NoteListColumnShown(8, priority, 3, 0, 0, false));
  EXPECT_FALSE(NoteListColumnShown(8, priority, 2, day, 0, false));
  // Column 15 gives way to a priority finding even in kind 2, where the priority column itself is
  // not shown.
  EXPECT_FALSE(NoteListColumnShown(15, priority, 2, day, 0, false));
  // The phone book: no status or start; the address when there is one.
  EXPECT_FALSE(NoteListColumnShown(3, none, 9, kPhoneBookStartTime, 0, false));
  EXPECT_FALSE(NoteListColumnShown(10, none, 9, kPhoneBookStartTime, 0, false));
  EXPECT_TRUE(NoteListColumnShown(20, address, 9, kPhoneBookStartTime, 0, false));
  EXPECT_TRUE(NoteListColumnShown(20, address, 4, kPhoneBookStartTime, 0, false));
  EXPECT_FALSE(NoteListColumnShown(20, address, 2, day, 0, false));
  EXPECT_FALSE(NoteListColumnShown(3, none, 4, kPhoneBookStartTime, 0, false));
  // Floating notes have no start or end times.
  EXPECT_FALSE(NoteListColumnShown(10, none, 10, 0, 0x0200, false));
  EXPECT_FALSE(NoteListColumnShown(12, none, 10, 0, 0x0200, false));
  EXPECT_TRUE(NoteListColumnShown(18, none, 10, 0, 0, false));
  EXPECT_FALSE(NoteListColumnShown(4, none, 2, day, 0, false));
  EXPECT_FALSE(NoteListColumnShown(7, none, 2, day, 0, false));
}

}  // namespace
}  // namespace olm
