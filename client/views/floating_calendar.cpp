// The floating calendar ("Zorvel.Calendar", frame 1025): one month as a
// 7 x 7 grid of owner-drawn buttons (day names, six week rows, and the
// navigation buttons 92, 85, 84, 86 in the bottom row). Picking a day shows
// that day's schedule in the main window.
//
// Two placement modes: normal (owned by the client window, following it,
// by default over the client window's upper-right corner) and desktop
// (while the main frame is minimised: no owner, by default the screen's
// upper-right corner, and a button that restores the main window). Each
// mode keeps its placement, in the profile too.
//
// Cells take drags of kind date and the system menu gives the month as a
// view; the drop rules live with drag and drop.
#include <array>
#include <cstring>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/system_menu.h"
#include "client/toolkit/window_relations.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/month_grid_fill.h"
#include "client/views/tool_placement.h"
#include "foundation/context_file.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

constexpr int kCalendarArea = 6;
constexpr int kFontWindowKind = 6;
constexpr ULONG kFirstCellId = 4096;
constexpr ULONG kRestoreButtonId = 92;
constexpr uint16_t kCalendarClosedOption = 0x4000;
constexpr ULONG kCalendarFrameFlags =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MAXBUTTON | FCF_NOBYTEALIGN | FCF_ACCELTABLE;
constexpr ULONG kCellStyle = WS_VISIBLE | BS_USERBUTTON | BS_NOPOINTERFOCUS | BS_NOBORDER;
constexpr int kNormalMode = 1, kDesktopMode = 0;

// The whole state of the one calendar. Its initial values are also what WM_DESTROY puts back, so
// they must describe a calendar that does not exist yet.
struct CalendarState {
  HWND frame = 0, window = 0;
  PFNWP framePrevious = nullptr;
  HWND owner = 0;
  bool shown = false;
  int mode = kNormalMode;
  bool firstShowPending = true;
  uint32_t month = 0;
  uint16_t titleFormat = 0x42;
  HWND cells[kMonthGridCells] = {};
  HWND todayCell = 0;
  int todayFlag = 0;
  LONG charWidth = 8, ascender = 12, descender = 4;
  LONG maxButtonCx = 48, maxButtonCy = 16;
  LONG cellCx = 0, cellCy = 0, offsetX = 0, offsetY = 0;
  LONG defaultCx = 0, defaultCy = 0;
  ToolPlacement normal, desktop;
  // Points to normal or desktop in this same object, or is null when the current mode has no
  // placement of its own.
  ToolPlacement* current = nullptr;
  ToolPlacementAside beforeMaximize;  // the normal record while the main window is maximized
  // drag state: the announced child (a day cell carries its date, the
  // system menu the shown month as a view)
  ChildDragSpot drag;
  // calls made before the frame exists
  bool pendingMoves = false;
  int pendingMovesValue = 0;
  bool pendingOwner = false;
  int pendingOwnerMode = kNormalMode;
  bool pendingMonth = false;
  uint32_t pendingMonthTime = 0;
};

CalendarState g_cal;  // window thread, and the pending values under the critical section

ToolPlacement& RecordOf(int mode) { return mode == kNormalMode ? g_cal.normal : g_cal.desktop; }

// Cells are numbered column by column from the bottom up, as window coordinates start at the lower
// left. Index 20 is column 2, row 6, a day name with id 4116. Index 21 is column 3, row 0, and so
// gets the restore button's id instead of 4117.
ULONG CellId(int index) {
  const int column = index / 7, row = index % 7;
  if (row == 0 && column >= 3) {
    static const ULONG kNavigation[] = {kRestoreButtonId, IDM_KEY_EARLIER, IDM_KEY_DEFAULT, IDM_KEY_LATER};
    return kNavigation[column - 3];
  }
  return kFirstCellId + static_cast<ULONG>(index);
}

// Navigation ids lie below the first cell id, and row 6 holds the day names; both have the fixed
// look. Today is tested before the border style, since that style only tells days inside the month
// from those outside it.
int CellElementOf(HWND cell, ULONG id) {
  if (id < kFirstCellId || (id - kFirstCellId) % 7 == 6) return kCellElementFixed;
  if (cell == g_cal.todayCell) return kCellElementToday;
  return (WinQueryWindowULong(cell, QWL_STYLE) & BS_NOBORDER) ? kCellElementOutside : kCellElementInside;
}

void SetElement(HWND cell, int element) {
  // Capture is off while the program itself sets the font, so that this is not taken for a change
  // to keep. The former setting is put back rather than simply switched on.
  const bool capture = IsPresParamCaptureOn();
  SetPresParamCapture(false);
  SetWindowFont(cell, kFontWindowKind, element);
  SetPresParamCapture(capture);
}

// The day a cell shows, as a time: 0 when its text holds no day 1..33.
uint32_t DayTimeOfCell(HWND cell) {
  char text[83] = {};
  WinQueryWindowText(cell, sizeof text, text);
  const int d = std::atoi(text);
  if (d < 1 || d > 33) return 0;
  const int row = static_cast<int>((WinQueryWindowUShort(cell, QWS_ID) - kFirstCellId) % 7);
  uint32_t t = std::max<uint32_t>(g_cal.month, kFirstValidTime);
  // Row 5 is the first week and rows 1 and 0 are the last two, so a high number at the top belongs
  // to the month before and a low one at the bottom to the month after. With May shown, 30 in row
  // 5 is 30 April and 4 in row 1 is 4 June.
  if (d > 20 && row == 5) t = StepTimeBack(kUnitMonth, t, t);
  if (d < 15 && row <= 1) t = StepTimeForward(kUnitMonth, t, t);
  // The month begins on day 1, so day 30 takes 29 steps.
  for (int i = 1; i < d; ++i) t = StepTimeForward(kUnitDay, t, t);
  return t;
}

bool MainFrameMinimised() { return IsFrameMinimized(); }

void ShowMonth(uint32_t time) {
  const uint32_t m = TruncateToUnit(kUnitMonth, time);
  // The old cell loses its default mark and today's font before the fill, which overwrites
  // todayCell; afterwards it could no longer be found.
  if (g_cal.todayCell) {
    WinSendMsg(g_cal.todayCell, BM_SETDEFAULT, MPFROMSHORT(0), nullptr);
    SetElement(g_cal.todayCell, kCellElementInside);
  }
  FillMonthGrid(g_cal.window, g_cal.frame, g_cal.cells, m, g_cal.titleFormat, false, &g_cal.todayCell,
                &g_cal.todayFlag);
  if (g_cal.todayCell) {
    SetElement(g_cal.todayCell, kCellElementToday);
    WinSendMsg(g_cal.todayCell, BM_SETDEFAULT, MPFROMSHORT(static_cast<USHORT>(g_cal.todayFlag)), nullptr);
  }
  g_cal.month = m;
  if (g_cal.firstShowPending) {
    // With the main window minimised the frame is only marked as hidden with its owner. It counts
    // as shown although it is not visible, and UM_CALENDAR_SHOWIFHIDDEN looks for exactly that
    // pair when it reveals the calendar.
    if (g_cal.mode == kNormalMode && MainFrameMinimised()) {
      WinSetWindowUShort(g_cal.frame, QWS_FLAGS,
                         static_cast<USHORT>(WinQueryWindowUShort(g_cal.frame, QWS_FLAGS) | FF_OWNERHIDDEN));
      g_cal.shown = true;
    } else {
      ShowCalendarWindow(true);
    }
    g_cal.firstShowPending = false;
  }
}

// Divides the window into seven by seven equal cells and centres a button in each. For a width of
// 353 a cell is 50 wide and the 3 left over give an offset of 1; a button of at most 48 gets a
// margin of 1, so the first column starts at 2.
void LayOut(LONG width, LONG height) {
  g_cal.cellCx = width / 7;
  g_cal.cellCy = height / 7;
  g_cal.offsetX = (width % 7) / 2;
  g_cal.offsetY = (height % 7) / 2;
  const LONG bx = std::min(g_cal.cellCx, g_cal.maxButtonCx), by = std::min(g_cal.cellCy, g_cal.maxButtonCy);
  const LONG mx = (g_cal.cellCx - bx + 1) / 2, my = (g_cal.cellCy - by + 1) / 2;
  WinEnableWindowUpdate(g_cal.window, FALSE);
  for (int i = 0; i < kMonthGridCells; ++i) {
    if (!g_cal.cells[i]) continue;
    const int c = i / 7, r = i % 7;
    WinSetWindowPos(g_cal.cells[i], 0, mx + g_cal.offsetX + g_cal.cellCx * c, my + g_cal.offsetY + g_cal.cellCy * r,
                    bx, by, SWP_MOVE | SWP_SIZE);
  }
  // The first WM_SIZE can come before a month is known; there is nothing to fill in then.
  if (g_cal.month) {
    FillMonthGrid(g_cal.window, 0, g_cal.cells, g_cal.month, g_cal.titleFormat, false, &g_cal.todayCell,
                  &g_cal.todayFlag);
  }
  WinEnableWindowUpdate(g_cal.window, TRUE);
  SWP frame{};
  // The size the frame has now becomes the default for the next placement. A frame without width
  // or height is passed over, so the default never becomes zero.
  if (g_cal.frame && WinQueryWindowPos(g_cal.frame, &frame) && frame.cx && frame.cy) {
    g_cal.defaultCx = frame.cx;
    g_cal.defaultCy = frame.cy;
  }
}

void Paint(HWND hwnd) {
  RECTL update{};
  HPS hps = WinBeginPaint(hwnd, 0, &update);
  FillColorRect(hps, update, GetSchemeColor(kCalendarArea, 0));
  // Lines are drawn only where cells are larger than their buttons both ways; otherwise there is
  // no gap for them. Each line spans just the update rectangle.
  if (g_cal.cellCx > g_cal.maxButtonCx && g_cal.cellCy > g_cal.maxButtonCy) {
    for (int i = 1; i <= 6; ++i) {
      const LONG x = g_cal.cellCx * i + g_cal.offsetX;
      POINTL a{x, update.yTop}, b{x, update.yBottom};
      GpiMove(hps, &a);
      GpiLine(hps, &b);
      const LONG y = g_cal.cellCy * i + g_cal.offsetY;
      POINTL c{update.xLeft, y}, d{update.xRight, y};
      GpiMove(hps, &c);
      GpiLine(hps, &d);
    }
  }
  WinEndPaint(hps);
}

// The corner the calendar stands in by default: the reference's upper
// right, and over the client window below an icon bar along its top or
// left of one along its right edge, so that the calendar covers no icon
// (the client lays out its panes around it).
ToolAnchor CalendarAnchor(HWND reference) {
  ToolAnchor anchor = UpperRightAnchorOf(reference);
  const uint32_t options = GetIconBarOptions();
  const HWND bar = IconBarWindow();
  // A bar that is not a child of the reference does not move the corner. This covers desktop mode,
  // where the reference is the screen.
  if (!bar || WinQueryWindow(bar, QW_PARENT) != reference || (options & kIconBarNotAvailable)) return anchor;
  LONG cx = 0, cy = 0;
  GetIconCellSize(reference, &cx, &cy);
  // Against a bar the corner is not moved out by the border.
  if ((options & kIconBarSideBits) == kIconBarTopSide) anchor.point.y -= cy + WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  if ((options & kIconBarSideBits) == kIconBarRightSide) {
    anchor.point.x -= cx + WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  }
  return anchor;
}

// Places the frame by g_cal.current, so the record for the mode has to be chosen before this runs.
void ApplyPlacement(HWND reference) {
  PlaceToolWindow(g_cal.frame, g_cal.current, g_cal.defaultCx, g_cal.defaultCy, CalendarAnchor(reference));
  KeepToolInsideMaximizedOwner(g_cal.frame, g_cal.current);
}

void Command(USHORT id) {
  switch (id) {
    case IDM_KEY_DEFAULT:
      ShowCalendarMonth(TruncateToUnit(kUnitMonth, static_cast<uint32_t>(sys::Now())));
      return;
    case IDM_KEY_EARLIER:
      ShowCalendarMonth(StepTimeBack(kUnitMonth, g_cal.month, g_cal.month));
      return;
    case IDM_KEY_LATER:
      ShowCalendarMonth(StepTimeForward(kUnitMonth, g_cal.month, g_cal.month));
      return;
    case kRestoreButtonId:
      if (MainFrameMinimised()) {
        WinPostMsg(GetClientFrame(), WM_SYSCOMMAND, MPFROM2SHORT(SC_RESTORE, 0), nullptr);
      }
      return;
  }
  // Ids 4096 to 4144 are the 49 grid positions.
  if (id < kFirstCellId || id > kFirstCellId + 48) return;
  const uint32_t t = DayTimeOfCell(WinWindowFromID(g_cal.window, id));
  // Day names and empty cells hold no day number and do nothing when pressed.
  if (t == 0) return;
  // The schedule of that day in the main window.
  PostToClient(UM_SHOWSCHEDULE, MPFROMLONG(kUnitDay), MPFROMLONG(t));
}

void Close() {
  WinSetWindowPos(g_cal.frame, 0, 0, 0, 0, 0, SWP_DEACTIVATE);
  ShowCalendarWindow(false);
  SWP swp{};
  // Done after hiding, so the change of size is not seen; the next opening starts from a frame
  // that is not maximized.
  if (WinQueryWindowPos(g_cal.frame, &swp) && (swp.fl & SWP_MAXIMIZE)) {
    WinSetWindowPos(g_cal.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
  }
  g_cal.normal.valid = g_cal.desktop.valid = false;
  g_cal.current = nullptr;
  // While this bit is set, ShowCalendarWindow turns a request to show into one to hide. Both
  // placements were dropped above, so a reopened calendar starts in its default corner.
  SetWindowOptions(GetWindowOptions() | kCalendarClosedOption);
}

void CellEmphasis(HWND cell, bool on) {
  PaintDragEmphasis(cell, on, kCalendarArea, GetCalendarCellStyle(cell, WinQueryWindowUShort(cell, QWS_ID)));
}

// Days drag as dates and take drops; the system menu drags the month as a
// view.
MRESULT CellDrag(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::string text;
  const ChildDragSpot& d = g_cal.drag;
  // The text is needed only when a drag begins and UM_DRAGCHILD has announced something to drag;
  // for other messages it stays empty.
  if (WindowDragMessage(msg) == WM_BEGINDRAG && d.kinds) {
    uint16_t format = 0;
    {
      // Only the format is copied under the lock; the text is made after it is released.
      sys::CriticalSection section;
      format = ProcessContext().dateTimeFormat;
    }
    char buffer[kTimeTextSize] = {};
    FormatTimeText(d.kinds == kDragView ? kUnitMonth : kUnitDay, d.value, static_cast<uint16_t>(format | 0x60), buffer);
    text = buffer;
  }
  return RunChildDrag(hwnd, msg, mp1, mp2, &g_cal.drag, text, &CellEmphasis);
}

MRESULT CalendarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      // Stored while the frame is still being created, so g_cal.frame is 0 during the first
      // messages, and the cases below that use it have to allow for that.
      g_cal.window = hwnd;
      const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      TrimSystemMenu(frame);
      FONTMETRICS fm{};
      if (HPS hps = WinGetPS(hwnd)) {
        if (GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
          g_cal.charWidth = fm.lAveCharWidth;
          g_cal.ascender = fm.lMaxAscender;
          g_cal.descender = fm.lMaxDescender;
        }
        WinReleasePS(hps);
      }
      LONG cx = 0, cy = 0;
      GetCalendarDefaultSize(hwnd, &cx, &cy);
      g_cal.defaultCx = cx;
      g_cal.defaultCy = cy;
      // With the fallback metrics this gives 6 * 8 = 48 by 12 + 4 = 16, the same as the initial
      // values in CalendarState.
      g_cal.maxButtonCx = 6 * g_cal.charWidth;
      g_cal.maxButtonCy = g_cal.ascender + g_cal.descender;
      for (int i = 0; i < kMonthGridCells; ++i) {
        // Created without a size, since LayOut places the cells on WM_SIZE. HWND_BOTTOM puts each
        // one behind those before it, so the window order follows the index.
        g_cal.cells[i] = WinCreateWindow(hwnd, WC_BUTTON, "", kCellStyle, 0, 0, 0, 0, hwnd, HWND_BOTTOM, CellId(i),
                                         nullptr, nullptr);
        if (g_cal.cells[i]) SubclassButton(g_cal.cells[i], &ButtonSubclassProc, 6);
      }
      if (const HWND sysMenu = WinWindowFromID(frame, FID_SYSMENU)) SubclassMenu(sysMenu, &MenuSubclassProc);
      // Sent once all cells exist, because it sets the font of each.
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      break;
    }
    case WM_DESTROY:
      // Clears the placements too, so they must have been saved to the profile before the window
      // goes. The test keeps another window of the class from wiping this one's state.
      if (g_cal.window == hwnd) g_cal = CalendarState{};
      break;
    case WM_MOVE:
      // In desktop mode there is no owner, and so nobody to tell.
      if (const HWND owner = g_cal.frame ? WinQueryWindow(g_cal.frame, QW_OWNER) : 0) {
        WinPostMsg(owner, UM_CALENDARMOVED, nullptr, nullptr);
      }
      break;
    case WM_SIZE:
      LayOut(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return nullptr;
    case WM_COMMAND:
      Command(SHORT1FROMMP(mp1));
      return nullptr;
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_CLOSE:
      if (g_cal.frame) Close();
      return nullptr;
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1);
      if (SHORT2FROMMP(mp1) == BN_PAINT && mp2 && ((id >= kFirstCellId && id <= kFirstCellId + 49) ||
                                                   (id >= 71 && id <= 92))) {
        const auto& button = *static_cast<const USERBUTTON*>(PVOIDFROMMP(mp2));
        PaintOwnerDrawnButton(button, kCalendarArea, GetCalendarCellStyle(button.hwnd, id));
        return MRFROMLONG(TRUE);
      }
      break;
    }
    case WM_FOCUSCHANGE:
      if (SHORT1FROMMP(mp2)) {
        if (const HWND client = GetClientWindow()) WinSendMsg(client, UM_FOCUSMOVED, mp1, mp2);
      }
      break;
    case UM_TOOL_SETPLACEMENT:
      // Only the high words, the width and height, are used; the position in the low words is
      // ignored. A zero keeps the former default.
      if (SHORT2FROMMP(mp1)) g_cal.defaultCx = static_cast<SHORT>(SHORT2FROMMP(mp1));
      if (SHORT2FROMMP(mp2)) g_cal.defaultCy = static_cast<SHORT>(SHORT2FROMMP(mp2));
      return nullptr;
    case UM_REFRESHLOOK:
      for (int i = 0; i < kMonthGridCells; ++i) {
        if (!g_cal.cells[i]) continue;
        SetElement(g_cal.cells[i], CellElementOf(g_cal.cells[i], CellId(i)));
        WinInvalidateRect(g_cal.cells[i], nullptr, FALSE);
      }
      return nullptr;
    case UM_PRESPARAMCHANGED: {
      const HWND child = HWNDFROMMP(mp2);
      int colour = 0, font = 0;
      // The sender can also be the frame, passed on by CalendarFrameSubclassProc. Its id lies
      // below the first cell id, so it counts as a fixed element.
      CapturePresParamChange(child, kCalendarArea, CellElementOf(child, WinQueryWindowUShort(child, QWS_ID)),
                             LONGFROMMP(mp1), &colour, &font);
      // Posted, so that the cells are restyled only after the parameter change that is still under
      // way has ended.
      if (colour || font) WinPostMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      return nullptr;
    }
    case UM_CALENDAR_SHOWMONTH:
      ShowMonth(LONGFROMMP(mp1));
      return nullptr;
    case UM_CALENDAR_SHOWIFHIDDEN:
      if (g_cal.frame && !WinIsWindowVisible(g_cal.frame) && g_cal.shown) {
        const USHORT flags = WinQueryWindowUShort(g_cal.frame, QWS_FLAGS);
        // The mark is removed before the frame is shown, so that it does not stay behind on a
        // visible window.
        if (flags & FF_OWNERHIDDEN) WinSetWindowUShort(g_cal.frame, QWS_FLAGS, flags & ~FF_OWNERHIDDEN);
        WinShowWindow(g_cal.frame, TRUE);
      }
      KeepToolInsideMaximizedOwner(g_cal.frame, g_cal.current);
      return nullptr;
    case UM_DRAGCHILD: {
      // Fills the record that CellDrag reads when the drag starts. It is cleared first, so a cell
      // without a day leaves kinds at 0 and the previous child's date is not dragged again.
      ChildDragSpot& d = g_cal.drag;
      d.child = HWNDFROMMP(mp1);
      d.kinds = 0;
      d.value = 0;
      d.checkSource = true;
      if (SHORT1FROMMP(mp2) == FID_SYSMENU) {
        d.kinds = kDragView;
        d.value = g_cal.month;
        d.checkSource = false;
      } else if (d.child) {
        d.value = DayTimeOfCell(d.child);
        if (d.value) d.kinds = kDragDate;
      }
      return nullptr;
    }
    case UM_TOOL_APPLYPLACEMENT:
      ApplyPlacement(HWNDFROMMP(mp1));
      return nullptr;
    case UM_TOOL_SETOWNER:
      if (SHORT1FROMMP(mp1)) {
        WinSetOwner(g_cal.frame, g_cal.owner);
        // While the main window is still minimised the mark stays, and the calendar comes back
        // together with its owner.
        if (!MainFrameMinimised()) {
          WinSetWindowUShort(g_cal.frame, QWS_FLAGS,
                             static_cast<USHORT>(WinQueryWindowUShort(g_cal.frame, QWS_FLAGS) & ~FF_OWNERHIDDEN));
        }
      } else {
        // Detaching saves the owner that attaching puts back, so the two have to alternate: a
        // second detach in a row would save 0.
        g_cal.owner = WinQueryWindow(g_cal.frame, QW_OWNER);
        WinSetOwner(g_cal.frame, 0);
      }
      return nullptr;
    case UM_CALENDAR_SHOWBUTTON:
      // The restore button is visible in desktop mode (0) only.
      if (const HWND b = WinWindowFromID(hwnd, kRestoreButtonId)) WinShowWindow(b, SHORT1FROMMP(mp1) == 0);
      return nullptr;
  }
  if (msg >= UM_CHILDDRAGBASE && WindowDragMessage(msg)) return CellDrag(hwnd, msg, mp1, mp2);
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT CalendarFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The saved procedure is null until CreateCalendarWindow has stored it and again once WM_DESTROY
  // has cleared the state; messages in those moments take the default procedure.
  const PFNWP previous = g_cal.framePrevious ? g_cal.framePrevious : &WinDefWindowProc;
  if (msg == WM_SYSCOMMAND) {
    const USHORT command = SHORT1FROMMP(mp1);
    if (command == SC_APPMENU) {
      WinPostMsg(GetClientFrame(), msg, mp1, mp2);
      return nullptr;
    }
    // With the main window minimised, maximizing the calendar restores the main window instead and
    // leaves the calendar's size alone.
    if (command == SC_MAXIMIZE && MainFrameMinimised()) {
      WinPostMsg(GetClientFrame(), WM_SYSCOMMAND, MPFROM2SHORT(SC_RESTORE, SHORT2FROMMP(mp1)), mp2);
      return nullptr;
    }
    // Here closing means the whole client, so the command goes to the main frame and Close() does
    // not run.
    if (command == SC_CLOSE && MainFrameMinimised()) {
      WinPostMsg(GetClientFrame(), WM_SYSCOMMAND, MPFROMSHORT(SC_CLOSE), mp2);
      return nullptr;
    }
  } else if (msg == WM_PRESPARAMCHANGED && !mp1) {
    if (g_cal.window) WinSendMsg(g_cal.window, UM_PRESPARAMCHANGED, nullptr, MPFROMHWND(hwnd));
  } else if (msg == WM_MENUSELECT) {
    PostToClient(msg, mp1, mp2);
  }
  return previous(hwnd, msg, mp1, mp2);
}

// Before the frame exists the wish is only noted, and CreateCalendarWindow carries it out.
// Attaching is sent, so the owner is in place on return; detaching is posted and happens after the
// current message.
void SetOwnerMode(int mode) {
  if (!g_cal.frame) {
    g_cal.pendingOwner = true;
    g_cal.pendingOwnerMode = mode;
    return;
  }
  if (mode == kNormalMode) {
    WinSendMsg(g_cal.window, UM_TOOL_SETOWNER, MPFROMSHORT(1), nullptr);
  } else {
    WinPostMsg(g_cal.window, UM_TOOL_SETOWNER, MPFROMSHORT(0), nullptr);
  }
}

}  // namespace

int CreateCalendarWindow(HAB hab, HWND client) {
  WinRegisterClass(hab, kCalendarClass, &CalendarWindowProc, CS_CLIPCHILDREN | CS_SYNCPAINT | CS_MOVENOTIFY, 0);
  ULONG flags = kCalendarFrameFlags;
  HWND window = 0;
  const HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kCalendarClass, "", 0, 0, ID_CALENDARFRAME, &window);
  if (!frame) return -1;
  g_cal.frame = frame;
  g_cal.window = window;
  g_cal.owner = client;
  WinSetOwner(frame, client);
  if (IsHelpEnabled()) AssociateHelpInstance(frame);
  g_cal.framePrevious = WinSubclassWindow(frame, &CalendarFrameSubclassProc);
  // Sent before the pending requests are carried out, so the frame has its place before a month
  // can make it visible.
  WinSendMsg(window, UM_TOOL_APPLYPLACEMENT, MPFROMHWND(client), nullptr);
  WinPostMsg(window, UM_CALENDAR_SHOWBUTTON, MPFROMSHORT(static_cast<USHORT>(g_cal.mode)), nullptr);
  bool moves, owner, month;
  int movesValue, ownerMode;
  uint32_t monthTime;
  {
    // The values are copied under the lock and acted on outside it, since two of the calls below
    // enter a critical section themselves.
    sys::CriticalSection section;
    moves = g_cal.pendingMoves;
    movesValue = g_cal.pendingMovesValue;
    owner = g_cal.pendingOwner;
    ownerMode = g_cal.pendingOwnerMode;
    month = g_cal.pendingMonth;
    monthTime = g_cal.pendingMonthTime;
    g_cal.pendingMonth = false;
  }
  if (moves) SetCalendarMovesWithOwner(movesValue);
  if (owner) SetOwnerMode(ownerMode);
  if (month) ShowCalendarMonth(monthTime);
  return 0;
}

HWND CalendarFrame() { return g_cal.frame; }

// Stores the values without drawing; the next LayOut or ShowMonth uses the format.
void SetCalendarState(uint32_t month, uint16_t format) {
  g_cal.titleFormat = format;
  g_cal.month = month;
}

uint32_t GetCalendarMonth() { return g_cal.month; }
uint16_t GetCalendarFormat() { return g_cal.titleFormat; }

// Posting lets other threads call this. Before the window exists only the latest month is
// remembered, and CreateCalendarWindow shows it.
void ShowCalendarMonth(uint32_t time) {
  sys::CriticalSection section;
  if (g_cal.window) {
    WinPostMsg(g_cal.window, UM_CALENDAR_SHOWMONTH, MPFROMLONG(time), nullptr);
  } else {
    g_cal.pendingMonth = true;
    g_cal.pendingMonthTime = time;
  }
}

void ShowCalendarWindow(bool show) {
  if (GetWindowOptions() & kCalendarClosedOption) show = false;
  if (!g_cal.frame) return;
  WinShowWindow(g_cal.frame, show);
  // The owner hears of it only when the state really changes, so repeated calls do not make it lay
  // out its panes again.
  if (show != g_cal.shown) {
    if (const HWND owner = WinQueryWindow(g_cal.frame, QW_OWNER)) WinPostMsg(owner, UM_CALENDARMOVED, nullptr, nullptr);
  }
  g_cal.shown = show;
}

bool IsCalendarShown() { return g_cal.shown; }

void PostCalendarReveal() {
  if (g_cal.window) WinPostMsg(g_cal.window, UM_CALENDAR_SHOWIFHIDDEN, nullptr, nullptr);
}

void PostCalendarPlace(HWND reference) {
  if (g_cal.window) WinPostMsg(g_cal.window, UM_TOOL_APPLYPLACEMENT, MPFROMHWND(reference), nullptr);
}

void SendCalendarPlace(HWND reference) {
  if (g_cal.window) WinSendMsg(g_cal.window, UM_TOOL_APPLYPLACEMENT, MPFROMHWND(reference), nullptr);
}

void PostCalendarDefaultSize(HWND reference, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g_cal.window) return;
  WinPostMsg(g_cal.window, UM_TOOL_SETPLACEMENT, MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(cx)),
             MPFROM2SHORT(static_cast<USHORT>(y), static_cast<USHORT>(cy)));
  // Follows the size message in the queue, so the placement already uses the new default size.
  PostCalendarPlace(reference);
}

void SendCalendarDefaultSize(HWND reference, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g_cal.window) return;
  WinSendMsg(g_cal.window, UM_TOOL_SETPLACEMENT, MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(cx)),
             MPFROM2SHORT(static_cast<USHORT>(y), static_cast<USHORT>(cy)));
  SendCalendarPlace(reference);
}

void SetCalendarMovesWithOwner(int flag) {
  sys::CriticalSection section;
  if (!g_cal.frame) {
    g_cal.pendingMoves = true;
    g_cal.pendingMovesValue = flag;
    return;
  }
  const ULONG style = WinQueryWindowULong(g_cal.frame, QWL_STYLE);
  // The style bit is the reverse of the flag: a flag of 0 sets it and the calendar stays put when
  // its owner moves.
  WinSetWindowULong(g_cal.frame, QWL_STYLE, flag ? (style & ~FS_NOMOVEWITHOWNER) : (style | FS_NOMOVEWITHOWNER));
}

void SetCalendarOwnerMode(int mode) { SetOwnerMode(mode); }

void CaptureCalendarPlacement(HWND reference) {
  // A hidden calendar is not captured, so the last place it was seen in is kept.
  if (!g_cal.shown || !g_cal.frame || !WinIsWindowVisible(g_cal.frame)) return;
  ToolPlacement& record = RecordOf(g_cal.mode);
  g_cal.current = CaptureToolPlacement(&record, g_cal.frame, CalendarAnchor(reference)) ? &record : nullptr;
}

void KeepCalendarPlacementAside(HWND reference) {
  CaptureCalendarPlacement(reference);
  g_cal.beforeMaximize.Keep(g_cal.normal);
}

void PutBackCalendarPlacement(HWND reference) {
  // In desktop mode only the normal record is put back; current goes on pointing to the desktop
  // one.
  if (g_cal.beforeMaximize.PutBack(&g_cal.normal) && g_cal.mode == kNormalMode) {
    g_cal.current = g_cal.normal.valid ? &g_cal.normal : nullptr;
  }
  PostCalendarPlace(reference);
}

// The order matters: the capture has to store the place under the old mode, so g_cal.mode changes
// last. Going to normal mode the old place is measured against the desktop, otherwise against the
// given reference. The mode also serves as the flag for moving with the owner, 1 for normal and 0
// for desktop.
void SetCalendarPlacementMode(HWND reference, int mode) {
  if (mode == g_cal.mode) return;
  SetCalendarMovesWithOwner(mode);
  CaptureCalendarPlacement(mode == kNormalMode ? HWND_DESKTOP : reference);
  ToolPlacement& next = RecordOf(mode);
  g_cal.current = next.valid ? &next : nullptr;
  SetOwnerMode(mode);
  if (g_cal.window) WinPostMsg(g_cal.window, UM_CALENDAR_SHOWBUTTON, MPFROMSHORT(static_cast<USHORT>(mode)), nullptr);
  g_cal.mode = mode;
}

bool CalendarOverlapsWindow(HAB hab, HWND window) {
  if (!g_cal.shown) return false;
  // Meant to be shown but not created yet: the answer is yes, as its place cannot be compared.
  if (!g_cal.frame) return true;
  return WindowsOverlap(hab, g_cal.frame, window) != 0;
}

// Room for seven columns of five average characters and seven rows of one ascender, plus the
// frame. With the fallback metrics the width is 280 - 7 = 273 before borders, and the height 84,
// or 91 on a screen more than 500 high.
void GetCalendarDefaultSize(HWND window, LONG* cx, LONG* cy) {
  LONG charWidth = 8, ascender = 12;
  if (HPS hps = WinGetPS(window)) {
    FONTMETRICS fm{};
    if (GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
      charWidth = fm.lAveCharWidth;
      ascender = fm.lMaxAscender;
    }
    WinReleasePS(hps);
  }
  auto sv = [](LONG id) { return WinQuerySysValue(HWND_DESKTOP, id); };
  *cx = 35 * charWidth + 2 * sv(SV_CXSIZEBORDER) + 2 * sv(SV_CXBORDER) - 7;
  *cy = 7 * ascender + 2 * sv(SV_CYSIZEBORDER) + sv(SV_CYTITLEBAR) + 2 * sv(SV_CYBORDER) + (sv(SV_CYSCREEN) > 500 ? 7 : 0);
}

void RefreshCalendarColors() {
  if (g_cal.window) WinSendMsg(g_cal.window, UM_REFRESHLOOK, nullptr, nullptr);
}

int SaveCalendarPlacement(HAB hab, HWND mainFrame, const char* app) {
  // While the main window is maximized the calendar's place beside the
  // normal window is the one to keep, not the one the maximized window gave.
  if (!IsFrameMaximized()) CaptureCalendarPlacement(GetClientWindow());
  LONG cx = 0, cy = 0;
  GetCalendarDefaultSize(mainFrame ? mainFrame : HWND_DESKTOP, &cx, &cy);
  int rc = 0;
  // While a record is held aside for the maximized window, that one is saved in place of the
  // current normal record.
  const ToolPlacement& normal = g_cal.beforeMaximize.held ? g_cal.beforeMaximize.record : g_cal.normal;
  const struct {
    const ToolPlacement& record;
    const char* key;
  } keys[] = {{normal, kKeyNormalCalendar}, {g_cal.desktop, kKeyDesktopCalendar}};
  for (const auto& k : keys) {
    // A calendar in its default corner and size needs no entry. Deleting the key lets it follow
    // the defaults if the font or screen changes.
    const bool drop = !k.record.valid || (k.record.anchored && k.record.cx == cx && k.record.cy == cy);
    // The result of a deletion does not count, so a key that was not there is no error. Write
    // errors are combined, and any of them makes the result nonzero.
    rc |= drop ? (DeleteProfileKey(hab, app, k.key), 0) : WriteToolPlacement(hab, app, k.key, k.record);
  }
  return rc;
}

int LoadCalendarPlacement(HAB hab, HWND, const char* app) {
  ReadToolPlacement(hab, app, kKeyNormalCalendar, &g_cal.normal);
  // A placement already in use is not replaced by the loaded one.
  if (g_cal.normal.valid && !g_cal.current) g_cal.current = &g_cal.normal;
  return ReadToolPlacement(hab, app, kKeyDesktopCalendar, &g_cal.desktop);
}

int RestoreCalendarPlacement(HAB hab, HWND mainFrame, const char* app) {
  const int rc = LoadCalendarPlacement(hab, mainFrame, app);
  SendCalendarPlace(GetClientWindow());
  return rc;
}

int ResetCalendarPlacement(HAB, HWND mainFrame, const char*) {
  g_cal.normal.valid = g_cal.desktop.valid = false;
  g_cal.current = nullptr;
  LONG cx = 0, cy = 0;
  GetCalendarDefaultSize(mainFrame ? mainFrame : HWND_DESKTOP, &cx, &cy);
  // The position is ignored by UM_TOOL_SETPLACEMENT; what moves the calendar is the placement
  // posted after it, now without a record.
  PostCalendarDefaultSize(GetClientWindow(), -1, -1, cx, cy);
  return 0;
}

}  // namespace olm
