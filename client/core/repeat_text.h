// Short descriptions of a note's repeat rule for captions and lists: the
// days it repeats on (from periodFlags) and the kind of repeat (from the
// low byte of periodMask).
#ifndef CLIENT_CORE_REPEAT_TEXT_H_
#define CLIENT_CORE_REPEAT_TEXT_H_

#include <string>

#include "foundation/note_record.h"

namespace olm {

// "On 2nd Tue " for periodFlags 0x0204: "On " then the weeks of the month
// (1st to 5th, Last), the weekdays and "Yearly "; the empty text when no
// bit is set. Result 0.
int DescribeRepeatDays(const NoteRecord& note, std::string* text);

// "Daily ", "Weekly ", "Monthly ", "Yearly " for repeat kinds 6 to 9, the
// empty text otherwise. Result 0.
int DescribeRepeatKind(const NoteRecord& note, std::string* text);

}  // namespace olm

#endif  // CLIENT_CORE_REPEAT_TEXT_H_
