/*
 * Runs the window that shows the current summary, keeping its whole state in the one PaneState g.
 * PostSummaryRefresh posts a refill; Refill then empties and fills the list container, fills the
 * captions, and chooses between the graph, the month grid and neither. Sizes flow from stored
 * geometry through ApplyPlacement and WM_SIZE to LayoutSummaryPane, whose caption line count comes
 * from the same function that decides which captions are visible. Input from captions and list is
 * turned into messages posted to the owner window. The functions at the end wrap messages to the
 * pane and do nothing, or answer zero, while no pane exists. CreateSummaryPane has to run first.
 */
#include "client/views/summary_pane.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "client/core/date_parser.h"
#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/owner_drawn_button.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/window_titles.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/note_list.h"
#include "client/core/note_labels.h"
#include "client/views/summary_graph.h"
#include "client/views/summary_list.h"
#include "client/views/summary_month.h"
#include "client/views/summary_request.h"
#include "client/views/summary_texts.h"
#include "client/views/view_record.h"
#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

constexpr int kCaptions = kLastCaptionId - kFirstCaptionId + 1;
constexpr int kCaptionArea = 8;  // colour area and font window kind of the captions
constexpr int kListArea = 2;

// Everything the pane remembers between messages. CreateSummaryPane and WM_DESTROY both assign a
// fresh PaneState, so a new field needs a default that is right for a pane with no child windows
// and no list yet.
struct PaneState {
  HWND pane = 0;
  HWND owner = 0;
  HWND list = 0;
  HWND separator = 0;
  LONG w = 8;   // average character width
  LONG L = 16;  // line height
  // The note a refill puts under the list's cursor again: the note of the
  // line the user is on, or one made current for a view still on its way.
  // What the pane answers as its cursored note is read from the list
  // itself, so a command never reaches a note the list does not show.
  uint32_t currentNote = 0;
  // The note whose context menu was opened last. It is not cleared when the menu ends, so a
  // command handled after UM_POPUPENDED can still ask for it.
  uint32_t popupNote = 0;
  bool popupEmphasis = false;
  HWND attached = 0;
  LONG scroll = 0;  // vertical scroll since the last refill
  bool keepScroll = false;
  // Stamp and flags2 seen by the last refill that laid out the pane. Refill compares them with the
  // current values to decide whether the caption area may have changed height.
  uint32_t lastStamp = 0;
  uint16_t lastFlags2 = 0;
  bool refilled = false;  // a refill has laid the captions out once
  bool firstShow = true;
  HWND today = 0;
  bool dropBetween = false;
  ChildDragSpot captionDrag;  // the caption under a drag: its date, or the view
  // Place in the parent window. A negative cx or cy means up to the parent's right or top edge, so
  // these defaults fill the parent until a geometry is set.
  LONG x = 0, y = 0, cx = -1, cy = -1;
  // The colour scheme index the list was last dressed in; -1 until ApplyListLook has run. Paint
  // compares it with the current index to notice a switch.
  int appliedScheme = -1;
};
PaneState g;

// A refill posted and not yet handled stands for every list published
// before it is handled: the refill shows the newest list. The keeper pushes
// the whole view again after each changed note, so a change of many notes
// (a series) publishes many lists while the window thread is busy sending
// them; without this, each would be refilled in turn once it is free.
// Cleared before the refill reads the list, so a list published during a
// refill posts the next one. The background thread sets it, the window
// thread clears it.
std::atomic<bool> g_refillPosted{false};
// Counted after Refill has returned, so a caller that sees the number rise knows the list and
// captions are already filled.
std::atomic<uint64_t> g_refills{0};

// Returns a copy made while the critical section is still held, since the return value is built
// before cs is destroyed. Callers can then read several fields of one consistent record without
// holding the lock.
ContextRecord Context() {
  sys::CriticalSection cs;
  return ProcessContext();
}

bool CalendarStyle() { return !(Context().flags2 & 0x0004); }

HWND Caption(ULONG id) { return WinWindowFromID(g.pane, id); }

// Picks the font element of a caption: 3 for the two titles, 4 for the caption marked as today, 2
// for the rest. It depends on g.today, so the answer for a window changes when MarkToday moves the
// mark.
int CaptionElement(HWND caption) {
  const ULONG id = WinQueryWindowUShort(caption, QWS_ID);
  if (id == 1110 || id == 1127) return 3;
  return caption == g.today ? 4 : 2;
}

void SetCaptionText(ULONG id, const std::string& text) {
  if (HWND c = Caption(id)) WinSetWindowText(c, text.c_str());
}

// Moves the today mark, or just removes it when caption is null. In both halves g.today changes
// before the font is set, because a font change can come back through PresParamChanged, where
// CaptionElement must already see the caption's new role.
void MarkToday(HWND caption) {
  if (caption == g.today) return;
  if (g.today) {
    HWND old = g.today;
    g.today = 0;
    SetWindowFont(old, kCaptionArea, 2);
    WinSendMsg(old, BM_SETDEFAULT, MPFROMSHORT(FALSE), nullptr);
  }
  if (caption) {
    g.today = caption;
    SetWindowFont(caption, kCaptionArea, 4);
    WinSendMsg(caption, BM_SETDEFAULT, MPFROMSHORT(TRUE), nullptr);
  }
}

// Works out the caption line count from the live request rather than from stored state, so a
// resize between refills uses whatever request is current then.
int CurrentLayoutCode() {
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  return GetSummaryCaptionStyle(kind, request.granularity, !CalendarStyle());
}

// Gives each caption a row counted down from the pane's top; y grows upwards in PM. With w 8, L
// 16, W 800 and H 400, caption 1112 is row 2 and gets x 8, y 351 and width 272. Blocks starting in
// the same column overlap on purpose: FillSummaryCaptions shows just the ones that belong to the
// current view.
void PlaceCaptions(LONG W, LONG H) {
  struct Block {
    ULONG first, last;
    LONG x;  // in w
    LONG width;  // in w; negative: the pane's width less that many w
  } blocks[] = {{1110, 1118, 1, 34}, {1119, 1122, 36, 14}, {1123, 1126, 51, 60},
                {1127, 1129, 1, 22},  {1130, 1131, 1, -2},  {1132, 1132, 36, -37}};
  for (const Block& b : blocks) {
    for (ULONG id = b.first; id <= b.last; ++id) {
      const LONG row = id == 1132 ? 0 : static_cast<LONG>(id - b.first);
      const LONG x = b.x * g.w;
      LONG cx = b.width >= 0 ? b.width * g.w : W + b.width * g.w;
      // Keeps the right edge two pixels inside the pane. In an 800 pixel pane with w 8, block 1123
      // starts at 408 and asks for 480, so it is cut to 390; a block starting beyond the edge gets
      // width 0.
      if (x + cx > W - 2) cx = std::max<LONG>(0, W - 2 - x);
      const LONG y = H - (row + 1) * g.L - 1;
      // A row that would fall below the pane's bottom gets height 0 instead of being drawn over
      // the border.
      const LONG cy = y < 1 ? 0 : g.L;
      WinSetWindowPos(Caption(id), 0, x, y, cx, cy, SWP_MOVE | SWP_SIZE);
    }
  }
}

// Puts the list area's stored colours and font on the list and separator. Capture is off
// meanwhile, or these changes would be taken for colours and fonts dropped by the user. The row
// height is set after the font.
void ApplyListLook() {
  SetPresParamCapture(false);
  ApplyAreaColors(g.list, kListArea);
  ApplyAreaColors(g.separator, kListArea);
  SetWindowFont(g.list, kListArea, 2);
  SetPresParamCapture(true);
  SetListRowHeight(g.list);
  g.appliedScheme = GetColorSchemeIndex();
}

// Hides list and separator together when the list is no higher than one line, as happens when the
// captions use up a low pane.
void ShowListIfTall() {
  SWP swp{};
  WinQueryWindowPos(g.list, &swp);
  const bool tall = swp.cy > g.L;
  WinShowWindow(g.list, tall);
  WinShowWindow(g.separator, tall);
}

// Rebuilds the pane from the newest summary list. Updates of the list are held back from before it
// is emptied until it is filled and scrolled, so the user does not see it empty in between.
void Refill() {
  WinEnableWindowUpdate(g.list, FALSE);
  const uint32_t stamp = GetSummaryStamp();
  // The same stamp as last time means the same view delivered again, and then the user's scroll is
  // put back below. A new stamp starts at the top.
  g.keepScroll = stamp == g.lastStamp && g.refilled;
  ClearNoteList(g.list);
  const uint16_t flags2 = Context().flags2;
  // The layout is redone when the line count may differ: on the first refill, for another stamp,
  // or after a change in flags2, whose bit 0x0004 selects list style.
  if (!g.refilled || stamp != g.lastStamp || flags2 != g.lastFlags2) {
    LayoutSummaryPane(g.pane, g.L, 1);
    g.lastStamp = stamp;
    g.lastFlags2 = flags2;
  }
  // Set after the layout above, because LayoutSummaryPane shows the list once this is true. On the
  // first refill the list therefore stays hidden until it has its lines.
  g.refilled = true;
  // Held while the list is filled, the cursor read back and the shown view recorded, so that all
  // three refer to the same published list. Captions need no part of this and are filled after the
  // unlock.
  LockSummaryList(-1);
  FillNoteList(g.list, g.currentNote);
  // A note the new list no longer shows is current no more: nothing is
  // cursored until the user picks a line.
  g.currentNote = QueryCursoredListNote(g.list);
  RecordShownView(g.list);
  UnlockSummaryList();
  const LONG scroll = g.scroll;
  if (g.keepScroll && scroll != 0) {
    WinSendMsg(g.list, CM_SCROLLWINDOW, MPFROMSHORT(CMA_VERTICAL), MPFROMLONG(scroll));
  }
  g.scroll = 0;
  FillSummaryCaptions(g.pane);
  // The pane is created invisible and appears here, with its contents in place. OnSize leaves it
  // hidden for as long as firstShow is set.
  if (g.firstShow) {
    g.firstShow = false;
    WinShowWindow(g.pane, TRUE);
  }
  WinEnableWindowUpdate(g.list, TRUE);
  // Comes after updates are enabled again, so that its decision is the last word on whether list
  // and separator are visible.
  ShowListIfTall();
  WinInvalidateRect(g.pane, nullptr, TRUE);
  if (g.attached) WinPostMsg(g.attached, UM_SUMMARYREFILL, nullptr, nullptr);
  WinPostMsg(g.owner, UM_SUMMARYSHOWN, nullptr, nullptr);
}

// Turns the stored place into a window position. With x 10, cx -1 and a parent 640 wide, the pane
// gets width 630; a result below zero becomes 0. The resulting WM_SIZE leads to the layout of the
// children.
void ApplyPlacement(HWND parent) {
  RECTL rc{};
  WinQueryWindowRect(parent, &rc);
  const LONG cx = g.cx < 0 ? rc.xRight - g.x : g.cx;
  const LONG cy = g.cy < 0 ? rc.yTop - g.y : g.cy;
  WinSetWindowPos(g.pane, 0, g.x, g.y, std::max<LONG>(cx, 0), std::max<LONG>(cy, 0), SWP_MOVE | SWP_SIZE);
}

// Hides the pane when it is lower than four text lines, 64 pixels for L 16, and brings it back
// once there is room, except before the first refill.
void OnSize(LONG W, LONG H) {
  if (H < 4 * g.L) {
    WinShowWindow(g.pane, FALSE);
  } else if (!g.firstShow && !WinIsWindowVisible(g.pane)) {
    WinShowWindow(g.pane, TRUE);
  }
  const bool listShown = WinIsWindowVisible(g.list);
  if (listShown) WinEnableWindowUpdate(g.list, FALSE);
  LayoutSummaryPane(g.pane, g.L, 1);
  if (listShown) {
    WinEnableWindowUpdate(g.list, TRUE);
    // The lowest half line of the list, 8 pixels for L 16, is repainted separately because the
    // list's own updates were held back during the move.
    RECTL strip{0, 0, W, g.L / 2};
    WinInvalidateRect(g.list, &strip, FALSE);
  }
  (void)H;
  WinInvalidateRect(g.pane, nullptr, TRUE);
}

// A scheme change is picked up lazily here, before painting begins, so code that switches schemes
// just has to get the pane repainted. The border is drawn from the full window rectangle, not from
// the update rectangle.
void Paint(HWND hwnd) {
  if (g.appliedScheme != GetColorSchemeIndex()) ApplyListLook();
  RECTL update{};
  HPS hps = WinBeginPaint(hwnd, 0, &update);
  FillColorRect(hps, update, GetSchemeColor(kCaptionArea, 0));
  RECTL all{};
  WinQueryWindowRect(hwnd, &all);
  DrawColorBorder(hps, all, 1, 1, GetSchemeColor(kCaptionArea, 1), GetSchemeColor(kCaptionArea, 0), 0);
  WinEndPaint(hps);
}

void CaptionEmphasis(HWND caption, bool on) {
  PaintDragEmphasis(caption, on, kCaptionArea, GetCaptionButtonStyle(WinQueryWindowUShort(caption, QWS_ID)));
}

// A caption that reads as a date drags and takes that date; the titles
// (and a caption naming notes) stand for the view.
void AnnounceCaption(HWND caption) {
  ChildDragSpot& d = g.captionDrag;
  // The spot is reset first, so a caption that is neither a date nor a title nor a text naming
  // notes ends with kinds 0 and offers nothing to drag.
  d.child = caption;
  d.kinds = 0;
  d.value = 0;
  if (!caption) return;
  uint32_t date = 0;
  GetDateFromWindow(caption, &date);
  if (date) {
    d.kinds = kDragDate;
    d.value = date;
    return;
  }
  const ULONG id = WinQueryWindowUShort(caption, QWS_ID);
  char text[83] = {};
  WinQueryWindowText(caption, sizeof text, text);
  // The match needs the leading space: "12 Notes" counts, a caption starting with "Notes" does
  // not. GetDateFromWindow rejects texts by the same test, so such a caption reaches this point
  // instead of being read as a date.
  if (id == 1110 || id == 1127 || std::strstr(text, " Note")) {
    d.kinds = kDragView;
    d.value = static_cast<uint32_t>(-1);
  }
}

// Relies on UM_DRAGCHILD having filled g.captionDrag through AnnounceCaption. The date is turned
// into text only at the start of a drag; for other messages and for view drags the text stays
// empty.
MRESULT CaptionDrag(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  std::string text;
  const ChildDragSpot& d = g.captionDrag;
  if (WindowDragMessage(msg) == WM_BEGINDRAG && d.kinds == kDragDate) {
    char buffer[kTimeTextSize] = {};
    FormatTimeText(kUnitDay, d.value, static_cast<uint16_t>(Context().dateFormat | 0x60), buffer);
    text = buffer;
  }
  return RunChildDrag(hwnd, msg, mp1, mp2, &g.captionDrag, text, &CaptionEmphasis);
}

// Handles what the container reports. Selecting or opening a line updates currentNote, which the
// next Refill hands to FillNoteList to put the cursor back.
MRESULT ListNotification(USHORT code, MPARAM mp2) {
  switch (code) {
    case CN_ENTER: {
      auto* enter = static_cast<PNOTIFYRECORDENTER>(PVOIDFROMMP(mp2));
      NoteRecord note;
      InitNoteRecord(&note);
      // An id of 0 means the double click or Enter did not hit a note. The client is then asked to
      // add one (code 11) with start and type 0 rather than to revise one (code 15).
      const uint32_t id = enter ? GetListRecordNoteId(enter->pRecord) : 0;
      if (id) {
        g.currentNote = id;
        note.controlNumber = id;
        NotifyClientOfNote(15, note);
      } else {
        note.controlNumber = 0;
        note.startTime = 0;
        note.type = 0;
        NotifyClientOfNote(11, note);
      }
      return nullptr;
    }
    case CN_EMPHASIS: {
      auto* e = static_cast<PNOTIFYRECORDEMPHASIS>(PVOIDFROMMP(mp2));
      // Acts on a record gaining selection and ignores one losing it. Otherwise the deselection
      // that comes with emptying or changing the list could wipe the note a refill is meant to
      // restore.
      if (e && (e->fEmphasisMask & CRA_SELECTED) && e->pRecord && (e->pRecord->flRecordAttr & CRA_SELECTED)) {
        g.currentNote = GetListRecordNoteId(e->pRecord);
      }
      return nullptr;
    }
    case CN_SCROLL: {
      auto* s = static_cast<PNOTIFYSCROLL>(PVOIDFROMMP(mp2));
      // Sums the scroll steps and stops at the top: at 10, a step of -30 gives 0, not -20.
      if (s && (s->fScroll & CMA_VERTICAL)) g.scroll = std::max<LONG>(0, g.scroll + s->lScrollInc);
      return nullptr;
    }
    case CN_HELP:
      WinPostMsg(g.owner, UM_HELPFORID, MPFROMLONG(kSummaryListId), nullptr);
      return nullptr;
    case CN_CONTEXTMENU: {
      PRECORDCORE r = static_cast<PRECORDCORE>(PVOIDFROMMP(mp2));
      const uint32_t id = GetListRecordNoteId(r);
      if (!id) return nullptr;
      g.popupNote = id;
      const int type = GetListRecordNoteType(r);
      // Type 4 has two menus. A start time equal to kPhoneBookStartTime marks a phone book entry,
      // any other start time a phone call; all other types share the general list menu.
      const ULONG menu = type != 4                                        ? ID_LISTPOPUP
                         : GetListRecordStart(r) == kPhoneBookStartTime ? ID_LISTPOPUP_PHONEBOOK
                                                                        : ID_LISTPOPUP_PHONECALL;
      // The mark on the line is taken off again at UM_POPUPENDED, which looks at popupEmphasis to
      // know there is one.
      SetListRecordEmphasis(g.list, r, 1);
      g.popupEmphasis = true;
      // At the pointer (0, 0): a place would be in the owner's coordinates,
      // not the screen's.
      ShowPopupMenu(g.owner, 0, 0, id, menu, 0);
      return nullptr;
    }
    case CN_DRAGAFTER:
    case CN_DRAGOVER:
    case CN_DRAGLEAVE:
    case CN_DROP:
    case CN_DROPHELP:
    case CN_INITDRAG:
      return RunNoteListDrag(g.pane, g.list, code, mp2, &g.dropBetween);
    default:
      return nullptr;
  }
}

// Stores a colour or font dropped on a child. For the list, a colour dropped on the cursored line
// belongs to area 0; other drops, and fonts anywhere in the list, belong to the list area.
void PresParamChanged(HWND child, ULONG ppId) {
  int color = 0, font = 0;
  if (child == g.list) {
    int area = kListArea;
    if ((ppId == PP_FOREGROUNDCOLOR || ppId == PP_BACKGROUNDCOLOR) && IsPointerOnCursoredRecord(g.list, nullptr)) {
      area = 0;
    }
    CapturePresParamChange(child, area, area == 0 ? -1 : 2, ppId, &color, &font);
    if (font) SetListRowHeight(g.list);
    // The drop coloured the list window itself although it was meant for the cursored line, so the
    // list area's own colours are put back.
    if (color && area == 0) ApplyListLook();
    return;
  }
  const ULONG id = WinQueryWindowUShort(child, QWS_ID);
  if (id >= kFirstCaptionId && id <= kLastCaptionId) {
    CapturePresParamChange(child, kCaptionArea, CaptionElement(child), ppId, &color, &font);
    // Only a stored drop: the pane's own font changes come back here too.
    if (color || font) WinPostMsg(g.pane, UM_REFRESHLOOK, nullptr, nullptr);
  }
}

// Reapplies fonts and colours everywhere. The fonts are chosen by CaptionElement, so the today
// caption keeps its distinct look.
void RefreshLook() {
  SetPresParamCapture(false);
  for (ULONG id = kFirstCaptionId; id <= kLastCaptionId; ++id) {
    HWND c = Caption(id);
    SetWindowFont(c, kCaptionArea, CaptionElement(c));
    WinInvalidateRect(c, nullptr, FALSE);
  }
  // Capture is a plain switch, not a counter: ApplyListLook turns it off and leaves it on. Calling
  // that function inside a stretch that needs capture off would end the stretch early.
  SetPresParamCapture(true);
  ApplyListLook();
  WinInvalidateRect(g.pane, nullptr, TRUE);
}

// Drag messages are taken out first, those of the drag layer before those forwarded from a
// caption. A case that returns has dealt with its message; one that breaks lets PM's default
// processing run as well.
MRESULT ClientSummaryWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  if (msg >= UM_CHILDDRAGBASE && WindowDragMessage(msg)) return CaptionDrag(hwnd, msg, mp1, mp2);
  switch (msg) {
    case UM_DRAGCHILD:
      AnnounceCaption(HWNDFROMMP(mp1));
      return nullptr;
    case WM_CREATE: {
      g.pane = hwnd;
      HPS hps = WinGetPS(hwnd);
      FONTMETRICS fm{};
      // If the font cannot be measured, the defaults of 8 and 16 stay. Both sizes are at least 1,
      // so no row or column collapses to nothing.
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        g.w = std::max<LONG>(1, fm.lAveCharWidth);
        g.L = std::max<LONG>(1, fm.lMaxBaselineExt);
      }
      if (hps) WinReleasePS(hps);
      g.currentNote = 0;
      g.firstShow = true;
      // Posted, not sent, because captions and list do not exist yet: CreateSummaryPane makes them
      // after this message returns.
      WinPostMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      return nullptr;
    }
    case WM_DESTROY:
      // The pane's state lives as long as its window: after this nothing
      // reaches the destroyed pane or its parent through SummaryPaneWindow,
      // SummaryPaneOwner or the posting helpers (a hint's "%n" texts then
      // come from the slots), and a refill posted to the dead window is
      // not left standing for the next pane.
      if (g.pane == hwnd) {
        g = PaneState{};
        g_refillPosted = false;
      }
      break;
    case WM_SIZE:
      OnSize(SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return nullptr;
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case WM_COMMAND: {
      const USHORT id = SHORT1FROMMP(mp1);
      if (id >= kFirstCaptionId && id <= kLastCaptionId) OpenDayFromCaption(Caption(id));
      return nullptr;
    }
    case WM_CONTROL: {
      const USHORT id = SHORT1FROMMP(mp1);
      const USHORT code = SHORT2FROMMP(mp1);
      if (id >= kFirstCaptionId && id <= kLastCaptionId && code == BN_PAINT) {
        auto* button = static_cast<PUSERBUTTON>(PVOIDFROMMP(mp2));
        if (button) PaintOwnerDrawnButton(*button, kCaptionArea, GetCaptionButtonStyle(id));
        return MRFROMLONG(TRUE);
      }
      if (id == kSummaryListId) return ListNotification(code, mp2);
      return nullptr;
    }
    case WM_FOCUSCHANGE:
      if (SHORT1FROMMP(mp2) && WinIsChild(HWNDFROMMP(mp1), hwnd)) {
        WinPostMsg(g.owner, UM_FOCUSMOVED, mp1, mp2);
      }
      // Goes on to the default procedure, which sends the focus and activation messages that
      // follow a focus change.
      break;
    case UM_REFRESHLOOK:
      RefreshLook();
      return nullptr;
    case UM_POPUPENDED:
      if (g.attached) WinPostMsg(g.attached, UM_POPUPENDED, mp1, mp2);
      if (g.popupEmphasis) {
        SetListRecordEmphasis(g.list, nullptr, 0);
        g.popupEmphasis = false;
      }
      return nullptr;
    case UM_PRESPARAMCHANGED:
      PresParamChanged(HWNDFROMMP(mp2), LONGFROMMP(mp1));
      return nullptr;
    case UM_FINDTEXT:
      WinPostMsg(g.owner, UM_FINDTEXT, MPFROMLONG(2), mp2);
      return nullptr;
    case UM_SUMMARYREFILL:
      g_refillPosted = false;
      Refill();
      ++g_refills;
      return nullptr;
    case UM_SUMMARYSELECT:
      // Shown under the cursor when the list holds it; else the next
      // refill does so, or forgets it when that list does not hold it.
      if (LONGFROMMP(mp2)) {
        g.currentNote = static_cast<uint32_t>(LONGFROMMP(mp2));
        SelectListNote(g.list, g.currentNote);
      }
      return nullptr;
    case UM_SUMMARYQUERYSELECTION:
    case UM_SUMMARYQUERYCURSOR:
      return MRFROMLONG(QueryCursoredListNote(g.list));
    case UM_SUMMARYRESETSCROLL:
      g.keepScroll = false;
      // With the stamp forgotten, the next refill sees a different one, lays the pane out again
      // and does not restore the scroll, even if the same view is delivered.
      g.lastStamp = 0;
      return nullptr;
    case UM_SUMMARYSCHEME:
      return nullptr;
    case UM_SUMMARYATTACH:
      g.attached = HWNDFROMMP(mp1);
      return nullptr;
    case UM_SUMMARYDETACH:
      g.attached = 0;
      return nullptr;
    // While a chooser is attached, it answers for the context note and runs the searches in place
    // of this pane.
    case UM_SUMMARYQUERYPOPUPITEM:
      if (g.attached) return WinSendMsg(g.attached, msg, mp1, mp2);
      return MRFROMLONG(g.popupNote);
    case UM_SUMMARYFIND: {
      if (g.attached) return WinSendMsg(g.attached, msg, mp1, mp2);
      const ULONG flags = LONGFROMMP(mp1);
      const char* text = static_cast<const char*>(PVOIDFROMMP(mp2));
      int found = 0;
      FindTextInNoteList(g.list, (flags & 0x02) ? 1 : 0, (flags & 0x40) ? 1 : 0, (flags & 0x80) ? 1 : 0,
                         text ? text : "", &found);
      RecordFoundNote(g.list, found);
      WinPostMsg(g.owner, UM_FINDRESULT, MPFROMLONG(found), mp2);
      return nullptr;
    }
    // Stores the numbers without moving anything. UM_SUMMARY_LAYOUT applies them, which is why
    // PostSummaryPlace and SendSummaryPlace can reapply an earlier geometry by sending that
    // message alone.
    case UM_SUMMARY_SETLAYOUT:
      g.x = SHORT1FROMMP(mp1);
      g.cx = SHORT2FROMMP(mp1);
      g.y = SHORT1FROMMP(mp2);
      g.cy = SHORT2FROMMP(mp2);
      return nullptr;
    case UM_SUMMARY_LAYOUT:
      ApplyPlacement(mp1 ? HWNDFROMMP(mp1) : g.owner);
      return nullptr;
    case UM_RENDERTOFILE: {
      const char* name = static_cast<const char*>(PVOIDFROMMP(mp2));
      return MRFROMLONG(name ? ExportNoteListToFile(name, g.list) : -1);
    }
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

HWND SummaryPaneWindow() { return g.pane; }
HWND SummaryPaneOwner() { return g.owner; }

// The result serves twice: LayoutSummaryPane multiplies it by the line height, and
// FillSummaryCaptions shows that many captions from 1110 on. The two must agree, or captions would
// lie under the list.
int GetSummaryCaptionStyle(int kind, int unit, bool listStyle) {
  switch (kind) {
    case 3: case 6: case 8: case 9: case 10: return 1;
    case 1: return 2;
    case 4: return 4;
    case 2:
      if (listStyle) return 2;
      // A week needs 9 lines: title, count and seven days, captions 1110 to 1118. For a month the
      // 7 is just height, since that whole block is hidden then.
      return unit == kUnitWeek ? 9 : unit == kUnitMonth ? 7 : 3;
    default: return 3;
  }
}

// Used both for normal painting and for drag emphasis, so a caption keeps its style while
// something is dragged over it.
ULONG GetCaptionButtonStyle(ULONG id) {
  if (id == 1110 || id == 1127) return 0x400;
  if (id == 1132) return 0x640;
  return 0x440;
}

// Copies the needed values into a posted message, so the note may be a local variable of the
// caller. Other codes, and calls while there is no owner, are ignored.
void NotifyClientOfNote(int code, const NoteRecord& note) {
  if (!g.owner) return;
  switch (code) {
    case 11:
      // The second parameter holds the type in its high word and a flag in its low word: type 4
      // with granularity 6 gives 0x40002.
      WinPostMsg(g.owner, UM_ADDNOTE, MPFROMLONG(note.startTime),
                 MPFROMLONG((static_cast<uint32_t>(note.type) << 16) | (note.granularity == 6 ? 2 : 0)));
      break;
    case 15:
      WinPostMsg(g.owner, UM_REVISENOTE, MPFROMLONG(note.controlNumber), nullptr);
      break;
    case 27:
      WinPostMsg(g.owner, UM_SHOWSCHEDULE, MPFROMLONG(note.granularity), MPFROMLONG(note.startTime));
      break;
    default:
      break;
  }
}

int CreateSummaryPane(HAB hab, HWND parent) {
  if (!WinRegisterClass(hab, kSummaryClass, &ClientSummaryWindowProc, CS_CLIPCHILDREN | CS_CLIPSIBLINGS | CS_SYNCPAINT,
                        0)) {
    return -1;
  }
  // Has to come before WinCreateWindow, because WM_CREATE arrives during that call and stores the
  // pane handle and font sizes in g. A reset afterwards would lose them.
  g = PaneState{};
  g.owner = parent;
  g_refillPosted = false;
  HWND pane = WinCreateWindow(parent, kSummaryClass, "", 0, 0, 0, 0, 0, parent, HWND_TOP, ID_SUMMARY, nullptr,
                              nullptr);
  if (!pane) return -1;
  CreateSummaryGraph(hab, pane);
  CreateSummaryMonth(hab, pane);
  // The children start with no size; the layout message posted at the end places them. Captions go
  // to the bottom of the window order, the list and separator to the top.
  for (ULONG id = kFirstCaptionId; id <= kLastCaptionId; ++id) {
    HWND c = WinCreateWindow(pane, WC_BUTTON, "", BS_USERBUTTON | BS_NOPOINTERFOCUS | BS_NOBORDER, 0, 0, 0, 0, pane,
                             HWND_BOTTOM, id, nullptr, nullptr);
    if (c) SubclassButton(c, &ButtonSubclassProc, static_cast<USHORT>(id));
  }
  g.list = WinCreateWindow(pane, WC_CONTAINER, "", CCS_READONLY | CCS_SINGLESEL, 0, 0, 0, 0, pane, HWND_TOP,
                           kSummaryListId, nullptr, nullptr);
  if (g.list) {
    SubclassContainer(g.list, &ContainerSubclassProc, kListArea);
    SetupNoteListColumns(g.list);
  }
  g.separator = WinCreateWindow(pane, WC_STATIC, "", SS_FGNDFRAME, 0, 0, 0, 0, pane, HWND_TOP, kSummarySeparatorId,
                                nullptr, nullptr);
  WinSetFocus(HWND_DESKTOP, g.list);
  WinPostMsg(pane, UM_SUMMARY_LAYOUT, MPFROMHWND(parent), nullptr);
  return 0;
}

// Divides the pane from the top down into captions, separator and list. With H 400, L 16, three
// caption lines, margin 1 and a border of 1, the captions take 49, the separator sits at y 350 and
// the list fills 349 pixels from y 1.
void LayoutSummaryPane(HWND pane, LONG L, LONG margin) {
  RECTL rc{};
  WinQueryWindowRect(pane, &rc);
  const LONG W = rc.xRight, H = rc.yTop;
  const LONG bx = WinQuerySysValue(HWND_DESKTOP, SV_CXBORDER);
  const LONG by = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  const LONG h = L * CurrentLayoutCode() + margin;
  const LONG listHeight = std::max<LONG>(0, H - h - 2 * by);
  WinSetWindowPos(g.list, 0, bx, by, std::max<LONG>(0, W - 2 * bx), listHeight, SWP_MOVE | SWP_SIZE);
  WinSetWindowPos(g.separator, 0, bx, H - h - by, std::max<LONG>(0, W - 2 * bx), by, SWP_MOVE | SWP_SIZE);
  if (g.refilled) ShowListIfTall();
  PlaceCaptions(W, H);
  SetSummaryGraphGeometry(pane, 36 * g.w, 0, std::max<LONG>(0, W - 36 * g.w), H);
  // The month grid hangs from the pane's top, nine lines less a pixel high (143 for L 16), or the
  // full height of a lower pane.
  const LONG m = std::min(9 * g.L - 1, H);
  SetSummaryMonthGeometry(pane, 24 * g.w, H - m, std::max<LONG>(0, W - 24 * g.w), m);
  WinInvalidateRect(pane, nullptr, TRUE);
}

// Fills texts first and sets visibility last, using the same request and context record
// throughout. Texts are also set on captions that stay hidden, so they do not hold words from an
// earlier view.
void FillSummaryCaptions(HWND pane) {
  (void)pane;
  const uint32_t today = TruncateToUnit(kUnitDay, static_cast<uint32_t>(sys::Now()));
  SummaryRequest request;
  SummaryKind kind = 0;
  GetSummaryRequest(&request, &kind);
  const ContextRecord context = Context();
  const bool calendar = !(context.flags2 & 0x0004);
  const int unit = request.granularity;
  const bool month = kind == 2 && unit == kUnitMonth && calendar;
  const bool calendarSchedule = kind == 2 && calendar;
  bool countAside = kind != 4 && !calendarSchedule;
  if (month) {
    for (ULONG id = 1110; id <= 1118; ++id) WinShowWindow(Caption(id), FALSE);
  }
  std::string title, count, start, end;
  GetViewPeriodText(&title, &count, &start, &end);
  const size_t colon = title.find(':');
  // Keeps just the part of the title before the first colon.
  if (colon != std::string::npos) title.resize(colon);
  // Kind 1 shows its period in the single wide caption 1131, so both ends are joined into one text
  // there.
  if (kind == 1 && !end.empty()) {
    start += " to " + end;
    end.clear();
  }
  // Graph and month grid.
  if (month) {
    ShowSummaryGraph(false);
    SendSummaryMonthDate(request.startTime);
    ShowSummaryMonth(true);
  } else if (calendarSchedule && (unit == kUnitDay || unit == kUnitWeek)) {
    uint32_t from = 0, to = 86400;
    if (context.flags & 0x0010) {
      from = context.workdayStart;
      // The range is in seconds of the day. A workday ending at 23:59 (86340) or later is
      // stretched to 86400, so the graph does not stop a minute short of midnight.
      to = context.workdayEnd >= 86340 ? 86400 : context.workdayEnd;
    }
    SetSummaryGraphRange(from, to, unit == kUnitWeek ? 7 : 1, 4, context.dateFormat, 1);
    ShowSummaryMonth(false);
    ShowSummaryGraph(true);
  } else {
    ShowSummaryGraph(false);
    ShowSummaryMonth(false);
  }
  // Capture stays off until the texts and the today mark are set, because MarkToday changes fonts.
  SetPresParamCapture(false);
  SetCaptionText(1110, title);
  SetCaptionText(1132, count);
  const std::string texts[3] = {countAside ? start : count, countAside ? end : start, countAside ? "" : end};
  for (int i = 0; i < 3; ++i) SetCaptionText(1111 + i, texts[i]);
  HWND newToday = 0;
  // Marks the caption that holds the start date, which depends on where the count went. A calendar
  // week overrides this below, since each of its seven lines is a date of its own.
  if (kind == 2 && request.startTime == today) newToday = Caption(countAside ? 1111 : 1112);
  if (calendarSchedule && unit == kUnitWeek) {
    // Replaces the period texts in 1112 to 1118 with seven consecutive days from the request's
    // start, and marks the one that equals today, if the week contains it.
    uint32_t day = request.startTime;
    newToday = 0;
    for (ULONG id = 1112; id <= 1118; ++id) {
      char text[kTimeTextSize];
      FormatTimeText(kUnitDay, day, context.dateFormat | 0x1060, text);
      SetCaptionText(id, text);
      if (day == today) newToday = Caption(id);
      day = StepTimeForward(kUnitDay, day, day);
    }
  }
  MarkToday(newToday);
  if (month) {
    SetCaptionText(1127, title);
    SetCaptionText(1128, count);
    SetCaptionText(1129, start);
  }
  if (kind == 4) {
    SetCaptionText(1119, GetNoteFieldLabel(request, 381));
    SetCaptionText(1120, GetNoteFieldLabel(request, 383));
    SetCaptionText(1121, GetNoteFieldLabel(request, 382));
    // The length is bounded by the field size, so a field filled to its last byte without a
    // terminating zero is still read correctly.
    SetCaptionText(1123, std::string(request.who, strnlen(request.who, sizeof request.who)));
    SetCaptionText(1124, std::string(request.where, strnlen(request.where, sizeof request.where)));
    SetCaptionText(1125, std::string(request.what, strnlen(request.what, sizeof request.what)));
    const bool book = request.type == 4 && request.startTime == kPhoneBookStartTime;
    // The fourth row belongs to phone book lookups. Otherwise it is emptied, or the comment of an
    // earlier lookup would stay on view.
    SetCaptionText(1122, book ? GetNoteFieldLabel(request, 385) : "");
    SetCaptionText(1126, book ? std::string(request.comment, strnlen(request.comment, sizeof request.comment)) : "");
  }
  if (kind == 1) SetCaptionText(1131, start);
  SetPresParamCapture(true);
  // Visibility.
  const int code = GetSummaryCaptionStyle(kind, unit, !calendar);
  for (ULONG id = 1110; id <= 1118; ++id) {
    WinShowWindow(Caption(id), !month && static_cast<int>(id - 1110) < code && !(kind == 1 && id == 1111));
  }
  for (ULONG id = 1119; id <= 1126; ++id) WinShowWindow(Caption(id), kind == 4);
  for (ULONG id = 1127; id <= 1129; ++id) WinShowWindow(Caption(id), month);
  WinShowWindow(Caption(1130), FALSE);
  WinShowWindow(Caption(1131), kind == 1);
  WinShowWindow(Caption(1132), countAside);
}

// Reads the window's text as a date. An empty text and one naming notes return 0 just like
// success, so callers test *time for 0 and not the return value. Text beyond 50 characters is cut
// off.
int GetDateFromWindow(HWND window, uint32_t* time) {
  *time = 0;
  LogMessage("*** GetDateFromWindow...\n");
  char text[51] = {};
  WinQueryWindowText(window, sizeof text, text);
  if (!text[0]) {
    LogMessage("... failed null string!\n");
    return 0;
  }
  if (strstr(text, " Note")) {
    LogMessage("... failed 'Notes'!\n");
    return 0;
  }
  // Commas become spaces in the local copy, so the parser gets "Mon, 3 Mar" as words parted by
  // blanks; the window's own text is unchanged.
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  DateParseStatus status{};
  uint8_t unit = 0;
  uint32_t result = 0;
  ParseDateTime(&status, GetSummaryStart(), kUnitDay, static_cast<uint16_t>(Context().dateFormat | 0x0002), text,
                &result, &unit);
  // The parser always answers 0 and sets its results even for words it
  // cannot use ("Weekly Schedule"); only its status says whether the text
  // was a date.
  if (status.code != 0) {
    LogMessage("... failed bad converison!\n");
    return status.code;
  }
  *time = result;
  LogMessage("... result is %ld", static_cast<int32_t>(result));
  return 0;
}

// Does nothing when the caption is not a date, so WM_COMMAND can pass any caption here. The date
// is cut to the start of its day before code 27 is posted.
void OpenDayFromCaption(HWND window) {
  uint32_t date = 0;
  GetDateFromWindow(window, &date);
  if (!date) return;
  NoteRecord note;
  InitNoteRecord(&note);
  note.granularity = kUnitDay;
  note.startTime = TruncateToUnit(kUnitDay, date);
  NotifyClientOfNote(27, note);
}

MRESULT SendToSummaryPane(ULONG msg, MPARAM mp1, MPARAM mp2) {
  return g.pane ? WinSendMsg(g.pane, msg, mp1, mp2) : nullptr;
}

// Both messages are sent, so the pane has its new place on return. The order matters: the second
// applies what the first has stored.
void SetSummaryGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g.pane) return;
  WinSendMsg(g.pane, UM_SUMMARY_SETLAYOUT, MPFROM2SHORT(x, cx), MPFROM2SHORT(y, cy));
  WinSendMsg(g.pane, UM_SUMMARY_LAYOUT, MPFROMHWND(parent), nullptr);
}

// Like SetSummaryGeometry but posted: the caller goes on at once, and the pane moves when its
// queue reaches the two messages.
void PostSummaryGeometry(HWND parent, LONG x, LONG y, LONG cx, LONG cy) {
  if (!g.pane) return;
  WinPostMsg(g.pane, UM_SUMMARY_SETLAYOUT, MPFROM2SHORT(x, cx), MPFROM2SHORT(y, cy));
  WinPostMsg(g.pane, UM_SUMMARY_LAYOUT, MPFROMHWND(parent), nullptr);
}

void PostSummaryPlace(HWND parent) {
  if (g.pane) WinPostMsg(g.pane, UM_SUMMARY_LAYOUT, MPFROMHWND(parent), nullptr);
}
void SendSummaryPlace(HWND parent) {
  if (g.pane) WinSendMsg(g.pane, UM_SUMMARY_LAYOUT, MPFROMHWND(parent), nullptr);
}
void SetSummarySchemeHint(int value) {
  if (g.pane) WinSendMsg(g.pane, UM_SUMMARYSCHEME, MPFROMLONG(value), nullptr);
}
int QuerySummaryCursorNote(uint32_t* noteId) {
  *noteId = g.pane ? static_cast<uint32_t>(LONGFROMMR(WinSendMsg(g.pane, UM_SUMMARYQUERYCURSOR, nullptr, nullptr)))
                   : 0;
  return 0;
}
// Answers with the note of the last context menu, or with the attached chooser's answer while
// there is one; QuerySummaryCursorNote always asks this pane's own list.
int QuerySummaryContextNote(uint32_t* noteId) {
  *noteId = g.pane ? static_cast<uint32_t>(LONGFROMMR(WinSendMsg(g.pane, UM_SUMMARYQUERYPOPUPITEM, nullptr, nullptr)))
                   : 0;
  return 0;
}
bool IsSummaryNoteCursored() {
  uint32_t id = 0;
  QuerySummaryCursorNote(&id);
  return id != 0;
}
// Despite the name, the note stays cursored; what is given up is the scroll place. The note is
// read first, then the stamp is reset so the next refill starts afresh.
uint32_t TakeSummaryCursorNote() {
  if (!g.pane) return 0;
  const uint32_t id = static_cast<uint32_t>(LONGFROMMR(WinSendMsg(g.pane, UM_SUMMARYQUERYSELECTION, nullptr, nullptr)));
  WinSendMsg(g.pane, UM_SUMMARYRESETSCROLL, nullptr, nullptr);
  return id;
}
// An id of 0 is ignored by the handler, so this cannot be used to clear the cursor.
void PostSummaryCursorNote(uint32_t id) {
  if (g.pane) WinPostMsg(g.pane, UM_SUMMARYSELECT, nullptr, MPFROMLONG(id));
}
void SendSummaryCursorNote(uint32_t id) {
  if (g.pane) WinSendMsg(g.pane, UM_SUMMARYSELECT, nullptr, MPFROMLONG(id));
}
// The pointer itself is posted, not the text. It has to stay valid until the search has run and,
// with no chooser attached, until the owner has handled UM_FINDRESULT, which carries the same
// pointer.
void PostSummaryFind(ULONG flags, const char* text) {
  if (g.pane) WinPostMsg(g.pane, UM_SUMMARYFIND, MPFROMLONG(flags), MPFROMP(text));
}
void LinkSummaryToChooser(HWND dialog) {
  if (g.pane) WinPostMsg(g.pane, UM_SUMMARYATTACH, MPFROMHWND(dialog), nullptr);
}
void UnlinkSummaryFromChooser() {
  if (g.pane) WinPostMsg(g.pane, UM_SUMMARYDETACH, nullptr, nullptr);
}
void PostSummaryRefresh() {
  // The exchange sets the flag and reads its old value in one step, so of several calls before the
  // refill is handled just one posts a message.
  if (!g.pane || g_refillPosted.exchange(true)) return;
  // If the post fails, no refill will come to clear the flag, and leaving it set would block all
  // later refreshes.
  if (!WinPostMsg(g.pane, UM_SUMMARYREFILL, nullptr, nullptr)) g_refillPosted = false;
}
uint64_t GetSummaryPaneRefillCount() { return g_refills; }
void ShowSummaryPane(bool visible) {
  if (g.pane) WinShowWindow(g.pane, visible);
}
void RefreshSummaryColors() {
  if (g.pane) WinSendMsg(g.pane, UM_REFRESHLOOK, nullptr, nullptr);
}

}  // namespace olm
