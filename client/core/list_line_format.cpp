/*
 * Chooses how a summary list draws its lines: the time format word, the two option words and the
 * width of the time column. The format word is settled first, because the width is then measured
 * by formatting the present time with it. The option words depend only on the kind and the context
 * flags.
 */
#include "client/core/list_line_format.h"

#include <cstring>

#include "client/core/date_time_text.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {

int GetListLineFormat(int kind, int granularity, int unit, uint16_t format, uint16_t contextFlags, uint16_t,
                      uint16_t* timeFormat, ListLineFlags* flags, ListLineFlags2* flags2, int* width) {
  uint16_t column = 0;
  if (unit <= kUnitSecond) {
    column = kTimeTextColumn;
  } else if (unit == kUnitMinute || unit == kUnitHour) {
    column = kTimeTextNarrow;
  }
  uint16_t fmt;
  if (kind == kListKindSchedule) {
    fmt = granularity <= kUnitDay ? static_cast<uint16_t>(format | kTimeTextTimeOnly | kTimeTextZerosAsBlanks)
                                  : static_cast<uint16_t>(format | column | kTimeTextNoYear | kTimeTextZerosAsBlanks);
  } else {
    fmt = static_cast<uint16_t>(format | column | kTimeTextZerosAsBlanks);
  }
  *timeFormat = fmt;

  if (unit == kUnitBeyondYear) {
    *width = 0;
  } else {
    // The widest text of the unit is measured on the present time.
    char text[kTimeTextSize];
    // The width is the text's length plus one, and one more when the 12-hour bit is clear: a
    // 10-character text gives 11 or 12.
    FormatTimeText(unit, static_cast<uint32_t>(sys::Now()), fmt, text);
    *width = static_cast<int>(std::strlen(text)) + 1 + ((fmt & kTimeText12Hour) ? 0 : 1);
  }

  ListLineFlags f = kListLineFlags;
  if (kind == kListKindToDo) {
    f = kToDoListLineFlags;
  } else if (kind == kListKindPhoneBook) {
    f = kPhoneBookListLineFlags;
  } else {
    // Context bits are read only here, so to-do and phone book lists ignore them.
    if (contextFlags & kContextListEndColumn) f |= kLineEndColumn;
    if (contextFlags & kContextListShortTitle) f |= kLineShortTitle;
  }
  *flags = f;
  if (flags2) *flags2 = kLine2MarkOverdue;
  return 0;
}

}  // namespace olm
