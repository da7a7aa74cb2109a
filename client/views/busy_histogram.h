// The busy-time histogram of the current unit schedule: 1400 counters of
// the notes that overlap each bin (quarter hours of a day or week, days of
// a month). The summary list builder fills it from every piece of a
// delivery; the busy-time graph and the month grid read it.
//
// Written by the background thread while a delivery is built, read by the
// window thread; a read during a delivery may see partial counts (the
// pane's refill after publication shows complete ones).
#ifndef CLIENT_VIEWS_BUSY_HISTOGRAM_H_
#define CLIENT_VIEWS_BUSY_HISTOGRAM_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace olm {

constexpr int kBusyBins = 1400;
constexpr uint32_t kQuarterHourBin = 900;
constexpr uint32_t kDayBin = 86400;

// Adds `count` notes to the counters for a schedule of `unit` (6, 7 or 8)
// over [periodStart, periodEnd]; `first` 0 (the first piece) clears them
// first. Any other unit is logged and leaves the counters alone. Returns 0.
int BuildBusyHistogram(const NoteRecord* notes, int count, int first, int kind, int unit, uint32_t periodStart,
                       uint32_t periodEnd);

// Counter i (0..1399), else 0.
int32_t GetBusyHistogramBin(int i);
// The bin size of the last build (900 or 86400; 0 before any).
uint32_t GetBusyHistogramBinSize();

}  // namespace olm

#endif  // CLIENT_VIEWS_BUSY_HISTOGRAM_H_
