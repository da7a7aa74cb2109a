// The list formats: which columns, marks and time format the summary lists,
// the clipboard text of a note and the print jobs use for each kind of
// summary (client/core/note_lines.h draws the lines).
#ifndef CLIENT_CORE_LIST_LINE_FORMAT_H_
#define CLIENT_CORE_LIST_LINE_FORMAT_H_

#include <cstdint>

#include "client/core/note_lines.h"

namespace olm {

// Summary kinds that choose a format of their own.
constexpr int kListKindSchedule = 2;
constexpr int kListKindToDo = 3;
constexpr int kListKindPhoneBook = 9;

// The flags every list starts from: fixed title, the no-details text, the
// start column, the marks of status 3, 7, 9 and 14, the memo mark, all
// details joined and the repeat mark.
constexpr ListLineFlags kListLineFlags = 0x636D;
// To-do lists add the priority column and drop the title.
constexpr ListLineFlags kToDoListLineFlags = kListLineFlags | kLinePriority | kLineNoTitle;  // 0x63EF
// The phone book: fixed title, no title, the no-details text, memo mark,
// all details.
constexpr ListLineFlags kPhoneBookListLineFlags = 0x2207;

// Context flag bits that widen the other lists.
constexpr uint16_t kContextListEndColumn = 0x0200;
constexpr uint16_t kContextListShortTitle = 0x1000;

// For a summary of `kind` over a view of `granularity`, with times in
// `unit`: *timeFormat is `format` with the list's time format bits, *flags
// and (when asked for) *flags2 the option words (flags2 asks for the
// overdue mark), *width the time column width (0 for unit 10). Result 0.
int GetListLineFormat(int kind, int granularity, int unit, uint16_t format, uint16_t contextFlags, uint16_t unused,
                      uint16_t* timeFormat, ListLineFlags* flags, ListLineFlags2* flags2, int* width);

}  // namespace olm

#endif  // CLIENT_CORE_LIST_LINE_FORMAT_H_
