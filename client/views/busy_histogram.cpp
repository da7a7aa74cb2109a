#include "client/views/busy_histogram.h"

#include <algorithm>
#include <atomic>

#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

// Relaxed atomics: one writer (the background thread), readers that accept
// counts of a delivery in progress.
std::atomic<int32_t> g_bins[kBusyBins];
std::atomic<uint32_t> g_binSize{0};

// The first time s + 7201 + k days (before e) at which DST is `inForce`;
// 0 when none.
uint32_t MonthDstBoundary(uint32_t s, uint32_t e, bool inForce) {
  for (uint64_t t = uint64_t{s} + 7201; t < e; t += kDayBin) {
    if (IsDstTime(static_cast<uint32_t>(t)) == inForce) return static_cast<uint32_t>(t);
  }
  return 0;
}

}  // namespace

int BuildBusyHistogram(const NoteRecord* notes, int count, int first, int, int unit, uint32_t s, uint32_t e) {
  if (unit != kUnitDay && unit != kUnitWeek && unit != kUnitMonth) {
    LogMessage("LOGIC ERROR: invalid summary graph request gran: %d\n", unit);
    return 0;
  }
  const bool month = unit == kUnitMonth;
  const uint32_t binSize = month ? kDayBin : kQuarterHourBin;
  const bool dstAtStart = IsDstTime(s);
  const bool dstAtEnd = IsDstTime(e);
  // Day and week: the change falls on a Sunday at 02:00 (bin 8 of the first
  // day); bins from there on move by an hour. Month: note times at or after
  // the boundary move by an hour.
  int binShift = 0;
  int64_t timeShift = 0;
  uint32_t boundary = 0;
  if (dstAtStart != dstAtEnd) {
    if (month) {
      boundary = MonthDstBoundary(s, e, dstAtEnd);
      if (boundary) timeShift = dstAtStart ? -3600 : 3600;
    } else {
      binShift = dstAtStart ? -4 : 4;
    }
  }
  if (first == 0) {
    for (auto& bin : g_bins) bin.store(0, std::memory_order_relaxed);
  }
  g_binSize.store(binSize, std::memory_order_relaxed);
  if (e < s) return 0;
  for (int n = 0; n < count; ++n) {
    const NoteRecord& note = notes[n];
    if (!month && note.granularity >= kUnitDay) continue;
    if (note.privacy & 0x0030) continue;
    if (note.status == 14) continue;
    int64_t start = note.startTime;
    int64_t end = std::max<int64_t>(note.endTime, int64_t{note.startTime} + note.duration);
    if (timeShift) {
      if (start >= boundary) start += timeShift;
      if (end >= boundary) end += timeShift;
    }
    if (end > start) end -= 1;
    if (start > e || end < s) continue;
    const int64_t firstBin = (std::max<int64_t>(start, s) - s) / binSize;
    const int64_t lastBin = (std::min<int64_t>(std::max<int64_t>(end, s), e) - s) / binSize;
    for (int64_t b = firstBin; b <= lastBin; ++b) {
      int64_t moved = b;
      if (binShift && b >= 8) moved += binShift;
      if (moved < 0 || moved >= kBusyBins) continue;
      g_bins[moved].fetch_add(1, std::memory_order_relaxed);
    }
  }
  return 0;
}

int32_t GetBusyHistogramBin(int i) {
  if (i < 0 || i >= kBusyBins) return 0;
  return g_bins[i].load(std::memory_order_relaxed);
}

uint32_t GetBusyHistogramBinSize() { return g_binSize.load(std::memory_order_relaxed); }

}  // namespace olm
