// The lines of the client's summary list and the kinds of summary.
//
// A SummaryEntry is one line of the list the summary pane shows: the note's
// id, period, unit and type, its marks, and the formatted line text. The
// list lives only in this process (it is built from the keeper's pushes),
// so the entry is a plain in-memory struct; its size is kept at 424 bytes.
#ifndef CLIENT_VIEWS_SUMMARY_TYPES_H_
#define CLIENT_VIEWS_SUMMARY_TYPES_H_

#include <cstddef>
#include <cstdint>

namespace olm {

// SummaryKind values.
enum : uint8_t {
  kSummaryFreePeriod = 1,
  kSummarySchedule = 2,
  kSummaryToDo = 3,
  kSummaryLookup = 4,
  kSummaryUnset = 5,
  kSummaryOverdue = 6,
  kSummaryInbox = 8,
  kSummaryPhoneBook = 9,
  kSummaryFloating = 10,
};

constexpr int kMaxSummaryEntries = 9999;
constexpr int kSummaryLineLength = 400;
constexpr size_t kSummaryTextSize = 406;  // the line, its zero byte, and slack

// Entry flags.
constexpr uint16_t kEntryMarked = 0x0001;    // the note is done (specialFlags 0x0010)
constexpr uint16_t kEntryOverlaps = 0x0002;  // overlaps another entry
constexpr uint16_t kEntryHeld = 0x0004;      // its reminder is held

// The list flags the request carries to the keeper (its generalFlags).
constexpr uint16_t kListPeriodOnly = 0x0010;
constexpr uint16_t kListContains = 0x0040;
constexpr uint16_t kListPhoneBook = 0x0080;
constexpr uint16_t kListStateMatch = 0x1000;
constexpr uint16_t kListTypeIndex = 0x2000;
constexpr uint16_t kListStatusRange = 0x8000;

// Sort options (the request's specialFlags).
constexpr uint16_t kSortComment = 0x0008;
constexpr uint16_t kSortWhat = 0x0004;
constexpr uint16_t kSortWhere = 0x0002;
constexpr uint16_t kSortLastName = 0x0100;
constexpr uint16_t kSortFirstName = 0x0200;
constexpr uint16_t kSortDescending = 0x4000;

struct SummaryEntry {
  uint32_t controlNumber = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t unit = 0;
  uint8_t type = 0;
  uint16_t flags = 0;
  uint16_t rank = 0;
  char text[kSummaryTextSize] = {};
};
static_assert(sizeof(SummaryEntry) == 424);

constexpr size_t kSortKeySize = 120;  // 119 characters and the zero byte

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_TYPES_H_
