// The month grid (window class "Zorvel.ClientSummaryMonth", child 1203 of
// the summary pane): for a month schedule, a row of day names and six
// rows of day numbers, each day with the number of its notes from the
// busy-time histogram (the month fill the floating calendar uses too).
// Clicking a day opens that day's schedule.
//
// Cells are owner-drawn buttons with ids 8192 + 7c + r (c the weekday
// column from Sunday, r the row from the bottom; row 6 the day names).
#ifndef CLIENT_VIEWS_SUMMARY_MONTH_H_
#define CLIENT_VIEWS_SUMMARY_MONTH_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

constexpr ULONG kMonthCellBase = 8192;
constexpr ULONG MonthCellId(int column, int row) { return kMonthCellBase + 7 * column + row; }

// Cell placement for a grid of `width` by `height` (border widths bx, by;
// font w, L, A): the origin, pitch and cell size.
struct MonthCellLayout {
  LONG x0 = 0, y0 = 0, px = 0, py = 0, cellWidth = 0, cellHeight = 0;
};
MonthCellLayout ComputeMonthCellLayout(LONG width, LONG height, LONG bx, LONG by, LONG w, LONG L, LONG A);

int CreateSummaryMonth(HAB hab, HWND pane);
void SetSummaryMonthGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy);
void PostSummaryMonthPlace(HWND parent);
void SendSummaryMonthPlace(HWND parent);
void ShowSummaryMonth(bool visible);
void SendSummaryMonthDate(uint32_t time);
HWND SummaryMonthWindow();
// The start of the month shown.
uint32_t SummaryMonthShown();

}  // namespace olm

#endif  // CLIENT_VIEWS_SUMMARY_MONTH_H_
