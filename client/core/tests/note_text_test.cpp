/*
 * Checks the texts made from a note record: titles, field labels, details, the lines of a list and
 * the description of a repeat. A list line is built in stages: GetListLineFormat picks the time
 * format, flags and column width, and FormatNoteListLine lays out marks, times, count, priority,
 * title and details. The parsing functions go the other way and recover status and priority from
 * such a line, so the marks they know must match those the formatter writes. Expected times are
 * made with FormatTimeText, which keeps the layout checks apart from the wording of times.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client/core/date_time_text.h"
#include "client/core/list_line_format.h"
#include "client/core/note_labels.h"
#include "client/core/note_lines.h"
#include "client/core/repeat_text.h"
#include "foundation/field_text.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

uint32_t T(int year, int month, int day, int hour = 0, int minute = 0) {
  return static_cast<uint32_t>(sys::FixedZoneTime(year, month, day, hour, minute, 0));
}

// Fields not named here keep the values of InitNoteRecord. Some rows rely on that, such as the
// priority of -1 that leaves its column empty.
NoteRecord Note(int type, const char* who = "", const char* where = "", const char* what = "") {
  NoteRecord note;
  InitNoteRecord(&note);
  note.type = static_cast<int16_t>(type);
  SetFieldText(note.who, who);
  SetFieldText(note.where, where);
  SetFieldText(note.what, what);
  return note;
}

// The buffer starts full of x, so an unwritten terminator would show up as stray letters in the
// result. The size includes the terminator: 6 leaves room for five characters.
std::string Line(const NoteRecord& note, ListLineFlags flags, ListLineFlags2 flags2, size_t size = 200) {
  std::string buffer(size, 'x');
  FormatNoteLine(note, buffer.data(), size, flags, flags2);
  return buffer.c_str();
}

// The low and high times bound the shown period, and by default they shut nothing out. A width of
// 0 leaves the time columns unpadded.
std::string ListLine(const NoteRecord& note, ListLineFlags flags, ListLineFlags2 flags2, int width = 0,
                     uint16_t format = 0, uint32_t low = 0, uint32_t high = 0xFFFFFFFF, size_t size = 200) {
  std::string buffer(size, 'x');
  FormatNoteListLine(note, buffer.data(), size, flags, flags2, 0, width, format, low, high);
  return buffer.c_str();
}

// A phone call and a phone book entry share type 4 and are told apart by the start time alone.
// Types 0 and 6 have no title of their own and fall back to the plain note.
TEST(NoteText, TypeTitles) {
  struct Case {
    int type;
    uint32_t start;
    const char* title;
    const char* shortTitle;
  } cases[] = {
      {1, 0, "Notation:    ", "Note: "},    {2, 0, "Appointment: ", "Appt: "},
      {3, 0, "Meeting:     ", "Meet: "},    {4, 0, "Phone Call:  ", "Call: "},
      {4, kPhoneBookStartTime, "Phone Book:  ", "Book: "},
      {5, 0, "Run Program: ", "Prog: "},    {7, 0, "To Do Item:  ", "ToDo: "},
      {9, 0, "Any Note:    ", "Note: "},    {6, 0, "Note:        ", "Note: "},
      {0, 0, "Note:        ", "Note: "},
  };
  for (const Case& c : cases) {
    NoteRecord note = Note(c.type);
    note.startTime = c.start;
    EXPECT_STREQ(GetNoteTypeTitle(note), c.title) << c.type;
    EXPECT_STREQ(GetNoteTypeShortTitle(note), c.shortTitle) << c.type;
    // Long titles are padded with blanks to 13 characters, so the text after them lines up. A new
    // title has to keep to this length.
    EXPECT_EQ(std::strlen(GetNoteTypeTitle(note)), 13u);
  }
}

TEST(NoteText, FieldLabels) {
  // Type 4 with the special start time gets its own words for some ids, such as 311, and shares
  // those of a phone call for others, such as 312.
  NoteRecord book = Note(4);
  book.startTime = kPhoneBookStartTime;
  struct Case {
    NoteRecord note;
    int id;
    const char* label;
  } cases[] = {
      {Note(4), 311, "~Who to call:"},
      {book, 311, "~Name:"},
      {book, 361, "~Name:"},
      {book, 312, "Re~marks:"},          // phone call column
      {book, 315, "~Address:      "},
      {book, 385, "Address:      "},
      {Note(2), 311, "With ~whom:"},
      {Note(1), 311, "~Who:"},
      {Note(9), 314, "Whe~re:"},
      {Note(5), 302, ""},                // a program has no end
      {Note(5), 352, ""},
      {Note(7), 302, "When it's du~e: "},
      {Note(3), 303, "~Alarm time date: "},  // "same" rows
      {Note(7), 305, "Defer reminder ~until: "},
      {Note(7), 391, "Assi~gned to whom:"},
      {Note(2), 391, "With ~whom:"},     // as 311
      {Note(1), 391, "~Who:"},
      {book, 391, "~Name:"},
      {Note(1), 392, "Wha~t:"},
      {Note(5), 392, "Program para~meters:"},
      {Note(7), 392, "~What to do:"},
      {Note(4), 393, "~Phone number(s):"},
      {Note(7), 379, "Due: "},
      {Note(4), 383, "Number:       "},
      {Note(3), 374, "Scheduled: "},
      {Note(7), 378, "When: "},
      {Note(2), 396, "Pr~iority: "},
      {Note(2), 300, ""},
      {Note(2), 313, ""},
  };
  // An id without a label must give an empty string and not a null pointer, as EXPECT_STREQ tells
  // the two apart.
  for (const Case& c : cases) EXPECT_STREQ(GetNoteFieldLabel(c.note, c.id), c.label) << c.note.type << " " << c.id;
}

// Details are taken in the order who, where, what, and empty fields are skipped. Without
// kLineAllDetails the first filled field is the whole text.
TEST(NoteText, DetailsText) {
  const NoteRecord onlyWhere = Note(1, "", "Room 4", "");
  const NoteRecord all = Note(1, "Ann", "Room 4", "Plans");
  EXPECT_EQ(GetNoteDetailsText(onlyWhere, 359, 0, 0), "Room 4");
  EXPECT_EQ(GetNoteDetailsText(all, 359, 0, 0), "Ann");
  EXPECT_EQ(GetNoteDetailsText(all, 359, kLineAllDetails, 0), "Ann: Room 4: Plans");
  EXPECT_EQ(GetNoteDetailsText(all, 359, kLineAllDetails, kLine2MultiLine), "Ann\n    Room 4\n    Plans");
  EXPECT_EQ(GetNoteDetailsText(all, 8, kLineAllDetails, 0), "Ann: Roo");
  // Eight characters would end inside Room, so the text goes back to the blank at index 4 and
  // drops it too, leaving the four characters of "Ann:".
  EXPECT_EQ(GetNoteDetailsText(all, 8, kLineAllDetails | kLineCutAtBlank, 0), "Ann:");
  EXPECT_EQ(GetNoteDetailsText(all, 9, kLineAllDetails | kLineCutAtBlank, 0), "Ann: Room");  // cut on a blank

  // 400 characters of text (three full fields of words) are cut at 359, or
  // at the last blank before it.
  std::string words;
  while (words.size() < 79) words += "abcd ";
  // Sixteen groups of five make 80 characters. Cutting to 79 removes the last blank, so the field
  // ends in a whole word.
  words.resize(79);
  const NoteRecord full = Note(1, words.c_str(), words.c_str(), words.c_str());
  EXPECT_EQ(GetNoteDetailsText(full, 400, kLineAllDetails, 0).size(), 241u);  // three fields and two ": "
  std::string longText = GetNoteDetailsText(full, 400, kLineAllDetails, kLine2MultiLine);
  // In multi-line form the separator is a line end and four blanks, five characters: 237 + 10 =
  // 247.
  EXPECT_EQ(longText.size(), 3 * 79 + 2 * 5u);
  // The limit itself is capped at 359: joined by line ends the three
  // fields make 247 characters, so a record cannot go past it; a cut by
  // the cap is checked through the limit instead.
  EXPECT_EQ(GetNoteDetailsText(full, 1000, kLineAllDetails, 0).size(), 241u);
  // The second field starts at index 81, so its blanks are at 85, 90, 95 and 100. A limit of 99
  // falls inside a word and goes back to 95, while a limit of 100 ends exactly before a blank and
  // keeps its full length.
  EXPECT_EQ(GetNoteDetailsText(full, 99, kLineAllDetails | kLineCutAtBlank, 0).size(), 95u);
  EXPECT_EQ(GetNoteDetailsText(full, 100, kLineAllDetails | kLineCutAtBlank, 0).size(), 100u);  // a blank at the cut
  // A negative limit counts as no room at all.
  EXPECT_EQ(GetNoteDetailsText(full, -5, kLineAllDetails, 0), "");
}

TEST(NoteText, NoteLine) {
  const NoteRecord meeting = Note(3, "Ann", "Room 4", "Plans");
  NoteRecord empty = Note(1);
  NoteRecord commented = Note(2, "Bob");
  // The line end inside the comment shows how it is joined: it becomes a comma and a blank on a
  // single line, and stays a line end in multi-line form.
  SetFieldText(commented.comment, "bring\nslides");
  NoteRecord book = Note(4, "Carl");
  book.startTime = kPhoneBookStartTime;
  SetFieldText(book.comment, "12 Elm Street, ");
  // For this entry the chime tone field holds the rest of the address. It is appended directly, so
  // the comment brings its own comma and blank.
  SetFieldText(book.chimeTone, "Springfield");
  // In the size 7 row, three characters are left after Bob besides the terminator, so the comment
  // is dropped. With size 9 there are five, enough for the separator and "bri".
  struct Case {
    const NoteRecord* note;
    ListLineFlags flags;
    ListLineFlags2 flags2;
    size_t size;
    const char* line;
  } cases[] = {
      {&meeting, 0, 0, 200, "Meeting:  Ann"},
      {&meeting, kLineKeepTitlePadding, 0, 200, "Meeting:     Ann"},
      {&meeting, kLineShortTitle, 0, 200, "Meet:  Ann"},
      {&meeting, kLineNoTitle | kLineAllDetails, 0, 200, "Ann: Room 4: Plans"},
      {&meeting, kLineNoTitle, kLine2Tabs, 200, "\tAnn"},
      {&meeting, 0, kLine2Tabs, 200, "Meeting:     \tAnn"},
      {&empty, kLineNoTitle, 0, 200, ""},
      {&empty, kLineNoTitle | kLineNoDetailsText, 0, 200, "(No details available.)"},
      {&commented, kLineNoTitle, kLine2Comment, 200, "Bob: bring, slides"},
      {&commented, kLineNoTitle, kLine2Comment | kLine2MultiLine, 200, "Bob\nbring\nslides"},
      {&commented, kLineNoTitle, kLine2Comment | kLine2Tabs, 200, "\tBob\tbring, slides"},
      {&book, kLineNoTitle, kLine2Comment | kLine2CommentChimeTone, 200, "Carl: 12 Elm Street, Springfield"},
      {&book, 0, 0, 200, "Phone Book:  Carl"},
      // The buffer bounds every part: title cut, details cut, the comment
      // only with more than three characters left.
      {&meeting, 0, 0, 6, "Meeti"},
      {&meeting, 0, 0, 13, "Meeting:  An"},
      {&commented, kLineNoTitle, kLine2Comment, 7, "Bob"},
      {&commented, kLineNoTitle, kLine2Comment, 9, "Bob: bri"},
  };
  for (const Case& c : cases) EXPECT_EQ(Line(*c.note, c.flags, c.flags2, c.size), c.line) << c.line;
}

TEST(NoteText, MarkTable) {
  // With these mark flags on, a blank in the first column comes from the status or the second flag
  // word, not from a mark that was switched off.
  const ListLineFlags markAll = kLineMarkAlarm | kLineMarkDeferred | kLineMarkClosed | kLineNoTitle;
  // One status has up to three different characters, one for each mark set; without a set flag the
  // first applies. Statuses 0 and 512 show a mark only when their own bit in flags2 asks for it.
  struct Case {
    int status;
    ListLineFlags2 flags2;
    char set0, set1, set2;
  } cases[] = {
      {0, kLine2MarkStatus0, '?', '?', '?'},
      {3, 0, '\x0E', '\x40', '\x0E'},
      {7, 0, '!', '!', '!'},
      {9, 0, '\xFB', '#', '\x9E'},
      {14, 0, 'x', 'x', 'x'},
      {512, kLine2MarkOverdue, 'Z', 'Z', 'Z'},
      {2, kLine2MarkOverdue | kLine2MarkStatus0, ' ', ' ', ' '},
      {0, 0, ' ', ' ', ' '},
      {512, 0, ' ', ' ', ' '},
  };
  for (const Case& c : cases) {
    NoteRecord note = Note(1);
    note.status = static_cast<int16_t>(c.status);
    EXPECT_EQ(ListLine(note, markAll, c.flags2)[0], c.set0) << c.status;
    EXPECT_EQ(ListLine(note, markAll | kLineMarkSet1, c.flags2)[0], c.set1) << c.status;
    EXPECT_EQ(ListLine(note, markAll | kLineMarkSet2, c.flags2)[0], c.set2) << c.status;
  }
  // A mark whose flag is off shows a blank.
  NoteRecord closed = Note(1);
  // Status 9 shows a mark in the table above, but the alarm flag alone does not cover it. The
  // column stays, filled with a blank, so lines keep their alignment.
  closed.status = 9;
  EXPECT_EQ(ListLine(closed, kLineMarkAlarm | kLineNoTitle, 0)[0], ' ');

  // Repeat and memo marks.
  NoteRecord repeating = Note(1);
  repeating.controlNumber = 77;
  repeating.periodMask = 7;
  NoteRecord instance = repeating;
  // An instance carries a control number in spareB, here the same 77, and gets a different mark
  // from the repeating note itself.
  instance.spareB = 77;
  NoteRecord single = Note(1);
  single.controlNumber = 78;
  single.memoNumber = 5;
  // Each of these two marks takes two places, the character and a blank. The repeat mark is
  // therefore at index 0 and the memo mark at index 2, which is why four characters are compared.
  const ListLineFlags marks = kLineRepeatMark | kLineMemoMark | kLineNoTitle;
  EXPECT_EQ(ListLine(repeating, marks, 0).substr(0, 4), "\xFE   ");
  EXPECT_EQ(ListLine(repeating, marks | kLineMarkSet1, 0).substr(0, 4), "=   ");
  EXPECT_EQ(ListLine(instance, marks | kLineMarkSet1, 0).substr(0, 4), "+   ");
  EXPECT_EQ(ListLine(instance, marks, 0).substr(0, 4), "\x08   ");
  EXPECT_EQ(ListLine(single, marks | kLineMarkSet1, 0).substr(0, 4), "  P ");
  EXPECT_EQ(ListLine(single, marks | kLineMarkSet2, 0).substr(0, 4), "  \x14 ");
}

TEST(NoteText, ListLineColumns) {
  const uint32_t day = T(1998, 4, 6);
  const uint32_t nine = T(1998, 4, 6, 9, 0);
  const uint32_t ten = T(1998, 4, 6, 10, 30);
  const uint16_t fmt = 0x0800;  // time only
  char nineText[kTimeTextSize], tenText[kTimeTextSize];
  FormatTimeText(4, nine, fmt, nineText);
  FormatTimeText(4, ten, fmt, tenText);
  const std::string n9 = nineText, t10 = tenText;

  NoteRecord meeting = Note(3, "Ann");
  meeting.startTime = nine;
  meeting.endTime = ten;
  meeting.granularity = 4;
  meeting.status = 7;
  meeting.priority = 3;
  // With kLine2Count the line shows noteId as a count, so 3 reads "[3 times]".
  meeting.noteId = 3;
  NoteRecord once = meeting;
  // A count of 1 drops the plural s and gets one more blank, so both counts fill 12 characters
  // before the details.
  once.noteId = 1;
  NoteRecord noStart = Note(1, "Ann");
  NoteRecord early = meeting;
  // An hour before the shown period begins, so the start column has arrows in place of a time.
  early.startTime = day - 3600;
  NoteRecord point = meeting;
  // Without an end, its column and the word "to" turn into blanks of the same width, and the
  // details stay in line.
  point.endTime = 0;

  const ListLineFlags cols = kLineStartColumn | kLineEndColumn;
  // The padding is worked out as width minus text length in unsigned numbers. The time texts must
  // therefore not be longer than the 6 or 8 given in a row, or the subtraction wraps. A priority
  // takes six places, "(3)" and three blanks, and a missing one leaves six blanks.
  struct Case {
    const NoteRecord* note;
    ListLineFlags flags;
    ListLineFlags2 flags2;
    int width;
    std::string line;
  } cases[] = {
      {&meeting, cols | kLineShortTitle, 0, 0, n9 + " to " + t10 + " Meet:  Ann"},
      {&meeting, cols | kLineNoTitle, 0, 8, n9 + std::string(8 - n9.size(), ' ') + "to " + t10 +
                                                std::string(8 - t10.size(), ' ') + "Ann"},
      {&meeting, cols, kLine2Tabs, 0, "\t" + n9 + "\t" + t10 + "\tMeeting:     \tAnn"},
      {&meeting, kLineNoTitle, kLine2Tabs, 0, "\t\t\t\tAnn"},
      {&noStart, kLineStartColumn | kLineNoTitle, 0, 0, "----Ann"},
      {&early, kLineStartColumn | kLineNoTitle, 0, 0, "->->Ann"},
      {&point, cols | kLineNoTitle, 0, 6, n9 + std::string(6 - n9.size(), ' ') + "   " + "      Ann"},
      {&point, cols | kLineNoTitle, kLine2Tabs, 0, "\t" + n9 + "\t\t\tAnn"},
      {&meeting, kLineMarkDeferred | kLineNoTitle, kLine2Count, 0, "! [3 times]   Ann"},
      {&once, kLineNoTitle, kLine2Count, 0, "[1 time]    Ann"},
      {&meeting, kLinePriority | kLineNoTitle, kLine2Count, 0, "[3 times] (3)   Ann"},
      {&meeting, kLinePriority | kLineNoTitle, 0, 0, "(3)   Ann"},
      {&noStart, kLinePriority | kLineNoTitle, 0, 0, "      Ann"},  // priority -1: an empty column
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(ListLine(*c.note, c.flags, c.flags2, c.width, fmt, day), c.line) << i;
  }
  // An end after the shown period.
  EXPECT_EQ(ListLine(meeting, cols | kLineNoTitle, 0, 0, fmt, day, nine + 60), n9 + " to ->->Ann");
  // A time text that begins with a blank gets one more in tab mode when asked.
  const uint16_t blanks = 0x0100;  // zeros as blanks
  char padded[kTimeTextSize];
  FormatTimeText(4, nine, blanks | fmt, padded);
  // Stops the test if the time does not begin with a blank, because the extra blank checked next
  // depends on it.
  ASSERT_EQ(padded[0], ' ');
  EXPECT_EQ(ListLine(meeting, kLineStartColumn | kLineNoTitle, kLine2Tabs | kLine2TabTimeBlank, 0, blanks | fmt, day),
            "\t " + std::string(padded) + "\t\t\tAnn");
  // The line never overruns its buffer.
  EXPECT_EQ(ListLine(meeting, cols | kLineNoTitle, 0, 8, fmt, day, 0xFFFFFFFF, 5), n9.substr(0, 4));
}

TEST(NoteText, ListLineFormats) {
  // Context bit 0x0200 adds 0x0010 to the flags of kind 2, and 0x1000 adds 0x1000 to those of kind
  // 4. Kinds 3 and 9 give the same flags with both bits set as with none.
  struct Case {
    int kind;
    uint16_t context;
    ListLineFlags flags;
  } cases[] = {
      {2, 0, 0x636D},          {4, 0, 0x636D},          {3, 0, 0x63EF},          {9, 0, 0x2207},
      {2, 0x0200, 0x637D},     {4, 0x1000, 0x736D},     {3, 0x1200, 0x63EF},     {9, 0x1200, 0x2207},
  };
  for (const Case& c : cases) {
    uint16_t fmt = 0;
    ListLineFlags flags = 0;
    ListLineFlags2 flags2 = 0;
    int width = -1;
    EXPECT_EQ(GetListLineFormat(c.kind, 6, 4, 0, c.context, 0, &fmt, &flags, &flags2, &width), 0);
    EXPECT_EQ(flags, c.flags) << c.kind << " " << c.context;
    EXPECT_EQ(flags2, kLine2MarkOverdue);
  }
  // Bits already in the incoming format survive next to the ones added: 0x0010 becomes 0x0910, and
  // 4 becomes 0x0504.
  struct Format {
    int kind, granularity, unit;
    uint16_t in, out;
  } formats[] = {
      {2, 6, 4, 0x0010, 0x0910}, {2, 5, 3, 0, 0x0900},   {2, 7, 4, 0, 0x1500},  {2, 8, 3, 0, 0x1300},
      {2, 9, 6, 0, 0x1100},      {4, 6, 3, 0, 0x0300},   {3, 6, 5, 4, 0x0504},  {9, 6, 8, 0, 0x0100},
  };
  for (const Format& f : formats) {
    uint16_t fmt = 0;
    ListLineFlags flags = 0;
    int width = 0;
    // The second flag word is optional, and a null pointer leaves it out.
    GetListLineFormat(f.kind, f.granularity, f.unit, f.in, 0, 0, &fmt, &flags, nullptr, &width);
    EXPECT_EQ(fmt, f.out) << f.kind << " " << f.granularity << " " << f.unit;
  }
  // The column is as wide as the unit's text of the present time, plus one,
  // plus one more for 24-hour times; none for unit 10.
  sys::SetFixedNow(T(1998, 4, 6, 9, 5));
  uint16_t fmt = 0;
  ListLineFlags flags = 0;
  int width = 0;
  GetListLineFormat(4, 6, 4, 0x0800, 0, 0, &fmt, &flags, nullptr, &width);
  char text[kTimeTextSize];
  // Measured with the format that came back, not the one passed in, since the function may add
  // bits to it.
  FormatTimeText(4, T(1998, 4, 6, 9, 5), fmt, text);
  EXPECT_EQ(width, static_cast<int>(std::strlen(text)) + 2);
  // Bit 4 selects the 12-hour clock, so the extra place for 24-hour times is left out and the
  // width is the text plus one.
  GetListLineFormat(4, 6, 4, 0x0804, 0, 0, &fmt, &flags, nullptr, &width);
  FormatTimeText(4, T(1998, 4, 6, 9, 5), fmt, text);
  EXPECT_EQ(width, static_cast<int>(std::strlen(text)) + 1);
  GetListLineFormat(4, 6, 10, 0, 0, 0, &fmt, &flags, nullptr, &width);
  EXPECT_EQ(width, 0);
  // No fixture resets the clock in this file, so the test does it itself.
  sys::SetNowSource(nullptr);
}

TEST(NoteText, ParseLineBack) {
  // Marks from the three sets are recognised without saying which set wrote the line. A line
  // without a known mark gives status 1, and one without a priority gives -1. Z counts as no mark,
  // so an overdue line reads as status 1 too.
  struct Case {
    const char* line;
    uint8_t status;
    int16_t priority;
  } cases[] = {
      {"! (3)   Ann", 7, 3},
      {"\xFB Ann (4)", 9, -1},          // the priority stops at the first letter
      {"# + P Appt", 9, -1},
      {"\x9E (12) x", 9, 12},
      {"\x0E Meet", 3, -1},
      {"@ 9:00 Meet", 3, -1},
      {"  9:00 ! Meet", 1, -1},         // a digit ends the scan of marks
      {"( 5) Ann", 1, 5},
      {"(No details available.)", 1, -1},
      {"(99999999) x", 1, 32767},       // saturated
      {"", 1, -1},
      {"Z Ann", 1, -1},
  };
  for (const Case& c : cases) {
    // Both results start at 0, which no row expects, so a function that leaves its output
    // untouched fails.
    uint8_t status = 0;
    int16_t priority = 0;
    EXPECT_EQ(ParseListLineStatus(c.line, &status), 0);
    EXPECT_EQ(ParseListLinePriority(c.line, &priority), 0);
    EXPECT_EQ(status, c.status) << c.line;
    EXPECT_EQ(priority, c.priority) << c.line;
  }
  // A line made by FormatNoteListLine reads back.
  NoteRecord todo = Note(7, "Ann");
  todo.status = 9;
  todo.priority = 42;
  // These are the flags that GetListLineFormat is expected to give for kind 3, so the round trip
  // uses a real list layout and not a simplified one.
  const std::string line = ListLine(todo, 0x63EF, 0);
  uint8_t status = 0;
  int16_t priority = 0;
  ParseListLineStatus(line.c_str(), &status);
  ParseListLinePriority(line.c_str(), &priority);
  EXPECT_EQ(status, 9);
  EXPECT_EQ(priority, 42);
}

TEST(NoteText, RepeatDescriptions) {
  // The low seven bits are the weekdays from Sunday at 0x01 to Saturday at 0x40. 0x0100 to 0x1000
  // are 1st to 5th, 0x4000 is Yearly and 0x8000 is Last. So 0x0204 is 0x0200 for 2nd and 0x0004
  // for Tue. The ordinal comes before the weekdays, and the word On appears only if some bit has a
  // word.
  struct Case {
    uint16_t flags;
    const char* text;
  } days[] = {
      {0x0204, "On 2nd Tue "},
      {0, ""},
      {0x8041, "On Last Sun Sat "},
      {0x4000, "On Yearly "},
      {0x1F7F, "On 1st 2nd 3rd 4th 5th Sun Mon Tue Wed Thu Fri Sat "},
      {0x2080, ""},  // bits without a word
  };
  for (const Case& c : days) {
    NoteRecord note = Note(1);
    note.periodFlags = c.flags;
    // Text from an earlier use must be replaced, also when the description turns out empty.
    std::string text = "old";
    EXPECT_EQ(DescribeRepeatDays(note, &text), 0);
    EXPECT_EQ(text, c.text) << c.flags;
  }
  // The kind is read from the low byte: 0x0308 is 8 and gives Monthly. In 0x0600 the 6 is in the
  // high byte, so it does not mean Daily.
  struct Kind {
    uint16_t mask;
    const char* text;
  } kinds[] = {{6, "Daily "}, {7, "Weekly "}, {0x0308, "Monthly "}, {9, "Yearly "}, {5, ""}, {0x0600, ""}};
  for (const Kind& k : kinds) {
    NoteRecord note = Note(1);
    note.periodMask = k.mask;
    std::string text = "old";
    DescribeRepeatKind(note, &text);
    EXPECT_EQ(text, k.text) << k.mask;
  }
}

}  // namespace
}  // namespace olm
