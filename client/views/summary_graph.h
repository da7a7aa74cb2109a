// The busy-time graph (window class "Zorvel.ClientSummaryGraph", child
// 1202 of the summary pane): a time axis with one row per day of a day or
// week schedule, on which the busy-time histogram is drawn as bars whose
// height grows with the number of notes overlapping each quarter hour.
// The geometry and the time under a point are pure functions so that they
// can be checked without a window.
#ifndef CLIENT_VIEWS_SUMMARY_GRAPH_H_
#define CLIENT_VIEWS_SUMMARY_GRAPH_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

// The time at a point of the graph (mp1 1: desktop coordinates; mp2 x and
// y in its halves); answers the time.
constexpr ULONG UM_GRAPH_TIMEAT = 4298;

struct GraphGeometry {
  LONG leftMargin = 0;
  LONG rowHeight = 0;
  LONG axisY = 0;
  LONG drawingWidth = 0;
  LONG pixelsPerBin = 0;
  int firstBin = 0;
  int lastBin = -1;
  int binCount = 0;
};

// The geometry of a graph `width` by `height` pixels for the range (seconds
// of the day) with a font of average width `w` and line height `L`. A
// width or bin count of 0 gives 0 pixels per bin (nothing is drawn).
GraphGeometry ComputeGraphGeometry(LONG width, LONG height, LONG w, LONG L, uint32_t rangeStart, uint32_t rangeEnd);
// The baseline of the hour labels in a graph `height` pixels high, for a
// font whose characters rise `ascender` pixels: one row above the axis,
// but never so high that a label's box (its ascender above the baseline
// row) reaches past the graph's top edge, which is the pane's: a font
// taller than the rows it is laid out in lowers its labels instead of
// losing their tops.
LONG GraphLabelBaseline(const GraphGeometry& g, LONG height, LONG ascender);
// The time of day (seconds, rounded to 5 minutes, inside the range) at x,
// and the row at y (0..rows-1).
uint32_t GraphTimeOfDayAt(const GraphGeometry& g, LONG x, uint32_t rangeStart, uint32_t rangeEnd);
int GraphRowAt(const GraphGeometry& g, LONG y, int rows);

// The label of an hour in the graph's format word ("2p", "12a", "14").
std::string FormatGraphHour(int hour);
std::string FormatGraphHourIn(int hour, uint16_t format);

int CreateSummaryGraph(HAB hab, HWND pane);
void SetSummaryGraphGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy);
void PostSummaryGraphGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy);
void PostSummaryGraphPlace(HWND parent);
void ShowSummaryGraph(bool visible);
void SetSummaryGraphRange(uint32_t rangeStart, uint32_t rangeEnd, int rows, int barScale, uint16_t format, int force);
HWND SummaryGraphWindow();

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_GRAPH_H_
