// The note palette ("Zorvel.NotePalette", frame 1061): six cells of a
// value set (1601), one per note type a user creates. Enter or a double
// click opens the note entry dialog for that type; a cell's context menu
// offers Add and Lookup of its type. It follows the calendar's placement
// template with one mode only: owned by the client window, by default with
// its lower-left corner at an anchor the client gives (above the left end
// of the summary pane).
//
// Cells drag a note type (kind 0x80, with flag 0x800) and take drops; the
// drop rules live with drag and drop.
#include <algorithm>
#include <cstdlib>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/system_menu.h"
#include "client/toolkit/window_relations.h"
#include "client/toolkit/window_titles.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/note_palette.h"
#include "client/views/tool_placement.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

// Runs one tool window whose whole state sits in a single record, g_pal, shared by the frame
// procedure, the window procedure and the functions the rest of the client calls. Notices from the
// value set turn into a note type by way of the selected or named cell, and go on to the client as
// posted messages or to the drag layer. The placement path starts with a stored, captured or
// default position and ends in ApplyPlacement, reached by message. WM_CREATE runs while the frame
// is still being created, so code that needs g_pal.frame tests it first. The grid shape in g_pal
// must match the value set's, since cell numbers are worked out from it.
constexpr int kPaletteArea = 9;
constexpr int kCellElement = 3;
// Close sets this bit in the window options; while it is set, ShowNotePalette turns a request to
// show into a hide.
constexpr uint16_t kPaletteClosedOption = 0x2000;
constexpr ULONG kPaletteFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_NOBYTEALIGN;
// A drag that begins less than this many milliseconds after a palette menu ended is ignored.
constexpr ULONG kDragAfterMenuMs = 500;

// A fresh PaletteState means "no palette", and WM_DESTROY assigns one. The pointer current is
// either null or the address of normal in this same record, so a copy of the struct would still
// point into the original.
struct PaletteState {
  HWND frame = 0, window = 0, valueSet = 0;
  PFNWP framePrevious = nullptr;
  bool shown = false;
  // The product is 6 in each shape, so every note type has a cell.
  int columns = 6, rows = 1;
  // Position 0,0 means that no default position has been taken yet.
  SHORT defaultX = 0, defaultY = 0, defaultCx = 0, defaultCy = 0;
  HWND anchorReference = HWND_DESKTOP;
  LONG anchorX = 0, anchorY = 0;
  // Set at creation when the client has given no anchor yet; the first usable anchor then becomes
  // the default position and FollowClient clears the flag.
  bool anchorPending = false;
  // Asks the next ApplyPlacement to leave the palette where it is, provided the current record is
  // valid and not anchored.
  bool skipOnce = false;
  bool overlapped = true;
  bool wasMaximized = false;
  ToolPlacement normal, desktop;
  ToolPlacement* current = nullptr;
  ToolPlacementAside beforeMaximize;  // the normal record while the main window is maximized
  LONG minCx = 0, minCy = 0;
  ULONG menuOpened = 0, menuEnded = 0;
  // Carries a mouse press from UM_CHILDMOUSE to the VN_SELECT that follows, which then opens the
  // cell menu.
  bool contextMenu = false;
  bool menuChosen = false;  // an item of the open cell menu was chosen
};

PaletteState g_pal;  // window thread only

LONG Sv(LONG id) { return WinQuerySysValue(HWND_DESKTOP, id); }

// Rows and columns count from 1, row by row. With three columns, row 2 column 1 gives 1 + (2 - 1)
// * 3 = 4; with two columns the same cell gives 3, so an index holds for the present shape only.
int CellIndex(USHORT row, USHORT column) { return column + (row - 1) * g_pal.columns; }
uint16_t CellNoteType(USHORT row, USHORT column) { return GetPaletteCellNoteType(CellIndex(row, column)); }

// The selected cell's index, 0 when none.
int SelectedIndex() {
  // The reply packs the row in the low half and the column in the high half; a zero in either is
  // taken as no selection.
  const ULONG rc = LONGFROMMR(WinSendMsg(g_pal.valueSet, VM_QUERYSELECTEDITEM, nullptr, nullptr));
  const USHORT row = static_cast<USHORT>(rc & 0xFFFF), column = static_cast<USHORT>(rc >> 16);
  return row && column ? CellIndex(row, column) : 0;
}

POINTL AnchorOnScreen() { return LowerLeftAnchorAt(g_pal.anchorReference, g_pal.anchorX, g_pal.anchorY).point; }

// 0,0 stands for "not given", so an anchor exactly at the origin of its window counts as unknown
// too.
bool AnchorKnown() { return g_pal.anchorX != 0 || g_pal.anchorY != 0; }

// Until the user places the palette, it stands at the client's current
// anchor: the anchor moves with every layout of the main window (its first
// layout comes before the menu bar and the icon bar take their room), and a
// default position taken once from the first anchor would leave the palette
// over the menu bar and the icon bar.
void ApplyPlacement() {
  if (!g_pal.frame) return;
  const ToolPlacement* p = g_pal.current;
  // The flag is used up only in this branch; with an anchored or missing record it stays set and
  // the palette is placed as usual.
  if (p && p->valid && !p->anchored && g_pal.skipOnce) {
    g_pal.skipOnce = false;
  } else {
    ToolAnchor anchor;
    anchor.point = AnchorKnown() ? AnchorOnScreen() : POINTL{g_pal.defaultX, g_pal.defaultY};
    PlaceToolWindow(g_pal.frame, p, g_pal.defaultCx, g_pal.defaultCy, anchor);
  }
  // Runs after a skipped placement as well, because the main window may have been maximized around
  // a palette that did not move.
  KeepToolInsideMaximizedOwner(g_pal.frame, p);
}

// Takes the default position from the anchor once: it does nothing when a default exists already
// or no anchor is known. WM_CREATE calls it through UM_PALETTE_FOLLOWCLIENT, and
// SetNotePaletteAnchor does so while anchorPending is set.
void FollowClient() {
  if (g_pal.defaultX != 0 || g_pal.defaultY != 0) return;
  if (g_pal.anchorX == 0 && g_pal.anchorY == 0) return;
  const POINTL a = AnchorOnScreen();
  g_pal.defaultX = static_cast<SHORT>(a.x);
  g_pal.defaultY = static_cast<SHORT>(a.y);
  g_pal.anchorPending = false;
}

// Corrects the proposed position in place before the frame takes it, and returns true when it
// changed something. Requests without a size, and sizes of zero or less, pass through untouched.
bool AdjustMinimumSize(SWP* swp) {
  if (!(swp->fl & SWP_SIZE)) return false;
  SWP now{};
  WinQueryWindowPos(g_pal.frame, &now);
  bool changed = false;
  if (swp->cx > 0 && swp->cx < g_pal.minCx) {
    // A larger x means the left edge is being dragged, so the right edge must stay put. With a
    // minimum of 60, a window at x 100 asked to go to x 120 with width 40 gets 120 + 40 - 60 = 100
    // and width 60; the right edge remains at 160. The bottom edge is treated alike, since y grows
    // upward.
    if (swp->x > now.x) swp->x = swp->x + swp->cx - g_pal.minCx;
    swp->cx = g_pal.minCx;
    changed = true;
  }
  if (swp->cy > 0 && swp->cy < g_pal.minCy) {
    if (swp->y > now.y) swp->y = swp->y + swp->cy - g_pal.minCy;
    swp->cy = g_pal.minCy;
    changed = true;
  }
  if (changed) BeepAlarm();
  return changed;
}

// Hides the palette without destroying it, so the window and its cells remain for a later show.
// Dropping the records makes the next placement go by the anchor or the default position.
void Close() {
  WinSetWindowPos(g_pal.frame, 0, 0, 0, 0, 0, SWP_DEACTIVATE);
  ShowNotePalette(false);
  SWP swp{};
  if (WinQueryWindowPos(g_pal.frame, &swp) && (swp.fl & SWP_MAXIMIZE)) {
    WinSetWindowPos(g_pal.frame, 0, 0, 0, 0, 0, SWP_RESTORE);
  }
  g_pal.normal.valid = g_pal.desktop.valid = false;
  g_pal.current = nullptr;
  SetWindowOptions(GetWindowOptions() | kPaletteClosedOption);
}

// Answers the value set's notices. With no cell selected the index is 0, which
// GetPaletteCellNoteType maps to type 1, so the posted ids remain valid ones.
MRESULT ValueSetControl(HWND hwnd, USHORT code, MPARAM mp2) {
  switch (code) {
    case VN_SELECT:
    case VN_SETFOCUS:
    case VN_HELP: {
      const int index = SelectedIndex();
      const uint16_t type = GetPaletteCellNoteType(index);
      PostToClient(code == VN_HELP ? UM_HELPFORID : UM_SHOWPROMPT, MPFROMLONG(NoteTypeCommandId(type)), nullptr);
      // The flag is cleared before posting, so one press opens one menu. The popup request is
      // posted and so handled after this notice has returned to the value set.
      if (code == VN_SELECT && g_pal.contextMenu) {
        g_pal.contextMenu = false;
        WinPostMsg(hwnd, UM_PALETTE_POPUP, MPFROMLONG(NoteTypePopupMenuId(type)), nullptr);
      }
      return nullptr;
    }
    case VN_ENTER: {
      // The client opens the note entry dialog for a new note of the type.
      const uint16_t type = GetPaletteCellNoteType(SelectedIndex());
      // The note type travels in the high half of the second parameter: type 5 goes out as
      // 0x00050000.
      PostToClient(UM_ADDNOTE, MPFROMLONG(0), MPFROMLONG(static_cast<ULONG>(type) << 16));
      return nullptr;
    }
    case VN_INITDRAG: {
      // The release of a palette menu must not start a drag.
      const ULONG now = WinGetCurrentTime(WinQueryAnchorBlock(hwnd));
      // The unsigned subtraction gives the elapsed time even when the millisecond timer has
      // wrapped. A menu that ended at 900 blocks a drag at 1200 (300 ms) but not one at 1400.
      if (now - g_pal.menuEnded < kDragAfterMenuMs) return nullptr;
      const auto* init = static_cast<const VSDRAGINIT*>(PVOIDFROMMP(mp2));
      if (!init) return nullptr;
      // The cell comes from the notice, as the dragged cell need not be the selected one.
      const uint16_t type = CellNoteType(init->usRow, init->usColumn);
      return RunWindowDrag(hwnd, WM_BEGINDRAG, nullptr, kDragNoteType | kDragFromPalette, type, std::string());
    }
    case VN_DRAGOVER:
    case VN_DROP:
    case VN_DROPHELP: {
      const auto* over = static_cast<const VSDRAGINFO*>(PVOIDFROMMP(mp2));
      if (!over) return nullptr;
      // Each notice becomes the direct manipulation message it stands for, so the drag layer can
      // treat a cell like a window. Its result is the reply the value set waits for and has to be
      // returned unchanged.
      const ULONG dm = code == VN_DRAGOVER ? DM_DRAGOVER : code == VN_DROP ? DM_DROP : DM_DROPHELP;
      return RunWindowDrag(hwnd, dm, MPFROMP(over->pDragInfo), kDragNoteType, CellNoteType(over->usRow, over->usColumn),
                           std::string());
    }
  }
  return nullptr;
}

MRESULT NotePaletteWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      // WinCreateStdWindow has not returned yet, so CreateNotePalette has stored no handles; the
      // window is recorded here and the frame is found as its parent.
      g_pal.window = hwnd;
      const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
      TrimSystemMenu(frame);
      RemoveSystemMenuItem(frame, SC_MAXIMIZE, 0);
      RemoveSystemMenuItem(frame, SC_RESTORE, 0);
      LONG cx = 0, cy = 0;
      GetNotePaletteDefaultSize(hwnd, &cx, &cy);
      g_pal.defaultCx = static_cast<SHORT>(cx);
      g_pal.defaultCy = static_cast<SHORT>(cy);
      g_pal.defaultX = g_pal.defaultY = 0;
      // An anchor set before the window existed is already in g_pal and is taken now; otherwise
      // the wait for one begins.
      WinSendMsg(hwnd, UM_PALETTE_FOLLOWCLIENT, nullptr, nullptr);
      if (g_pal.defaultX == 0 && g_pal.defaultY == 0) g_pal.anchorPending = true;
      // The smallest frame still has room for one icon inside the borders and below the title bar.
      g_pal.minCx = Sv(SV_CXICON) + 2 * Sv(SV_CXSIZEBORDER);
      g_pal.minCy = Sv(SV_CYICON) + 2 * Sv(SV_CYSIZEBORDER) + Sv(SV_CYTITLEBAR);
      VSCDATA data{sizeof(VSCDATA), static_cast<USHORT>(g_pal.rows), static_cast<USHORT>(g_pal.columns)};
      // Created with no size; WM_SIZE stretches it over the whole window.
      g_pal.valueSet = WinCreateWindow(hwnd, WC_VALUESET, "", WS_VISIBLE | VS_ICON, 0, 0, 0, 0, hwnd, HWND_TOP,
                                       kNotePaletteValueSetId, &data, nullptr);
      if (g_pal.valueSet) SubclassValueSet(g_pal.valueSet, &ValueSetSubclassProc);
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      FillNotePaletteCells(hwnd, g_pal.valueSet);
      break;
    }
    case WM_DESTROY:
      // Clearing the record makes the later calls from outside see null handles and do nothing.
      // The test keeps a window that is not the recorded one from wiping it.
      if (g_pal.window == hwnd) g_pal = PaletteState{};
      break;
    case WM_SIZE: {
      const LONG width = SHORT1FROMMP(mp2), height = SHORT2FROMMP(mp2);
      if (g_pal.valueSet) WinSetWindowPos(g_pal.valueSet, 0, 0, 0, width, height, SWP_MOVE | SWP_SIZE);
      SWP frame{};
      if (g_pal.frame && WinQueryWindowPos(g_pal.frame, &frame)) {
        // The size the user gave becomes the default size, so a later default placement keeps it.
        // During creation g_pal.frame is still null and this part is passed over.
        g_pal.defaultCx = static_cast<SHORT>(frame.cx);
        g_pal.defaultCy = static_cast<SHORT>(frame.cy);
        int columns = 0, rows = 0;
        NotePaletteShape(frame.cx, frame.cy, &columns, &rows);
        if (columns != g_pal.columns || rows != g_pal.rows) {
          // The new shape must be stored before the refill, because FillNotePaletteCells walks the
          // rows and columns of g_pal.
          g_pal.columns = columns;
          g_pal.rows = rows;
          SetNotePaletteGrid(g_pal.valueSet, rows, columns);
          FillNotePaletteCells(hwnd, g_pal.valueSet);
        }
      }
      return nullptr;
    }
    case WM_ADJUSTWINDOWPOS:
      // A nonzero reply tells the sender that the SWP was altered.
      return MRFROMLONG(g_pal.frame && mp1 && AdjustMinimumSize(static_cast<SWP*>(PVOIDFROMMP(mp1))) ? 1 : 0);
    case WM_SETFOCUS:
      // Posted, since PM does not want the focus moved while a focus change is still being
      // handled.
      if (SHORT1FROMMP(mp2)) WinPostMsg(hwnd, UM_SETFOCUS, nullptr, nullptr);
      break;
    case WM_COMMAND:
      // The cell menu's Help item is the help of the cell's note type, as
      // F1 on the cell; Add and Lookup are the client's commands.
      if (SHORT1FROMMP(mp1) == IDM_KEY_HELP) {
        PostToClient(UM_HELPFORID, MPFROMLONG(NoteTypeCommandId(GetPaletteCellNoteType(SelectedIndex()))), nullptr);
        return nullptr;
      }
      PostToClient(WM_COMMAND, mp1, mp2);
      return nullptr;
    case WM_HELP:
      // The value set's VN_HELP already asks the client for the cell's help, so this message ends
      // here and does not reach the default procedure.
      return nullptr;
    case WM_PAINT: {
      RECTL update{};
      HPS hps = WinBeginPaint(hwnd, 0, &update);
      FillColorRect(hps, update, GetSchemeColor(kPaletteArea, 0));
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_CLOSE:
      if (g_pal.frame) Close();
      return nullptr;
    case WM_CONTROL:
      if (SHORT1FROMMP(mp1) == kNotePaletteValueSetId) return ValueSetControl(hwnd, SHORT2FROMMP(mp1), mp2);
      break;
    case WM_INITMENU:
      g_pal.menuChosen = false;
      g_pal.menuOpened = WinGetCurrentTime(WinQueryAnchorBlock(hwnd));
      LogWithValue("Init note palette menu...\n", static_cast<int32_t>(g_pal.menuOpened));
      PostToClient(WM_MENUSELECT, mp1, mp2);
      return nullptr;
    case WM_MENUSELECT:
      // The high half is nonzero when an item was really picked, and zero when the highlight
      // merely moved.
      if (SHORT2FROMMP(mp1)) g_pal.menuChosen = true;
      PostToClient(msg, mp1, mp2);
      // TRUE lets the menu post its command and close.
      return MRFROMLONG(TRUE);
    case WM_MENUEND:
      PostToClient(msg, mp1, mp2);
      // Starts the pause during which VN_INITDRAG is ignored.
      g_pal.menuEnded = WinGetCurrentTime(WinQueryAnchorBlock(hwnd));
      LogWithValue("End note palette menu...\n", static_cast<int32_t>(g_pal.menuEnded));
      WinPostMsg(hwnd, UM_PALETTE_RUNCELL, nullptr, nullptr);
      // The palette is a tool of the main window: the click that opened
      // the cell menu made it the active window, and a menu left without
      // a choice gives the keyboard back to the main window, whose menus
      // and keys the person uses next. A choice goes on to the client,
      // whose window for it (the Add dialog, help) takes the keyboard.
      if (!g_pal.menuChosen) {
        if (const HWND main = GetClientFrame()) WinSetActiveWindow(HWND_DESKTOP, main);
      }
      return nullptr;
    case WM_FOCUSCHANGE:
      // Only the gain of focus is reported; the message still goes on to default processing, which
      // PM needs for activation.
      if (SHORT1FROMMP(mp2)) {
        if (const HWND client = GetClientWindow()) WinSendMsg(client, UM_FOCUSMOVED, mp1, mp2);
      }
      break;
    case UM_SETFOCUS:
      if (g_pal.valueSet) WinSetFocus(HWND_DESKTOP, g_pal.valueSet);
      return nullptr;
    case UM_SCHEMECHANGED:
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return nullptr;
    case UM_TOOL_SETPLACEMENT: {
      // Each parameter holds a coordinate in its low half and a size in its high half. The cast
      // restores the sign: an x of -8 arrives as 0xFFF8 and would otherwise read as 65528. A size
      // of 0 leaves the default size alone.
      POINTL p{static_cast<SHORT>(SHORT1FROMMP(mp1)), static_cast<SHORT>(SHORT1FROMMP(mp2))};
      if (SHORT2FROMMP(mp1)) g_pal.defaultCx = static_cast<SHORT>(SHORT2FROMMP(mp1));
      if (SHORT2FROMMP(mp2)) g_pal.defaultCy = static_cast<SHORT>(SHORT2FROMMP(mp2));
      // The point is in the owner's coordinates, while the defaults are kept in desktop
      // coordinates.
      if (const HWND owner = g_pal.frame ? WinQueryWindow(g_pal.frame, QW_OWNER) : 0) {
        WinMapWindowPoints(owner, HWND_DESKTOP, &p, 1);
      }
      g_pal.defaultX = static_cast<SHORT>(p.x);
      g_pal.defaultY = static_cast<SHORT>(p.y);
      return nullptr;
    }
    case UM_REFRESHLOOK: {
      const bool capture = IsPresParamCaptureOn();
      // Setting colours on the value set raises presentation parameter changes of its own; with
      // capture on, they would be taken for changes by the user. The former setting is put back
      // afterwards, whichever it was.
      SetPresParamCapture(false);
      if (g_pal.valueSet) ApplyAreaColors(g_pal.valueSet, kPaletteArea);
      SetPresParamCapture(capture);
      return nullptr;
    }
    case UM_PRESPARAMCHANGED: {
      int colour = 0, font = 0;
      CapturePresParamChange(HWNDFROMMP(mp2), kPaletteArea, kCellElement, LONGFROMMP(mp1), &colour, &font);
      if (colour || font) WinPostMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      return nullptr;
    }
    case UM_CHILDMOUSE: {
      const ULONG flags = LONGFROMMP(mp2);
      // Flags 0x001 set contextMenu. If the press selects another cell, VN_SELECT clears it and
      // opens the menu, and the following 0x201 finds nothing to do. If the cell was selected
      // before, 0x201 finds the flag still set and posts the missing VN_SELECT.
      if (!(flags & 0x200)) {
        g_pal.contextMenu = (flags & 1) != 0;
      } else if ((flags & 1) && g_pal.contextMenu) {
        // The cell was selected already: no VN_SELECT comes, so ask for one.
        WinPostMsg(hwnd, WM_CONTROL, MPFROM2SHORT(kNotePaletteValueSetId, VN_SELECT), nullptr);
      }
      return nullptr;
    }
    case UM_TOOL_APPLYPLACEMENT:
      if (mp2) g_pal.skipOnce = false;  // the record's place, whatever the last layout asked
      ApplyPlacement();
      return nullptr;
    case UM_PALETTE_FOLLOWCLIENT:
      FollowClient();
      return nullptr;
    case UM_PALETTE_RUNCELL:
      PostToClient(UM_SHOWPROMPT, MPFROMLONG(NoteTypeCommandId(GetPaletteCellNoteType(SelectedIndex()))), nullptr);
      return nullptr;
    case UM_PALETTE_POPUP: {
      POINTL p{};
      // The request carries just the menu id, so the menu opens where the pointer is now,
      // converted to the palette's coordinates.
      WinQueryPointerPos(HWND_DESKTOP, &p);
      WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
      // The palette owns its cell menu: the menu's notices and commands
      // come here (Help is the cell's help; Add and Lookup go on to the
      // client).
      ShowPopupMenu(hwnd, p.x, p.y, 0, LONGFROMMP(mp1), kPopupToWindow);
      return nullptr;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

MRESULT NotePaletteFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The saved procedure is null until WinSubclassWindow has returned and again once WM_DESTROY has
  // cleared g_pal.
  const PFNWP previous = g_pal.framePrevious ? g_pal.framePrevious : &WinDefWindowProc;
  if (msg == WM_ADJUSTWINDOWPOS) {
    // The former procedure goes first, so that the minimum size is enforced on its result. Either
    // one may have altered the SWP, hence the combined reply.
    const ULONG a = LONGFROMMR(previous(hwnd, msg, mp1, mp2));
    const ULONG b = g_pal.window ? LONGFROMMR(WinSendMsg(g_pal.window, msg, mp1, mp2)) : 0;
    return MRFROMLONG(a | b);
  }
  if (msg == WM_SYSCOMMAND) {
    const USHORT command = SHORT1FROMMP(mp1);
    // The palette's frame has no menu bar, so the key for it is handed to the main window's frame.
    if (command == SC_APPMENU) {
      WinPostMsg(GetClientFrame(), msg, mp1, mp2);
      return nullptr;
    }
    // While the main window is minimized, a maximize request restores that window and leaves the
    // palette's size alone.
    if (command == SC_MAXIMIZE && IsFrameMinimized()) {
      WinPostMsg(GetClientFrame(), WM_SYSCOMMAND, MPFROM2SHORT(SC_RESTORE, SHORT2FROMMP(mp1)), mp2);
      return nullptr;
    }
  } else if (msg == WM_PRESPARAMCHANGED && !mp1) {
    if (g_pal.window) WinSendMsg(g_pal.window, UM_PRESPARAMCHANGED, nullptr, MPFROMHWND(hwnd));
  } else if (msg == WM_MENUSELECT) {
    PostToClient(msg, mp1, mp2);
  }
  return previous(hwnd, msg, mp1, mp2);
}

}  // namespace

// The table gives the order of the cells on screen, which differs from the order of the ids in
// TypeSlot.
uint16_t GetPaletteCellNoteType(int index) {
  static const uint16_t kTypes[] = {2, 3, 1, 4, 5, 7};
  return index >= 1 && index <= 6 ? kTypes[index - 1] : 1;
}

namespace {
// Offset of a type within the pointer, command and popup menu ids, each of which is a run of six
// in this order. Cell 2 holds type 3, which has slot 3 and so pointer 1953, command 243 and menu
// 1083. Type 1 and unknown types share slot 0.
int TypeSlot(uint16_t type) {
  switch (type) {
    case 2: return 1;
    case 4: return 2;
    case 3: return 3;
    case 5: return 4;
    case 7: return 5;
    default: return 0;
  }
}
}  // namespace

ULONG NoteTypePointerId(uint16_t type) { return 1950 + TypeSlot(type); }
ULONG NoteTypeCommandId(uint16_t type) { return 240 + TypeSlot(type); }
ULONG NoteTypePopupMenuId(uint16_t type) { return 1080 + TypeSlot(type); }

// Measures the inside, without borders and title bar. An inside of 301 by 100 gives 6 columns, but
// 300 by 100 gives 3, as the ratio must exceed three; a square gives 3, and 100 by 200 gives 2.
// Each result divides 6 evenly, so no cell is left over.
void NotePaletteShape(LONG frameCx, LONG frameCy, int* columns, int* rows) {
  const LONG w = frameCx - 2 * Sv(SV_CXSIZEBORDER);
  const LONG h = frameCy - (2 * Sv(SV_CYSIZEBORDER) + Sv(SV_CYTITLEBAR));
  if (w >= h) {
    *columns = 3 * h < w ? 6 : 3;
  } else {
    *columns = 3 * w < h ? 1 : 2;
  }
  *rows = 6 / *columns;
}

void SetNotePaletteGrid(HWND valueSet, int rows, int columns) {
  if (!valueSet) return;
  VSCDATA data{sizeof(VSCDATA), static_cast<USHORT>(rows), static_cast<USHORT>(columns)};
  WNDPARAMS params{};
  params.fsStatus = WPM_CTLDATA;
  params.cbCtlData = sizeof data;
  params.pCtlData = &data;
  // Sent and not posted, because the structures it points to live on this stack.
  WinSendMsg(valueSet, WM_SETWINDOWPARAMS, MPFROMP(&params), nullptr);
}

void FillNotePaletteCells(HWND window, HWND valueSet) {
  if (!valueSet) return;
  // WinEnableWindowUpdate works on the visible state itself, so turning updates back on for a
  // hidden palette would mark it visible.
  const bool frozen = WinIsWindowVisible(window);
  if (frozen) WinEnableWindowUpdate(window, FALSE);
  for (int row = 1; row <= g_pal.rows; ++row) {
    for (int column = 1; column <= g_pal.columns; ++column) {
      const uint16_t type = GetPaletteCellNoteType(CellIndex(static_cast<USHORT>(row), static_cast<USHORT>(column)));
      const MPARAM cell = MPFROM2SHORT(static_cast<USHORT>(row), static_cast<USHORT>(column));
      WinSendMsg(valueSet, VM_SETITEM, cell, MPFROMLONG(LoadPointerCached(NoteTypePointerId(type))));
      // Without these attributes the value set would raise no drag or drop notices for the cell.
      WinSendMsg(valueSet, VM_SETITEMATTR, cell, MPFROM2SHORT(VIA_ICON | VIA_DRAGGABLE | VIA_DROPONABLE, TRUE));
    }
  }
  if (frozen) WinEnableWindowUpdate(window, TRUE);
}

// Depends on the present grid shape. Gaps are a sixth of an icon, with the division done last: for
// six columns, icons of 32 and borders of 4, the width is 8 + 192 + 7 * 32 / 6 = 237, whereas
// dividing first would give 235.
void GetNotePaletteDefaultSize(HWND, LONG* cx, LONG* cy) {
  *cx = 2 * Sv(SV_CXSIZEBORDER) + Sv(SV_CXICON) * g_pal.columns + (g_pal.columns + 1) * Sv(SV_CXICON) / 6;
  *cy = 2 * Sv(SV_CYSIZEBORDER) + Sv(SV_CYTITLEBAR) + Sv(SV_CYICON) * g_pal.rows + (g_pal.rows + 1) * Sv(SV_CYICON) / 6;
}

// Builds the palette hidden and returns 0, or -1 when the frame cannot be created. The owner is
// set before the first placement, and the frame appears when ShowNotePalette is called.
int CreateNotePalette(HAB hab, HWND client) {
  WinRegisterClass(hab, kNotePaletteClass, &NotePaletteWindowProc, CS_CLIPCHILDREN | CS_MOVENOTIFY, 0);
  ULONG flags = kPaletteFrameFlags;
  HWND window = 0;
  const std::string title = MakeWindowTitle(ID_NOTEPALETTEFRAME);
  const HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, 0, &flags, kNotePaletteClass, title.c_str(), 0, 0, ID_NOTEPALETTEFRAME, &window);
  if (!frame) return -1;
  g_pal.frame = frame;
  g_pal.window = window;
  WinSetOwner(frame, client);
  if (IsHelpEnabled()) AssociateHelpInstance(frame);
  g_pal.framePrevious = WinSubclassWindow(frame, &NotePaletteFrameSubclassProc);
  WinSendMsg(window, UM_TOOL_APPLYPLACEMENT, MPFROMHWND(client), nullptr);
  return 0;
}

HWND NotePaletteFrame() { return g_pal.frame; }

void ShowNotePalette(bool show) {
  if (GetWindowOptions() & kPaletteClosedOption) show = false;
  if (!g_pal.frame) return;
  WinShowWindow(g_pal.frame, show);
  g_pal.shown = show;
}

bool IsNotePaletteShown() { return g_pal.shown; }

void PostNotePalettePlace() {
  if (g_pal.window) WinPostMsg(g_pal.window, UM_TOOL_APPLYPLACEMENT, nullptr, nullptr);
}

void SendNotePalettePlace() {
  if (g_pal.window) WinSendMsg(g_pal.window, UM_TOOL_APPLYPLACEMENT, nullptr, nullptr);
}

void PostNotePaletteGeometry(HWND reference, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g_pal.window) return;
  // The geometry must arrive before the request to apply it, and posting both to the same window
  // keeps that order. Each value is cut to 16 bits.
  WinPostMsg(g_pal.window, UM_TOOL_SETPLACEMENT, MPFROM2SHORT(static_cast<USHORT>(x), static_cast<USHORT>(cx)),
             MPFROM2SHORT(static_cast<USHORT>(y), static_cast<USHORT>(cy)));
  WinPostMsg(g_pal.window, UM_TOOL_APPLYPLACEMENT, MPFROMHWND(reference), nullptr);
}

void PostNotePaletteSchemeChange() {
  if (g_pal.window) WinPostMsg(g_pal.window, UM_SCHEMECHANGED, nullptr, nullptr);
}

void RefreshNotePaletteColors() {
  if (g_pal.window) WinSendMsg(g_pal.window, UM_REFRESHLOOK, nullptr, nullptr);
}

// Stores the new anchor and decides whether the coming layout may move a freely placed palette.
// The palette counts as over the client when it overlaps the client window but not its summary
// pane.
void SetNotePaletteAnchor(HWND reference, LONG x, LONG y) {
  g_pal.anchorReference = reference;
  g_pal.anchorX = x;
  g_pal.anchorY = y;
  const bool maximized = IsFrameMaximized();
  if (g_pal.current && g_pal.frame && !g_pal.current->anchored) {
    const HAB hab = WinQueryAnchorBlock(reference);
    const HWND summary = WinWindowFromID(reference, ID_SUMMARY);
    const bool over = WindowsOverlap(hab, g_pal.frame, reference) && !(summary && WindowsOverlap(hab, g_pal.frame, summary));
    if (over) {
      // Here wasMaximized is still the state of the previous call. A palette that comes to lie
      // over the client just after a maximized layout is placed again; on the next call overlapped
      // is already true and it is left alone.
      if (g_pal.overlapped || !g_pal.wasMaximized) g_pal.skipOnce = true;
      g_pal.overlapped = true;
    } else {
      g_pal.overlapped = false;
    }
  } else {
    g_pal.overlapped = false;
  }
  g_pal.wasMaximized = maximized;
  if (g_pal.anchorPending && g_pal.window) WinSendMsg(g_pal.window, UM_PALETTE_FOLLOWCLIENT, nullptr, nullptr);
}

void CaptureNotePalettePlacement(int) {
  // A hidden palette keeps its last record, which its present window position must not replace.
  if (!g_pal.shown || !g_pal.frame || !WinIsWindowVisible(g_pal.frame)) return;
  ToolAnchor anchor;
  anchor.point = AnchorOnScreen();
  g_pal.current = CaptureToolPlacement(&g_pal.normal, g_pal.frame, anchor) ? &g_pal.normal : nullptr;
}

void KeepNotePalettePlacementAside() {
  // Brings the normal record up to date first, so the copy set aside is the place the palette has
  // now.
  CaptureNotePalettePlacement(1);
  g_pal.beforeMaximize.Keep(g_pal.normal);
}

void PutBackNotePalettePlacement() {
  if (g_pal.beforeMaximize.PutBack(&g_pal.normal)) g_pal.current = g_pal.normal.valid ? &g_pal.normal : nullptr;
  // The nonzero second parameter cancels a pending skip, so the record's place really is applied.
  if (g_pal.window) WinPostMsg(g_pal.window, UM_TOOL_APPLYPLACEMENT, nullptr, MPFROMSHORT(1));
}

int SaveNotePalettePlacement(HAB hab, HWND mainFrame, const char* app) {
  // While the main window is maximized the palette's place beside the
  // normal window is the one to keep, not the one the maximized window gave.
  if (!IsFrameMaximized()) CaptureNotePalettePlacement(0);
  LONG cx = 0, cy = 0;
  GetNotePaletteDefaultSize(mainFrame, &cx, &cy);
  // While a record is set aside, it is the one for the normal window and takes precedence.
  const ToolPlacement& n = g_pal.beforeMaximize.held ? g_pal.beforeMaximize.record : g_pal.normal;
  int rc = 0;
  // An anchored palette of default size needs no entry, as a missing one leads to the same place;
  // an anchored one of another size is written.
  if (!n.valid || (n.anchored && n.cx == cx && n.cy == cy)) {
    DeleteProfileKey(hab, app, kKeyNormalNotePalette);
  } else {
    rc |= WriteToolPlacement(hab, app, kKeyNormalNotePalette, n);
  }
  // The palette has no desktop mode: a stored desktop placement is kept as read.
  if (g_pal.desktop.valid) {
    rc |= WriteToolPlacement(hab, app, kKeyDesktopNotePalette, g_pal.desktop);
  } else {
    DeleteProfileKey(hab, app, kKeyDesktopNotePalette);
  }
  return rc;
}

int LoadNotePalettePlacement(HAB hab, HWND, const char* app) {
  ReadToolPlacement(hab, app, kKeyNormalNotePalette, &g_pal.normal);
  if (g_pal.normal.valid && !g_pal.current) g_pal.current = &g_pal.normal;
  return ReadToolPlacement(hab, app, kKeyDesktopNotePalette, &g_pal.desktop);
}

int RestoreNotePalettePlacement(HAB hab, HWND mainFrame, const char* app) {
  const int rc = LoadNotePalettePlacement(hab, mainFrame, app);
  // Sent, so the palette has been placed by the time this returns.
  SendNotePalettePlace();
  return rc;
}

int ResetNotePalettePlacement(HAB, HWND mainFrame, const char*) {
  g_pal.normal.valid = g_pal.desktop.valid = false;
  g_pal.current = nullptr;
  // The shape is changed to six by one just for the size calculation, then put back. The value set
  // still has the old grid, and WM_SIZE rebuilds it only if the shape in g_pal differs from the
  // new one; leaving 6 and 1 here would keep the old grid in place.
  const int columns = g_pal.columns, rows = g_pal.rows;
  g_pal.columns = 6;
  g_pal.rows = 1;
  LONG cx = 0, cy = 0;
  GetNotePaletteDefaultSize(mainFrame, &cx, &cy);
  g_pal.columns = columns;
  g_pal.rows = rows;
  PostNotePaletteGeometry(GetClientWindow(), g_pal.anchorX, g_pal.anchorY, cx, cy);
  return 0;
}

}  // namespace olm
