/*
 * Builds the one-line and multi-line texts of a note and reads status and priority back from a
 * finished list line. FormatNoteListLine writes the marks, the count, the priority and the time
 * columns, then lets FormatNoteLine add title, details and comment in the rest of the same buffer.
 * Both collect text in a BoundedLine, so long content is cut instead of overrunning the caller's
 * buffer. The two parsers depend on the mark characters and the "(n)" form written here, so a
 * change to either must be made on both sides.
 */
#include "client/core/note_lines.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

#include "client/core/date_time_text.h"
#include "client/core/note_labels.h"
#include "foundation/field_text.h"
#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

// A line that never grows past `capacity` characters: what does not fit is
// dropped, as the fixed buffers of the lines do.
class BoundedLine {
 public:
  explicit BoundedLine(size_t capacity) : capacity_(capacity) {}

  // Takes the smallest of the text's length, `most` and the room left. The size never exceeds the
  // capacity, so the subtraction for the room cannot wrap around.
  void Append(std::string_view text, size_t most = SIZE_MAX) {
    const size_t room = capacity_ - text_.size();
    text_.append(text.substr(0, std::min({text.size(), most, room})));
  }
  void Append(char c) { Append(std::string_view(&c, 1)); }
  // Blanks up to `column` characters from `from`.
  void PadTo(size_t from, size_t column) {
    // Text already as wide as the column is left whole and gets no blank after it. The padding
    // goes through Append and so obeys the capacity too.
    if (text_.size() < from + column) Append(std::string(from + column - text_.size(), ' '));
  }
  void TrimTrailingBlanks() {
    while (!text_.empty() && text_.back() == ' ') text_.pop_back();
  }
  size_t size() const { return text_.size(); }
  size_t left() const { return capacity_ - text_.size(); }
  bool EndsWithBlank() const { return !text_.empty() && text_.back() == ' '; }
  const std::string& text() const { return text_; }

 private:
  size_t capacity_;
  std::string text_;
};

// ASCII classes, whatever the process locale says of bytes above 127
// (the marks are such bytes).
bool IsAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Copies at most size - 1 characters and always ends them with a zero; a size of 0 leaves the
// buffer untouched.
void CopyOut(const std::string& text, char* buffer, size_t size) {
  if (size == 0) return;
  const size_t n = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// Set 1 wins when both bits are given; with neither, set 0 applies.
int MarkSet(ListLineFlags flags) {
  if (flags & kLineMarkSet1) return 1;
  if (flags & kLineMarkSet2) return 2;
  return 0;
}

// The state mark of rows 1 to 6 of the mark table, or a blank.
char StateMark(const NoteRecord& note, ListLineFlags flags, ListLineFlags2 flags2) {
  // A status whose flag is off falls through to the blank, so the mark column keeps its width.
  const int set = MarkSet(flags);
  switch (note.status) {
    case 0:
      if (flags2 & kLine2MarkStatus0) return '?';
      break;
    case kStatusAlarmPending:
      if (flags & kLineMarkAlarm) return set == 1 ? '\x40' : '\x0E';
      break;
    case kStatusDeferred:
      if (flags & kLineMarkDeferred) return '!';
      break;
    case kStatusClosed:
      if (flags & kLineMarkClosed) return set == 1 ? '#' : set == 2 ? '\x9E' : '\xFB';
      break;
    case kStatusMarkedX:
      if (flags & kLineMarkClosed) return 'x';
      break;
    case kStatusOverdueMark:
      if (flags2 & kLine2MarkOverdue) return 'Z';
      break;
    default:
      break;
  }
  return ' ';
}

char RepeatMark(const NoteRecord& note, ListLineFlags flags) {
  const int set = MarkSet(flags);
  // The instance test comes first, so a note that passes both tests shows the instance mark.
  if (IsNoteInstance(note)) return set == 1 ? '+' : '\x08';
  if (NoteRepeats(note)) return set == 1 ? '=' : '\xFE';
  return ' ';
}

char MemoMark(const NoteRecord& note, ListLineFlags flags) {
  if (note.memoNumber == 0) return ' ';
  return MarkSet(flags) == 1 ? 'P' : '\x14';
}

std::string TimeText(const NoteRecord& note, uint32_t time, uint16_t format) {
  char text[kTimeTextSize];
  FormatTimeText(note.granularity, time, format, text);
  return text;
}

// A time column: in tab mode ended with a tab (after a blank when asked
// for and the text begins with one), otherwise padded to `width`.
void AppendTimeColumn(BoundedLine* line, std::string_view text, bool tabs, ListLineFlags2 flags2, int width) {
  if (tabs) {
    if ((flags2 & kLine2TabTimeBlank) && !text.empty() && text.front() == ' ') line->Append(' ');
    line->Append(text);
    line->Append('\t');
    return;
  }
  const size_t from = line->size();
  line->Append(text);
  if (width > 0) line->PadTo(from, static_cast<size_t>(width));
}

}  // namespace

std::string GetNoteDetailsText(const NoteRecord& note, int limit, ListLineFlags flags, ListLineFlags2 flags2) {
  // The clamp turns a negative limit into 0, so the cast to size_t below cannot produce a huge
  // number.
  limit = std::clamp(limit, 0, kNoteDetailsLimit);
  const std::string_view separator = (flags2 & kLine2MultiLine) ? "\n    " : ": ";
  std::string text;
  for (std::string_view part : {FieldText(note.who), FieldText(note.where), FieldText(note.what)}) {
    if (part.empty()) continue;
    if (!text.empty()) text.append(separator);
    text.append(part);
    // Without kLineAllDetails the first field that has text, in the order who, where, what, is the
    // whole result.
    if (!(flags & kLineAllDetails)) break;
  }
  const size_t cut = static_cast<size_t>(limit);
  if (text.size() > cut) {
    // With a limit of 10, "Dentist appointment" would be cut inside the second word, so the search
    // goes back to the blank at 7 and leaves "Dentist". If no blank is found, the text is cut at
    // the limit. A blank exactly at the limit means the cut already falls between words.
    if ((flags & kLineCutAtBlank) && text[cut] != ' ') {
      const size_t blank = text.rfind(' ', cut);
      text.resize(blank == std::string::npos ? cut : blank);
    } else {
      text.resize(cut);
    }
  }
  return text;
}

char* FormatNoteLine(const NoteRecord& note, char* buffer, size_t size, ListLineFlags flags, ListLineFlags2 flags2,
                     uint16_t) {
  if (size == 0) return buffer;
  const size_t n = size - 1;
  const bool tabs = (flags2 & kLine2Tabs) != 0;
  BoundedLine line(n);

  // A buffer with room for a single character skips the title and leaves that character to the
  // details.
  if (!(flags & kLineNoTitle) && n > 1) {
    line.Append((flags & kLineShortTitle) ? GetNoteTypeShortTitle(note) : GetNoteTypeTitle(note));
    if (tabs) {
      line.Append('\t');
    } else if (!(flags & kLineKeepTitlePadding)) {
      line.TrimTrailingBlanks();
      line.Append("  ");
    }
  } else if (tabs) {
    // Without a title the tab is still written, so the details stay in the same tab column.
    line.Append('\t');
  }

  if (line.left() > 0) {
    // The room left is the limit, so kLineCutAtBlank can cut at a word instead of the line cutting
    // anywhere.
    std::string details = GetNoteDetailsText(note, static_cast<int>(line.left()), flags, flags2);
    if (details.empty() && (flags & kLineNoDetailsText)) details = kNoDetailsText;
    line.Append(details);
  }

  if ((flags2 & kLine2Comment) && line.left() > 3) {
    // Measured before the separator is added; the 2 taken off below covers the longest one, ": ".
    // With 10 left, 8 characters of comment fit, and after a one-character separator one place
    // stays unused.
    const size_t left = line.left();
    line.Append(tabs ? "\t" : (flags2 & kLine2MultiLine) ? "\n" : ": ");
    std::string comment(FieldText(note.comment));
    if (flags2 & kLine2CommentChimeTone) comment.append(FieldText(note.chimeTone));
    if (!(flags2 & kLine2MultiLine)) {
      // The pairs must go first: replacing "\n" first would leave a stray "\r" before each ", ".
      comment = ReplaceAllSubstrings(comment, "\r\n", "\n", 251);
      comment = ReplaceAllSubstrings(comment, "\n", ", ", 251);
    }
    line.Append(comment, left - 2);
  }

  CopyOut(line.text(), buffer, size);
  return buffer;
}

char* FormatNoteListLine(const NoteRecord& note, char* buffer, size_t size, ListLineFlags flags,
                         ListLineFlags2 flags2, uint16_t unused, int width, uint16_t format, uint32_t low,
                         uint32_t high) {
  if (size == 0) return buffer;
  const bool tabs = (flags2 & kLine2Tabs) != 0;
  const bool startColumn = (flags & kLineStartColumn) != 0;
  BoundedLine line(size - 1);

  // The column depends on the flags and not on the note, so notes without a mark get two blanks
  // and the lines stay aligned.
  if ((flags & (kLineMarkAlarm | kLineMarkDeferred | kLineMarkClosed)) ||
      (flags2 & (kLine2MarkOverdue | kLine2MarkStatus0))) {
    line.Append(StateMark(note, flags, flags2));
    line.Append(' ');
  }
  if (flags & kLineRepeatMark) {
    line.Append(RepeatMark(note, flags));
    line.Append(' ');
  }
  if (flags & kLineMemoMark) {
    line.Append(MemoMark(note, flags));
    line.Append(' ');
  }
  if (flags2 & kLine2Count) {
    const size_t from = line.size();
    // With kLine2Count the noteId is printed as a number of times: 3 gives "[3 times]", padded
    // from 9 to 12 characters. An id of 0 or below prints nothing but is still padded.
    if (note.noteId > 0) {
      line.Append("[" + std::to_string(note.noteId) + (note.noteId == 1 ? " time]" : " times]"));
    }
    if (tabs || (flags & kLinePriority)) {
      line.Append(' ');
    } else {
      line.PadTo(from, 12);
    }
  }
  if (flags & kLinePriority) {
    const size_t from = line.size();
    // A negative priority means none and leaves the column blank; 5 gives "(5)" and three blanks.
    if (note.priority >= 0) line.Append("(" + std::to_string(note.priority) + ")");
    if (!tabs) line.PadTo(from, 6);
  }
  if (tabs) line.Append('\t');

  if (startColumn) {
    std::string text;
    // Validity is tested before the comparison with `low`, so an invalid time shows dashes and not
    // the arrow.
    if (!IsValidTime(note.startTime)) {
      text = "----";
    } else if (note.startTime < low) {
      text = "->->";  // began before the shown period
    } else {
      text = TimeText(note, note.startTime, format);
    }
    AppendTimeColumn(&line, text, tabs, flags2, width);
  } else if (tabs) {
    line.Append('\t');
  }

  if (flags & kLineEndColumn) {
    // Beside a start column, an end that is not later than the start is not shown. Without a start
    // column the end is shown regardless.
    if (note.endTime > note.startTime || !startColumn) {
      if (!tabs && startColumn) {
        if (!line.EndsWithBlank()) line.Append(' ');
        line.Append("to ");
      }
      // "->->": the note goes on after the shown period.
      const std::string text = note.endTime <= high ? TimeText(note, note.endTime, format) : "->->";
      AppendTimeColumn(&line, text, tabs, flags2, width);
    } else if (tabs) {
      line.Append('\t');
    } else if (startColumn) {
      // Three blanks stand in for "to " and `width` more for the time, to keep what follows in
      // line.
      line.Append("   ");
      if (width > 0) line.Append(std::string(static_cast<size_t>(width), ' '));
    }
  } else if (tabs) {
    line.Append('\t');
  }

  if (!tabs && !(flags & kLineNoTitle)) line.Append(' ');

  CopyOut(line.text(), buffer, size);
  // The text just copied is at most size - 1 long, so at least one byte remains and FormatNoteLine
  // can end the string even when the columns filled the buffer.
  const size_t length = std::strlen(buffer);
  FormatNoteLine(note, buffer + length, size - length, flags, flags2, unused);
  return buffer;
}

int ParseListLineStatus(const char* line, uint8_t* status) {
  uint8_t found = 1;
  // The marks stand before the text, so the search ends at the first letter or digit; a '!' inside
  // a title is not taken for a mark. The bytes are read as unsigned so that 0xFB and 0x9E compare
  // equal to their marks.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p && !IsAsciiLetter(*p) && !IsAsciiDigit(*p); ++p) {
    if (*p == 0x0E || *p == 0x40) {
      found = 3;
    } else if (*p == '!') {
      found = 7;
    } else if (*p == 0xFB || *p == '#' || *p == 0x9E) {
      // All three mark sets are accepted, since the line does not say which one drew it.
      found = 9;
    } else {
      continue;
    }
    break;
  }
  *status = found;
  return 0;
}

int ParseListLinePriority(const char* line, int16_t* priority) {
  *priority = -1;
  // Digits do not end this search, unlike the one for the status, but a letter does, so a "(2)"
  // after the title's first letter is not read. A line without a priority leaves -1.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(line); *p && !IsAsciiLetter(*p); ++p) {
    // Looking at p[1] stays within the string: *p is '(' here, so the next byte is at worst the
    // terminator.
    if (*p != '(' || !(IsAsciiDigit(p[1]) || p[1] == ' ')) continue;
    const unsigned char* q = p + 1;
    while (*q == ' ') ++q;
    long value = 0;
    while (IsAsciiDigit(*q)) {
      // Limiting after each digit keeps a long run from overflowing: "(99999)" gives 32767. No
      // closing bracket is required, and a bracket with only blanks gives 0.
      value = std::min<long>(value * 10 + (*q - '0'), INT16_MAX);
      ++q;
    }
    *priority = static_cast<int16_t>(value);
    return 0;
  }
  return 0;
}

}  // namespace olm
