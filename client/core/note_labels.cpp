/*
 * Maps a note to the fixed English texts that name its type and its fields. Titles come straight
 * from a switch on the type. Field labels come from a table with one row per group of control ids
 * and one column per type: ColumnOf picks the column, FindRow the row, and CellOf fills the gaps
 * by falling back to another column. All texts are literals, so callers get pointers they need not
 * free.
 */
#include "client/core/note_labels.h"

#include <initializer_list>

#include "client/core/phone_book_entry.h"

namespace olm {

namespace {

// Columns of the label table.
enum LabelColumn { kOther, kAppointment, kMeeting, kPhoneCall, kPhoneBook, kRunProgram, kToDo, kColumns };

// A phone call splits into two columns by IsPhoneBookEntry. Types without a column, notations
// among them, share kOther.
LabelColumn ColumnOf(const NoteRecord& note) {
  switch (note.type) {
    case kNoteAppointment: return kAppointment;
    case kNoteMeeting: return kMeeting;
    case kNotePhoneCall: return IsPhoneBookEntry(note) ? kPhoneBook : kPhoneCall;
    case kNoteRunProgram: return kRunProgram;
    case kNoteToDo: return kToDo;
    default: return kOther;
  }
}

// One row of labels. A null phone book entry means the phone call label;
// nulls elsewhere mean the text of the column "other" (the rows that read
// the same for every type).
struct LabelRow {
  // Control ids that show the same texts share one row.
  std::initializer_list<int> ids;
  const char* text[kColumns];
};

// Cells stand in the order of LabelColumn, so a new column needs a cell in the same place in each
// row. An empty string is a label in its own right, as for the end time of a run program note,
// while a null sends CellOf to a fallback. Row 391 has no text under kOther, which is why
// GetNoteFieldLabel treats it apart.
const LabelRow kRows[] = {
    {{301, 351}, {"~Start time date: ", "~Start time date: ", "~Start time date: ", "~Time of call:", nullptr,
                  "~Time to run:", "When to ~start: "}},
    {{302, 352}, {"~End time date: ", "~End time date: ", "~End time date: ", "~End of call: ", nullptr, "",
                  "When it's du~e: "}},
    {{303, 353}, {"~Alarm time date: ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{304, 354}, {"~Next start time date: ", "~Next start time date: ", "~Next start time date: ",
                  "~Next time to call:", nullptr, "~Next time to run:", "~Next time date due:"}},
    {{305, 355}, {"Defer reminder ~until: ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{311, 361}, {"~Who:", "With ~whom:", "With ~whom:", "~Who to call:", "~Name:", "Pro~gram title:",
                  "Assigned to ~whom:"}},
    {{391}, {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Assi~gned to whom:"}},
    {{312, 362}, {"W~hat:", "Re~marks:", "Re~marks:", "Re~marks:", nullptr, "Program para~meters:", "W~hat to do:"}},
    {{392}, {"Wha~t:", nullptr, nullptr, nullptr, nullptr, nullptr, "~What to do:"}},
    {{314, 364, 393}, {"Whe~re:", "Loca~tion:", "Loca~tion:", "~Phone number(s):", nullptr, "Program ~pathname:",
                       "~Reference:"}},
    {{315, 365, 395}, {"~Comment:      ", nullptr, nullptr, nullptr, "~Address:      ", nullptr, nullptr}},
    {{316, 366, 396}, {"Pr~iority: ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{371}, {"Who:", "Appointment:", "Meeting with:", "Phone call to:", nullptr, "Program run:", "Assignment to:"}},
    {{372}, {"What:", "Remarks:", "Remarks:", "Remarks:", nullptr, "Parameters:", "To Do:"}},
    {{373}, {"Where:", "Location:", "Location:", "Phone number:", nullptr, "Pathname:", "Reference:"}},
    {{374, 378}, {"When: ", "Scheduled: ", "Scheduled: ", "Scheduled: ", nullptr, "Scheduled: ", "When: "}},
    {{376, 386}, {"Priority: ", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {{379}, {"Until: ", "Until: ", "Until: ", "Until: ", nullptr, "Until: ", "Due: "}},
    {{381}, {"Who:          ", "With whom:    ", "With whom:    ", "Who to call:  ", "Name:         ",
             "Title:        ", "Assigned to:  "}},
    {{382}, {"What:         ", "Remarks:      ", "Remarks:      ", "Remarks:      ", nullptr, "Parameters:   ",
             "What to do:   "}},
    {{383}, {"Where:        ", "Location:     ", "Location:     ", "Number:       ", nullptr, "Pathname:     ",
             "Reference:    "}},
    {{384}, {"Time:         ", "Time:         ", "Time:         ", "Time of call: ", nullptr, "Time to run:  ",
             "When to start:"}},
    {{385}, {"Comment:      ", nullptr, nullptr, nullptr, "Address:      ", nullptr, nullptr}},
};

// A linear search; the first row that lists the id wins, so an id should stand in one row only.
// Null means the id has no label.
const LabelRow* FindRow(int id) {
  for (const LabelRow& row : kRows) {
    for (int rowId : row.ids) {
      if (rowId == id) return &row;
    }
  }
  return nullptr;
}

// Tries the note's own column, then for a phone book entry the phone call column, then kOther. For
// a phone book entry, id 314 gives the phone call's "~Phone number(s):", while id 303 has no phone
// call text either and ends at "~Alarm time date: ".
const char* CellOf(const LabelRow& row, LabelColumn column) {
  if (row.text[column]) return row.text[column];
  if (column == kPhoneBook && row.text[kPhoneCall]) return row.text[kPhoneCall];
  return row.text[kOther];
}

}  // namespace

// Each title keeps its colon and is padded with blanks to 13 characters, so titles line up in a
// column. NoteAsNamed cuts the text at that colon, and FormatNoteLine trims the padding unless
// told to keep it.
const char* GetNoteTypeTitle(const NoteRecord& note) {
  switch (note.type) {
    case kNoteNotation: return "Notation:    ";
    case kNoteAppointment: return "Appointment: ";
    case kNoteMeeting: return "Meeting:     ";
    case kNotePhoneCall: return IsPhoneBookEntry(note) ? "Phone Book:  " : "Phone Call:  ";
    case kNoteRunProgram: return "Run Program: ";
    case kNoteToDo: return "To Do Item:  ";
    case kNoteAny: return "Any Note:    ";
    default: return "Note:        ";
  }
}

// Notations and kNoteAny have no short title of their own and read "Note: ".
const char* GetNoteTypeShortTitle(const NoteRecord& note) {
  switch (note.type) {
    case kNoteAppointment: return "Appt: ";
    case kNoteMeeting: return "Meet: ";
    case kNotePhoneCall: return IsPhoneBookEntry(note) ? "Book: " : "Call: ";
    case kNoteRunProgram: return "Prog: ";
    case kNoteToDo: return "ToDo: ";
    default: return "Note: ";
  }
}

// An unknown id gives the empty text, never null, so the result can be used as a string without a
// check.
const char* GetNoteFieldLabel(const NoteRecord& note, int controlId) {
  const LabelRow* row = FindRow(controlId);
  if (!row) return "";
  const LabelColumn column = ColumnOf(note);
  // 391 and 392 repeat 311 and 312 except where they give their own text
  // (in the columns "other" and to do).
  if (controlId == 391 || controlId == 392) {
    // A to-do note with id 391 gets "Assi~gned to whom:" from here. A note of the column kOther
    // finds a null there and goes on to row 311, which gives "~Who:".
    if (row->text[column] && (column == kOther || column == kToDo)) return row->text[column];
    // The result of FindRow is used without a null check, so rows 311 and 312 must stay in the
    // table.
    return CellOf(*FindRow(controlId == 391 ? 311 : 312), column);
  }
  return CellOf(*row, column);
}

}  // namespace olm
