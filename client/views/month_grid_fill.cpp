/*
 * Turns a month into the texts of a grid of buttons. A blank-padded template string holds the day
 * numbers in four-character groups; ComputeMonthGridDays edits it for the month's length and
 * neighbours, then cuts the cells from a starting group that depends on the first weekday, without
 * touching a window. FillMonthGrid gathers the month layout and display flags, calls it and writes
 * the result into the cells. The BS_NOBORDER bit it leaves on a cell is what GetCalendarCellStyle
 * later reads.
 */
#include "client/views/month_grid_fill.h"

#include <cstdio>
#include <cstring>

#include "client/core/date_time_text.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/presparam_capture.h"
#include "client/views/busy_histogram.h"
#include "client/views/client_views.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

constexpr int kFontWindowKind = 6;
constexpr uint16_t kNeighbourDaysFlag = 0x0400;
constexpr ULONG kOutsideBit = BS_NOBORDER;

// The day template: 30 blanks, days 1 to 31 right-aligned in groups of
// four (day d in group d + 6, its last digit at 4 (d + 6) + 2), blanks,
// and "XXXX" at the end: 213 characters.
std::string DayTemplate() {
  std::string t(213, ' ');
  for (int d = 1; d <= 31; ++d) {
    const int last = 4 * (d + 6) + 2;
    if (d >= 10) t[last - 1] = static_cast<char>('0' + d / 10);
    t[last] = static_cast<char>('0' + d % 10);
  }
  t.replace(209, 4, "XXXX");
  return t;
}

// Writes a group's two digit places, with a blank before a one-digit number. Numbers must stay
// below 100.
void PutNumber(std::string* t, int group, int number) {
  const int last = 4 * group + 2;
  (*t)[last - 1] = number >= 10 ? static_cast<char>('0' + number / 10) : ' ';
  (*t)[last] = static_cast<char>('0' + number % 10);
}

// Capture is off while the font is set and then returns to its earlier state, so a caller that
// already had it off keeps it off.
void SetCellElement(HWND cell, int element) {
  const bool capture = IsPresParamCaptureOn();
  SetPresParamCapture(false);
  SetWindowFont(cell, kFontWindowKind, element);
  SetPresParamCapture(capture);
}

LONG TextWidth(HPS hps, const char* text) {
  POINTL box[TXTBOX_COUNT]{};
  GpiQueryTextBox(hps, static_cast<LONG>(std::strlen(text)), text, TXTBOX_COUNT, box);
  return box[TXTBOX_TOPRIGHT].x - box[TXTBOX_TOPLEFT].x;
}

}  // namespace

MonthGridDays ComputeMonthGridDays(int w, int n, int p, int today, bool neighbours) {
  std::string t = DayTemplate();
  if (neighbours) {
    // Group 6, just before day 1, gets the previous month's last day p, with lower numbers to its
    // left.
    for (int g = 6 - w, day = p - w; g <= 6; ++g, ++day) {
      if (g >= 0 && day > 0) PutNumber(&t, g, day);
    }
    // Day n sits in group n + 6, so the next month begins at n + 7; 44 - w is the last group a
    // cell shows.
    for (int g = n + 7, day = 1; g < 45 - w; ++g, ++day) PutNumber(&t, g, day);
  } else {
    // Blanks the template's days past n: for n = 28 from offset 140, where day 29's group starts.
    for (int i = 4 * (n + 7); i <= 4 * 38 && i < static_cast<int>(t.size()); ++i) t[i] = ' ';
  }
  MonthGridDays days;
  for (int v = 0; v < kMonthGridDayCells; ++v) {
    // With the 1st on a Wednesday (w = 3), cell 3 reads group 7, which is day 1. The last day
    // lands at most on cell 6 + 31 - 1 = 36, so it always has a cell.
    const int group = v + 7 - w;
    days.texts[v] = t.substr(4 * group, 4);
    const int d = std::atoi(days.texts[v].c_str());
    const int row = 5 - v / 7;
    days.day[v] = d;
    // The numbers alone decide: the top row holds at most day 7 of this month, the two bottom rows
    // none of its days below 23. A blank counts as 0, so blanks after the month are marked outside
    // and blanks before it are not.
    days.outside[v] = (d > 20 && row == 5) || (d < 15 && row <= 1);
    if (today > 0 && d == today && !days.outside[v]) days.todayIndex = v;
  }
  return days;
}

void FillMonthGrid(HWND window, HWND titleWindow, const HWND cells[kMonthGridCells], uint32_t monthTime,
                   uint16_t titleFormat, bool withCounts, HWND* todayCell, int* todayFlag) {
  uint16_t displayFlags;
  {
    sys::CriticalSection section;
    displayFlags = ProcessContext().displayFlags;
  }
  // Counts are looked up by the number shown, so the next month's day 3 would pick up the count of
  // this month's 3rd; with counts the neighbours stay out.
  const bool neighbours = (displayFlags & kNeighbourDaysFlag) && !withCounts;
  // Only a visible window is frozen and later thawed, because thawing marks a window visible and
  // would reveal a hidden one.
  const bool frozen = window && WinIsWindowVisible(window);
  if (frozen) WinEnableWindowUpdate(window, FALSE);

  // Day names as long as the top-left cell allows.
  int nameLength = 3;
  if (const HWND topLeft = cells[6]) {
    RECTL rc{};
    WinQueryWindowRect(topLeft, &rc);
    if (HPS hps = WinGetPS(topLeft)) {
      const LONG width = rc.xRight - rc.xLeft;
      if (width < TextWidth(hps, "Wed")) nameLength = 2;
      if (width < TextWidth(hps, "We")) nameLength = 1;
      WinReleasePS(hps);
    }
  }
  static const char kNames[] = "Sun Mon Tue Wed Thu Fri Sat ";
  for (int c = 0; c < 7; ++c) {
    const std::string name = " " + std::string(kNames + 4 * c, nameLength);
    if (cells[c * 7 + 6]) WinSetWindowText(cells[c * 7 + 6], name.c_str());
  }

  BrokenDownTime first{};
  uint32_t monthStart = 0;
  int n = 0, today = 0;
  GetMonthLayout(monthTime, &first, &monthStart, &n, &today);
  const int w = first.weekday;
  const int p = GetDaysInMonth(StepTimeBack(kUnitMonth, monthStart, monthStart));
  const MonthGridDays days = ComputeMonthGridDays(w, n, p, today, neighbours);

  if (titleWindow) {
    char title[kTimeTextSize];
    FormatTimeText(kUnitMonth, monthTime, titleFormat, title);
    WinSetWindowText(titleWindow, title);
  }

  *todayCell = 0;
  *todayFlag = 0;
  for (int v = 0; v < kMonthGridDayCells; ++v) {
    const HWND cell = cells[MonthGridCellOfVisit(v)];
    if (!cell) continue;
    const bool outside = days.outside[v];
    const ULONG style = WinQueryWindowULong(cell, QWL_STYLE);
    const ULONG wanted = outside ? (style | kOutsideBit) : (style & ~kOutsideBit);
    // The font follows the bit, so it is set only when the bit changes.
    if (wanted != style) {
      WinSetWindowULong(cell, QWL_STYLE, wanted);
      SetCellElement(cell, outside ? kCellElementOutside : kCellElementInside);
    }
    std::string text = days.texts[v];
    const int d = days.day[v];
    if (withCounts) {
      text.resize(3);  // the number, right-aligned in three places
      if (d >= 1 && d <= n) {
        const int32_t count = GetBusyHistogramBin(d - 1);
        if (count >= 100) {
          text += "(**)";
        } else if (count > 0) {
          text += "(" + std::to_string(count) + ")";
        }
      }
    }
    WinSetWindowText(cell, text.c_str());
    if (v == days.todayIndex) {
      *todayCell = cell;
      *todayFlag = 1;
      WinSendMsg(cell, BM_SETDEFAULT, MPFROMSHORT(1), nullptr);
    }
  }
  SetGlyphLabels(window);
  if (frozen) WinEnableWindowUpdate(window, TRUE);
}

ULONG GetCalendarCellStyle(HWND cell, ULONG id) {
  // For an id of 4096 plus the cell index, remainder 6 is the top row: 4102 - 4096 = 6 is Sunday's
  // name.
  if ((id >= 4096 && (id - 4096) % 7 == 6) || (id >= 71 && id <= 92)) return 0x640;
  return (WinQueryWindowULong(cell, QWL_STYLE) & kOutsideBit) ? 0x1600 : 0x600;
}

}  // namespace olm
