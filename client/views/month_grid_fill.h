// Filling a 7 x 7 grid of owner-drawn buttons with one month: the day
// names in the top row, the days in week rows 5 (top) to 0, neighbouring
// months' days where the display flags ask for them (marked as outside the
// month with the BS_NOBORDER bit), today as the default button. The
// floating calendar and the month grid pane both use it.
//
// Cells are indexed column x 7 + row; columns 0-6 are Sunday to Saturday,
// row 6 the day names; row 0 columns 3-6 are not days (the calendar's
// navigation buttons).
#ifndef CLIENT_VIEWS_MONTH_GRID_FILL_H_
#define CLIENT_VIEWS_MONTH_GRID_FILL_H_

#include <array>
#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr int kMonthGridCells = 49;
inline constexpr int kMonthGridDayCells = 38;  // rows 5 to 1, and row 0 columns 0-2
// Font elements of the cells (window kind 6 of the font map).
inline constexpr int kCellElementOutside = 1;
inline constexpr int kCellElementFixed = 2;  // day names and navigation buttons
inline constexpr int kCellElementInside = 3;
inline constexpr int kCellElementToday = 4;

// The four-character texts of the day cells in visit order (rows 5 to 0,
// columns 0 to 6 within a row), and for each whether it lies outside the
// month. `today` is the day number to mark, 0 for none.
struct MonthGridDays {
  std::array<std::string, kMonthGridDayCells> texts;
  std::array<bool, kMonthGridDayCells> outside{};
  std::array<int, kMonthGridDayCells> day{};  // the number shown, 0 when blank
  int todayIndex = -1;                       // visit index of today's cell
};

// weekday: of the 1st (0 Sunday); days: in the month; previousDays: in the
// month before; neighbours: show the neighbouring months' days.
MonthGridDays ComputeMonthGridDays(int weekday, int days, int previousDays, int today, bool neighbours);

// The cell index (column x 7 + row) of a visit index.
inline int MonthGridCellOfVisit(int v) { return (v % 7) * 7 + (5 - v / 7); }

// Fills the cells with the month of `monthTime`; a title window gets the
// month's name. With counts (the month grid pane) no neighbouring days are
// shown and each day carries its busy count (GetBusyHistogramBin of the day
// number minus 1). Returns today's cell (0 when
// the month is not the current one) in *todayCell and the today flag.
void FillMonthGrid(HWND window, HWND titleWindow, const HWND cells[kMonthGridCells], uint32_t monthTime,
                   uint16_t titleFormat, bool withCounts, HWND* todayCell, int* todayFlag);

// The paint style of a cell for PaintOwnerDrawnButton.
ULONG GetCalendarCellStyle(HWND cell, ULONG id);

}  // namespace olm

#endif  // CLIENT_VIEWS_MONTH_GRID_FILL_H_
