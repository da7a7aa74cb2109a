// Building the lines of a summary list from the notes the keeper pushes:
// one SummaryEntry per note with its held and marked flags and its line
// text, the overlap marks over the whole list, the name sort keys and the
// sort by them. Pure: the caller passes the settings it read.
#ifndef CLIENT_VIEWS_SUMMARY_ENTRIES_H_
#define CLIENT_VIEWS_SUMMARY_ENTRIES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "client/views/summary_types.h"
#include "foundation/note_record.h"

namespace olm {

// A list under construction (owned by the background thread).
struct SummaryListBuild {
  std::vector<SummaryEntry> entries;
  std::vector<std::string> keys;  // one per entry while sort options are set
  bool sorted = false;            // keys are kept for this list
  int finestUnit = 10;
  uint16_t piecesPending = 0;
  int overlapCount = 0;
};

// What the lines depend on besides the notes.
struct SummaryLineSettings {
  uint32_t now = 0;
  uint32_t holdUntil = 0;     // reminders held until this time
  uint16_t dateFormat = 0;    // the context's date format word
  uint16_t contextFlags = 0;  // the context's flag word
  uint16_t displayFlags = 0;  // the context's list display word
  uint16_t sortOptions = 0;   // the request's specialFlags
};

// Appends the entries for `count` notes at index `first` (at most up to
// kMaxSummaryEntries entries in all) and feeds kind-2 notes to the busy
// histogram. The caller has sized nothing: entries grow as needed.
int BuildSummaryEntries(const NoteRecord* notes, int count, SummaryListBuild* list, int first, int kind, int unit,
                        uint32_t periodStart, uint32_t periodEnd, const SummaryLineSettings& settings);

// Marks overlapping entries (flag 0x0002) and returns the number of
// overlapping pairs: pairs i < j in list order where i has an end after its
// start (not before the lowest valid time) and j starts before i ends;
// marked (done) entries take no part. One sweep, O(n log n).
int MarkSummaryOverlaps(SummaryEntry* entries, int count);
// The same count by testing every pair (for checks and benchmarks).
int CountSummaryOverlapsBruteForce(const SummaryEntry* entries, int count);

// The sort key text of a note for the sort options (a name in last-name or
// first-name order, or one of the texts), at most 119 characters.
std::string FormatPersonName(const NoteRecord& note, uint16_t options);

// Case-blind comparison of two keys, reversed under kSortDescending.
int CompareSummaryKeys(const std::string& a, const std::string& b, uint16_t options);

// Orders the entries by their keys (the list's keys are then released).
void SortSummaryEntries(SummaryListBuild* list, uint16_t options);

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_ENTRIES_H_
