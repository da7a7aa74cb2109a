// A note as one line of text: the details text, the plain note line
// (title, details, comment) and the list line of the summary lists, the
// clipboard and the print jobs (state marks, repeat and memo marks,
// deferral count, priority, start and end columns, then the note line).
// Two option words choose the columns and marks: ListLineFlags and
// ListLineFlags2 below. ParseListLineStatus and ParseListLinePriority read
// a list line back.
//
// Lines are written into the caller's buffer of `size` bytes: never more
// than size - 1 characters and always a terminating zero (nothing at all
// for a size of 0). Marks are single bytes of code page 437.
#ifndef CLIENT_CORE_NOTE_LINES_H_
#define CLIENT_CORE_NOTE_LINES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/note_record.h"

namespace olm {

// ListLineFlags: the first option word.
using ListLineFlags = uint16_t;
enum ListLineFlag : uint16_t {
  kLineKeepTitlePadding = 0x0001,  // keep the 13-character title as it is
  kLineNoTitle = 0x0002,
  kLineNoDetailsText = 0x0004,     // "(No details available.)" for a note without texts
  kLineStartColumn = 0x0008,
  kLineEndColumn = 0x0010,
  kLineMarkAlarm = 0x0020,         // status 3
  kLineMarkDeferred = 0x0040,      // status 7
  kLinePriority = 0x0080,
  kLineMarkClosed = 0x0100,        // status 9 and 14
  kLineMemoMark = 0x0200,
  kLineMarkSet1 = 0x0400,          // plain characters
  kLineMarkSet2 = 0x0800,
  kLineShortTitle = 0x1000,
  kLineAllDetails = 0x2000,        // who, where and what joined
  kLineRepeatMark = 0x4000,
  kLineCutAtBlank = 0x8000,
};

// ListLineFlags2: the second option word.
using ListLineFlags2 = uint16_t;
enum ListLineFlag2 : uint16_t {
  kLine2CommentChimeTone = 0x0040,  // the comment goes on in chimeTone (a phone book address)
  kLine2MultiLine = 0x0080,
  kLine2MarkOverdue = 0x0100,       // status kStatusOverdueMark
  kLine2Comment = 0x0200,
  kLine2MarkStatus0 = 0x0400,
  kLine2Tabs = 0x1000,              // tab-separated columns
  kLine2TabTimeBlank = 0x2000,      // in tab mode, a blank before a time text that begins with one
  kLine2Count = 0x8000,             // deferral count column
};

// Never stored: the summary builder writes it into its copy of an overdue
// note so that the line gets the overdue mark.
constexpr int16_t kStatusOverdueMark = 512;
// A status that list lines mark "x" (not stored by this system today).
constexpr int16_t kStatusMarkedX = 14;

// Details are at most this long (the size of the original's shared buffer
// less its terminator).
constexpr int kNoteDetailsLimit = 359;

constexpr const char* kNoDetailsText = "(No details available.)";

// who, where, what: the first non-empty one, or with kLineAllDetails every
// non-empty one joined by ": " (by "\n    " with kLine2MultiLine); cut at
// `limit` (at most kNoteDetailsLimit), with kLineCutAtBlank back to the
// last blank when the cut falls inside a word.
std::string GetNoteDetailsText(const NoteRecord& note, int limit, ListLineFlags flags, ListLineFlags2 flags2);

// Title, details and (with kLine2Comment) the comment. Returns `buffer`.
char* FormatNoteLine(const NoteRecord& note, char* buffer, size_t size, ListLineFlags flags, ListLineFlags2 flags2,
                     uint16_t unused = 0);

// The list line: marks, count, priority, start and end columns (times in
// `format`, padded to `width` characters when width is above 0; a start
// before `low` shows "->->", an end after `high` "->->"), then the note
// line. Returns `buffer`.
char* FormatNoteListLine(const NoteRecord& note, char* buffer, size_t size, ListLineFlags flags,
                         ListLineFlags2 flags2, uint16_t unused, int width, uint16_t format, uint32_t low,
                         uint32_t high);

// The status of the first state mark before the first letter or digit of
// `line`: 3, 7 or 9; 1 when there is none. Result 0.
int ParseListLineStatus(const char* line, uint8_t* status);

// The number after the first "(" that is followed by a digit or a blank,
// before the first letter of `line` (saturated to the 16-bit range); -1
// when there is none. Result 0.
int ParseListLinePriority(const char* line, int16_t* priority);

}  // namespace olm

#endif  // CLIENT_CORE_NOTE_LINES_H_
