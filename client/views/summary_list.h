// The client's summary list: the keeper's pushes for the current request
// (MonitorNotes 30 and 31) become a list of at most 9999 SummaryEntry
// lines, sorted, with overlap and held marks, published whole for the
// window thread.
//
// Threads: the background thread alone builds and publishes. Publishing
// holds the list mutex and the process-wide critical section while it
// swaps the list in, so readers that hold either see a count that belongs
// to its entries. The pane's refill holds the list mutex for its walk; the
// per-entry accessors take the critical section themselves.
//
// Update state: a pending mark set when a request is sent and cleared (with
// the update event posted) when its list is published or the send failed.
#ifndef CLIENT_VIEWS_SUMMARY_LIST_H_
#define CLIENT_VIEWS_SUMMARY_LIST_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "client/views/client_views.h"
#include "client/views/summary_types.h"

namespace olm {

// ReceiveSummaryList is declared in client_views.h.

// Readers of the published list (entries numbered 1..count).
int GetSummaryEntryCount();
int GetSummaryOverlapCount();
// The line, prefixed "~* " (overlapping) or two blanks while the list has
// overlaps; empty outside 1..count.
std::string GetSummaryEntryText(int n);
int GetSummaryEntryType(int n);           // 1 outside
uint32_t GetSummaryEntryStart(int n);     // 0 outside
uint32_t GetSummaryEntryNoteId(int n);    // 0 outside
uint16_t GetSummaryEntryFlags(int n);     // 0 outside
// CollectSummaryNoteIds is declared in client_views.h.
constexpr int GetMaxSummaryEntries() { return kMaxSummaryEntries; }
constexpr int GetSummaryLineLength() { return kSummaryLineLength; }

// Free periods of the current summary into the ValueList `slots` (kind 1,
// of `slotsSize` bytes); see free_time.h.
int FindFreeTimeInSummary(uint8_t* slots, size_t slotsSize, int maxSlots, uint32_t dayStart, uint32_t dayEnd,
                          uint32_t minLength, uint32_t margin);

// The list mutex: `timeout` in ms, -1 without limit. 0 held, -1 time-out.
int LockSummaryList(int timeout);
void UnlockSummaryList();

bool IsSummaryUpdatePending();
void MarkSummaryUpdatePending();
// Waits (0 and above 15000 mean 15000 ms) while an update is pending. 0.
int WaitForSummaryUpdate(int milliseconds);
int SignalSummaryUpdate();
// Tells the summary pane that a new list is published.
void PostSummaryListChanged();

// Empties the published list and forgets pieces of a list under
// construction (a new request was sent).
void ClearPublishedSummary();

// Statistics of the list builder, for benchmarks.
struct SummaryListStats {
  uint64_t publishes = 0;
  size_t peakEntries = 0;
};
SummaryListStats GetSummaryListStats();
// A copy of the published entries (benchmarks).
std::vector<SummaryEntry> CopyPublishedSummary();

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_LIST_H_
