// The client's one current summary request: what the summary pane shows (a
// schedule, a list, a lookup, the phone book), registered with the keeper
// as this client's view (RegisterMonitor, 27). Each request gets a stamp,
// strictly increasing, that the keeper's pushes carry back; pushes with an
// older stamp are ignored by the summary list.
//
// The request belongs to the window thread; the background thread reads
// its stamp, kind, unit, period and sort options (a snapshot under a lock).
#ifndef CLIENT_VIEWS_SUMMARY_REQUEST_H_
#define CLIENT_VIEWS_SUMMARY_REQUEST_H_

#include <cstdint>
#include <string>

#include "client/views/client_views.h"
#include "client/views/summary_types.h"

namespace olm {

// Today's day schedule of any type, stamp 0, kind 2; empties the list.
void ResetSummaryRequest();
uint32_t GetSummaryStart();
uint32_t GetSummaryStamp();
// True when the kind (0: current) is 2 and the unit of `spec` (null: the
// current request's) is `unit`.
bool IsScheduleOfUnit(const NoteRecord* spec, SummaryKind kind, int unit);
// Kinds 1, 2, 4, 6 and 8 (0: the current kind).
bool IsTimedSummaryKind(SummaryKind kind);

// The pure steps of a request: the completed period (for `now`) and the
// list flags the keeper matches by.
void CompleteSummaryPeriod(NoteRecord* request, SummaryKind kind, uint32_t now);
uint16_t ComputeSummaryListFlags(const NoteRecord& request, SummaryKind kind);
// The next stamp after `last` at `now`.
uint32_t NextSummaryStamp(uint32_t last, uint32_t now);

// What the background thread needs of the current request.
struct SummaryRequestView {
  NoteRecord request;
  SummaryKind kind = 0;
  uint32_t stamp = 0;
};
SummaryRequestView SnapshotSummaryRequest();

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_REQUEST_H_
