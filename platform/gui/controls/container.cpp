// The container's window procedure: its messages, input, scrolling,
// notifications and the drag messages.
#include "platform/gui/controls/container.h"

#include <algorithm>
#include <cstring>

#include "platform/gui/controls/container_view.h"
#include "platform/gui/controls/control_notify.h"
#include "platform/gui/controls/drag_answer.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/frame_ids.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/controls/scroll_bar.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/controls/control_classes.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_create.h"

namespace gui {

// Turns container messages into changes of one ContainerState and into notifications to the owner
// window. The window procedure sorts messages into record, field, scroll and drag groups; their
// handlers change the model or the scroll offsets, mark the layout stale, then adjust the scroll
// bars and invalidate. Mouse and keyboard selection ends in ApplyEmphasis, which invalidates
// before it notifies. The owner may remove records while it handles a notification, so the
// selection code looks a record up in the model again before it goes on using it. Two functions at
// the end let callers outside the window procedure hit-test a desktop point and set the drop
// emphasis on the same state.
std::shared_ptr<ContainerState> ContainerStateOf(HWND hwnd) {
  return ControlState<ContainerState>(hwnd, "#37");
}

namespace {

// The emphasis bits whose changes the owner hears of.
constexpr ULONG kNotifiedEmphasis = CRA_SELECTED | CRA_CURSORED | CRA_INUSE | CRA_PICKED;

// Pairs the error code with the failure answer, because that answer differs by message: FALSE, 0
// or -1.
MRESULT Fail(ULONG code, MRESULT answer) {
  SetLastError(code);
  return answer;
}

// Queries that answer a record need two distinct outcomes: null means that nothing matched, -1
// means that the arguments were wrong.
MRESULT ErrorRecord() { return reinterpret_cast<MRESULT>(static_cast<intptr_t>(-1)); }

// Single selection is the absence of both other styles. A CCS_EXTENDSEL container is therefore
// neither single here nor multiple in MultipleSelect, so MoveTo selects as it moves the cursor
// there, as it does with single selection.
bool SingleSelect(HWND hwnd) {
  return !(WinQueryWindowULong(hwnd, QWL_STYLE) & (CCS_MULTIPLESEL | CCS_EXTENDSEL));
}

bool MultipleSelect(HWND hwnd) { return (WinQueryWindowULong(hwnd, QWL_STYLE) & CCS_MULTIPLESEL) != 0; }

void InvalidateAll(HWND hwnd) { WinInvalidateRect(hwnd, nullptr, FALSE); }

void InvalidateRecord(HWND hwnd, ContainerState& s, PRECORDCORE r) {
  RECTL rc;
  // The rectangle is widened past icon and text and runs on to the right edge of the view. With a
  // record at 10..50 and a view ending at 200, the strip 9..200 is invalidated, two pixels taller
  // at top and bottom. A record without a rectangle needs no redraw.
  if (CnrRecordRect(hwnd, s, r, CMA_ICON | CMA_TEXT, &rc)) {
    rc.xLeft -= 1;
    rc.yBottom -= 2;
    rc.xRight = std::max(rc.xRight + 1, s.layout.view_area.xRight);
    rc.yTop += 2;
    WinInvalidateRect(hwnd, &rc, FALSE);
  }
}

// Pixels per scroll bar step. The lower bound of 1 matters because UpdateScrollBars divides by
// these units, and a row height or character width of 0 would otherwise reach that division.
LONG UnitY(const CnrLayout& l) { return l.view == CV_ICON ? 8 : std::max<LONG>(1, l.base_row_height); }
LONG UnitX(const CnrLayout& l) { return std::max<LONG>(1, l.font.average_width); }

// Shows, places and sets the scroll bars for the current layout.
void UpdateScrollBars(HWND hwnd, ContainerState& s) {
  const CnrLayout& l = EnsureCnrLayout(hwnd, s);
  const HWND vs = WinWindowFromID(hwnd, kCnrVScrollId);
  const HWND hs = WinWindowFromID(hwnd, kCnrHScrollId);
  auto place = [](HWND sb, bool show, const RECTL& r) {
    if (!sb) return;
    SWP swp{};
    WinQueryWindowPos(sb, &swp);
    const bool visible = WinIsWindowVisible(sb);
    if (!show) {
      if (visible) WinShowWindow(sb, FALSE);
      return;
    }
    // A bar that already sits in the right place is left alone. This function runs on every
    // WM_PAINT, so an unconditional move would reposition the bars with each paint.
    if (!visible || swp.x != r.xLeft || swp.y != r.yBottom || swp.cx != r.xRight - r.xLeft ||
        swp.cy != r.yTop - r.yBottom) {
      WinSetWindowPos(sb, HWND_TOP, r.xLeft, r.yBottom, r.xRight - r.xLeft, r.yTop - r.yBottom,
                      SWP_MOVE | SWP_SIZE | SWP_SHOW | SWP_ZORDER);
    }
  };
  const LONG cxv = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  place(vs, l.vscroll, RECTL{l.cx - cxv, l.view_area.yBottom, l.cx, l.view_area.yTop});
  place(hs, l.hscroll, RECTL{0, 0, l.view_area.xRight, l.view_area.yBottom});
  if (vs && l.vscroll) {
    const LONG unit = UnitY(l);
    // Rounded up so that a partial last step stays reachable: a maximum offset of 50 with unit 20
    // gives (50 + 19) / 20 = 3 steps. Step 3 stands for 60 pixels, which ScrollTo clamps back to
    // 50.
    const LONG last = (CnrMaxScrollY(l) + unit - 1) / unit;
    const LONG view = std::max<LONG>(1, (l.view_area.yTop - l.view_area.yBottom) / unit);
    // Positions travel as 16-bit values, so larger ones saturate at 32767, the highest that
    // ScrollMessage still reads back as non-negative through its SHORT cast.
    WinSendMsg(vs, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(std::min<LONG>(s.scroll_y / unit, 32767))),
               MPFROM2SHORT(0, static_cast<USHORT>(std::min<LONG>(last, 32767))));
    // The thumb shows the visible part of the whole in steps: 10 visible steps and 3 to scroll
    // make a thumb of 10 out of 13.
    WinSendMsg(vs, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(static_cast<USHORT>(std::min<LONG>(view, 32767)),
                            static_cast<USHORT>(std::min<LONG>(view + last, 32767))),
               nullptr);
  }
  if (hs && l.hscroll) {
    const LONG unit = UnitX(l);
    const LONG last = (CnrMaxScrollX(l) + unit - 1) / unit;
    const LONG view = std::max<LONG>(1, (l.view_area.xRight - l.view_area.xLeft) / unit);
    WinSendMsg(hs, SBM_SETSCROLLBAR, MPFROMSHORT(static_cast<USHORT>(std::min<LONG>(s.scroll_x / unit, 32767))),
               MPFROM2SHORT(0, static_cast<USHORT>(std::min<LONG>(last, 32767))));
    WinSendMsg(hs, SBM_SETTHUMBSIZE,
               MPFROM2SHORT(static_cast<USHORT>(std::min<LONG>(view, 32767)),
                            static_cast<USHORT>(std::min<LONG>(view + last, 32767))),
               nullptr);
  }
}

// After a change of content or settings: a new layout, and a redraw unless
// the caller asked for none.
void Changed(HWND hwnd, ContainerState& s, bool redraw) {
  MarkCnrLayoutDirty(s);
  // The layout is already marked stale at this point, so a caller that declines the redraw only
  // postpones the work: the next WM_PAINT calls UpdateScrollBars, which asks for the layout again.
  if (!redraw) return;
  UpdateScrollBars(hwnd, s);
  InvalidateAll(hwnd);
}

// Scrolls to an offset (clamped); tells the owner how far it went.
void ScrollTo(HWND hwnd, ContainerState& s, LONG x, LONG y) {
  const CnrLayout& l = EnsureCnrLayout(hwnd, s);
  x = std::clamp<LONG>(x, 0, CnrMaxScrollX(l));
  y = std::clamp<LONG>(y, 0, CnrMaxScrollY(l));
  // The distances are taken after clamping, so the owner hears of the real movement: at offset 90
  // with a maximum of 100, a request for 130 reports 10. A request that changes nothing ends here
  // without redraw or notification.
  const LONG dx = x - s.scroll_x, dy = y - s.scroll_y;
  if (!dx && !dy) return;
  s.scroll_x = x;
  s.scroll_y = y;
  UpdateScrollBars(hwnd, s);
  InvalidateAll(hwnd);
  // The offsets, bars and invalidation are finished before the owner is called, so an owner that
  // queries the container from CN_SCROLL sees the new position. A move along both axes sends two
  // notifications, vertical first.
  if (dy) {
    NOTIFYSCROLL ns{hwnd, dy, CMA_VERTICAL};
    NotifyOwner(hwnd, CN_SCROLL, &ns);
  }
  if (dx) {
    NOTIFYSCROLL ns{hwnd, dx, CMA_HORIZONTAL};
    NotifyOwner(hwnd, CN_SCROLL, &ns);
  }
}

void EnsureVisible(HWND hwnd, ContainerState& s, PRECORDCORE r) {
  RECTL rc;
  if (!CnrRecordRect(hwnd, s, r, CMA_ICON | CMA_TEXT, &rc)) return;
  const RECTL& v = s.layout.view_area;
  LONG x = s.scroll_x, y = s.scroll_y;
  // Scrolling down by d lifts the record by d; its top stays in view even
  // when the record is taller than the view.
  if (rc.yBottom < v.yBottom) y += v.yBottom - rc.yBottom;
  // Corrects the step above when it pushed the top out of view. For a view of 0..100 and a record
  // of -50..90, y first grows by 50, which would put the top at 140; taking 40 back leaves a
  // scroll of 10 and the top exactly at 100.
  if (rc.yTop + (y - s.scroll_y) > v.yTop) y -= rc.yTop + (y - s.scroll_y) - v.yTop;
  // Sideways scrolling follows the record in icon view alone; other views keep their horizontal
  // offset. The left edge is tested last and so wins when the record is wider than the view.
  if (s.layout.view == CV_ICON) {
    if (rc.xRight > v.xRight) x += rc.xRight - v.xRight;
    if (rc.xLeft - (x - s.scroll_x) < v.xLeft) x -= v.xLeft - (rc.xLeft - (x - s.scroll_x));
  }
  ScrollTo(hwnd, s, x, y);
}

// Applies an emphasis change, redraws what changed and tells the owner.
bool ApplyEmphasis(HWND hwnd, ContainerState& s, PRECORDCORE r, bool on, ULONG bits) {
  std::vector<EmphasisChange> changes;
  // The model decides what really changes and lists it in a local vector, which stays intact even
  // if the owner sends further emphasis messages while it is being walked. False means that the
  // model refused the request, and nothing is redrawn or reported then.
  if (!s.model.SetEmphasis(r, on, bits, SingleSelect(hwnd), &changes)) return false;
  if (!r) InvalidateAll(hwnd);
  // This is a separate loop so that the changed records are invalidated before the first
  // notification; once the owner has been called, a later entry may point to a record that is
  // gone.
  for (const EmphasisChange& c : changes) InvalidateRecord(hwnd, s, c.record);
  for (const EmphasisChange& c : changes) {
    // The owner may have removed a record in answer to an earlier change.
    if (!(c.mask & kNotifiedEmphasis) || !s.model.IsInserted(c.record)) continue;
    NOTIFYRECORDEMPHASIS ne{hwnd, c.record, c.mask & kNotifiedEmphasis};
    NotifyOwner(hwnd, CN_EMPHASIS, &ne);
  }
  return true;
}

// Moves the cursor to a record (selecting it unless the container has
// multiple selection) and scrolls it into view.
void MoveTo(HWND hwnd, ContainerState& s, PRECORDCORE r) {
  if (!r) return;
  ApplyEmphasis(hwnd, s, r, true, MultipleSelect(hwnd) ? CRA_CURSORED : CRA_CURSORED | CRA_SELECTED);
  // The emphasis change notifies the owner, who may remove this very record, so it is looked up
  // again before its rectangle is needed.
  if (s.model.IsInserted(r)) EnsureVisible(hwnd, s, r);
}

// Keyboard movement starts from the cursored record, or from a selected one if there is no cursor.
// Null means neither exists, and HandleKey then starts at the first record.
PRECORDCORE KeyboardAnchor(ContainerState& s) {
  if (PRECORDCORE c = s.model.Cursored()) return c;
  bool error;
  return s.model.QueryEmphasis(nullptr, CRA_SELECTED, &error);
}

POINTL PosFromMp(MPARAM mp) {
  // The casts to SHORT keep the sign: a packed 0xFFFF becomes -1 and not 65535. Points left of or
  // below the window's origin have such negative coordinates.
  return POINTL{static_cast<SHORT>(SHORT1FROMMP(mp)), static_cast<SHORT>(SHORT2FROMMP(mp))};
}

bool HandleKey(HWND hwnd, ContainerState& s, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = SHORT1FROMMP(mp1);
  if (fs & KC_KEYUP) return false;
  const USHORT vk = SHORT2FROMMP(mp2);
  const UCHAR ch = static_cast<UCHAR>(SHORT1FROMMP(mp2));
  const size_t n = s.model.Count();
  PRECORDCORE anchor = KeyboardAnchor(s);
  const size_t at = anchor ? s.model.IndexOf(anchor) : SIZE_MAX;
  if (fs & KC_VIRTUALKEY) {
    const CnrLayout& l = EnsureCnrLayout(hwnd, s);
    // A page is one row less than fits, so a row of the old page stays in sight: a view of 200
    // pixels with rows of 20 gives 10 - 1 = 9. It is at least 1, so paging still moves in a very
    // low view.
    const LONG page = std::max<LONG>(1, (l.view_area.yTop - l.view_area.yBottom) / std::max<LONG>(1, l.base_row_height) - 1);
    long to = -2;
    switch (vk) {
      case VK_UP:
      case VK_LEFT:
        to = at == SIZE_MAX ? 0 : static_cast<long>(at) - 1;
        break;
      case VK_DOWN:
      case VK_RIGHT:
        to = at == SIZE_MAX ? 0 : static_cast<long>(at) + 1;
        break;
      case VK_PAGEUP:
        to = at == SIZE_MAX ? 0 : static_cast<long>(at) - page;
        break;
      case VK_PAGEDOWN:
        to = at == SIZE_MAX ? 0 : static_cast<long>(at) + page;
        break;
      case VK_HOME:
        to = 0;
        break;
      case VK_END:
        to = static_cast<long>(n) - 1;
        break;
      case VK_NEWLINE:
      case VK_ENTER: {
        // TRUE marks the keyboard as the source; the double click sends FALSE. The record is null
        // if there is neither a cursor nor a selection, so the owner must expect that.
        NOTIFYRECORDENTER ne{hwnd, TRUE, anchor};
        NotifyOwner(hwnd, CN_ENTER, &ne);
        return true;
      }
      case VK_SPACE:
        // Space toggles the selection of the anchor when more than one record may be selected.
        // With single selection it falls through unhandled, since the letter search below excludes
        // the blank too, and goes on to the default window procedure.
        if (anchor && !SingleSelect(hwnd)) {
          ApplyEmphasis(hwnd, s, anchor, !(anchor->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
          return true;
        }
        break;
      default:
        break;
    }
    if (to != -2) {
      // The target index is clamped, so the arrow keys stop at the ends instead of wrapping: Down
      // on the last of 5 records gives index 5, clamped to 4. An empty container consumes the key
      // without moving.
      if (n) MoveTo(hwnd, s, s.model.At(static_cast<size_t>(std::clamp<long>(to, 0, static_cast<long>(n) - 1))));
      return true;
    }
  }
  if ((fs & KC_CHAR) && ch >= ' ' && !(fs & (KC_CTRL | KC_ALT)) && ch != ' ') {
    // First-letter search over the texts of the view, from the record after
    // the cursor round to the cursor itself.
    const ULONG view = CnrViewOf(s.attrs);
    const std::string key(1, static_cast<char>(ch));
    for (size_t k = 1; k <= n; ++k) {
      // The modulo wraps the search round. With 3 records and the cursor at index 1, k = 1, 2, 3
      // visits 2, 0 and 1, so repeated presses step through the matches and the current record is
      // tried last. Without an anchor, n - 1 serves as the start and the search begins at index 0.
      // For n = 0 the loop does not run, which avoids the division by zero.
      const size_t i = ((at == SIZE_MAX ? n - 1 : at) + k) % n;
      PRECORDCORE r = s.model.At(i);
      if (s.model.Matches(r, key, true, false, view)) {
        MoveTo(hwnd, s, r);
        break;
      }
    }
    return true;
  }
  return false;
}

void ClickSelect(HWND hwnd, ContainerState& s, PRECORDCORE r, bool ctrl) {
  // A click on the background leaves selection and cursor as they are.
  if (!r) return;
  if (!SingleSelect(hwnd) && ctrl) {
    // Ctrl toggles this one record and keeps the other selected ones. The cursor follows in a
    // second call because it is set in either case, while the selection may be switched off.
    ApplyEmphasis(hwnd, s, r, !(r->flRecordAttr & CRA_SELECTED), CRA_SELECTED);
    if (s.model.IsInserted(r)) ApplyEmphasis(hwnd, s, r, true, CRA_CURSORED);
    return;
  }
  if (!SingleSelect(hwnd)) {
    // A plain click in a multiple-selection container selects only it.
    std::vector<PRECORDCORE> others;
    // The other selected records are collected before any is changed: ApplyEmphasis calls the
    // owner, who may insert or remove records and so disturb the order being iterated.
    for (PRECORDCORE o : s.model.Order()) {
      if (o != r && (o->flRecordAttr & CRA_SELECTED)) others.push_back(o);
    }
    for (PRECORDCORE o : others) {
      // An earlier deselection may have led the owner to remove this record, so it is checked just
      // before use.
      if (s.model.IsInserted(o)) ApplyEmphasis(hwnd, s, o, false, CRA_SELECTED);
    }
  }
  if (s.model.IsInserted(r)) ApplyEmphasis(hwnd, s, r, true, CRA_SELECTED | CRA_CURSORED);
}

// Target emphasis of a drag: shown on one record, the gap after one, or the
// whole container; showing one removes the other.
void ShowTarget(HWND hwnd, ContainerState& s, PRECORDCORE r, bool between, bool on) {
  // The old emphasis is invalidated while the fields still describe it; once they are overwritten,
  // its place is no longer known. Gap and container emphasis take a full redraw, and a single
  // record is redrawn if it is still inserted.
  if (s.target_shown) {
    if (s.target_container || s.target_between) {
      InvalidateAll(hwnd);
    } else if (s.model.IsInserted(s.target)) {
      InvalidateRecord(hwnd, s, s.target);
    }
  }
  s.target_shown = on;
  s.target = on ? r : nullptr;
  s.target_between = on && between;
  // A null record stands for the whole container. With on false, the record and both flags are
  // cleared as well, so no pointer to a former target is kept.
  s.target_container = on && !r;
  if (!on) return;
  if (!r || between) {
    InvalidateAll(hwnd);
  } else {
    InvalidateRecord(hwnd, s, r);
  }
}

MRESULT DragMessage(HWND hwnd, ContainerState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  auto* di = static_cast<PDRAGINFO>(mp1);
  switch (msg) {
    case DM_DRAGOVER: {
      POINTL p = PosFromMp(mp2);
      // Drag messages carry desktop coordinates, whereas the hit test works in window coordinates.
      WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
      bool between = false;
      PRECORDCORE r = CnrHitTest(hwnd, s, p, &between);
      // A record that does not allow drops counts as the container itself.
      if (r && !between && !(r->flRecordAttr & CRA_DROPONABLE)) r = nullptr;
      // Remembered for DM_DROP and DM_DROPHELP, which do not hit-test again: the drop goes to the
      // target last offered to the owner.
      s.drag_record = r;
      s.drag_between = between;
      CNRDRAGINFO cdi{di, r};
      const MRESULT answer = NotifyOwner(hwnd, between ? CN_DRAGAFTER : CN_DRAGOVER, &cdi);
      // The owner's answer decides about the emphasis: it is shown for DOR_DROP and removed for
      // other replies. The full answer is then passed back unchanged.
      ShowTarget(hwnd, s, r, between, SHORT1FROMMR(answer) == DOR_DROP);
      return answer;
    }
    case DM_DRAGLEAVE: {
      ShowTarget(hwnd, s, nullptr, false, false);
      CNRDRAGINFO cdi{di, nullptr};
      NotifyOwner(hwnd, CN_DRAGLEAVE, &cdi);
      s.drag_record = nullptr;
      return nullptr;
    }
    case DM_DROP: {
      ShowTarget(hwnd, s, nullptr, false, false);
      PRECORDCORE r = s.drag_record;
      // The record may have been removed since the last DM_DRAGOVER; the drop then counts as one
      // on the container. The CMA_FIRST marker is exempt, since it is not an inserted record and
      // the check would wrongly turn it into null.
      if (r && !IsCnrMarker(r, CMA_FIRST) && !s.model.IsInserted(r)) r = nullptr;
      s.drag_record = nullptr;
      CNRDRAGINFO cdi{di, r};
      return NotifyOwner(hwnd, CN_DROP, &cdi);
    }
    case DM_DROPHELP: {
      ShowTarget(hwnd, s, nullptr, false, false);
      PRECORDCORE r = s.drag_record;
      if (r && !IsCnrMarker(r, CMA_FIRST) && !s.model.IsInserted(r)) r = nullptr;
      CNRDRAGINFO cdi{di, r};
      NotifyOwner(hwnd, CN_DROPHELP, &cdi);
      return nullptr;
    }
    default:
      return nullptr;
  }
}

MRESULT SetCnrInfo(HWND hwnd, ContainerState& s, const CNRINFO* ci, ULONG which) {
  if (!ci) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
  // The mask selects which fields of the structure are read, so callers need to fill in just those
  // they name.
  if (which & CMA_FLWINDOWATTR) {
    // Offsets from one view mean nothing in another, so a change of view starts at the top left;
    // other attribute changes keep the position. The comparison has to come before the assignment.
    // An origin given in the same call is applied further down and overrides the reset.
    if (CnrViewOf(ci->flWindowAttr) != CnrViewOf(s.attrs)) s.scroll_x = s.scroll_y = 0;
    s.attrs = ci->flWindowAttr;
  }
  if (which & CMA_CNRTITLE) {
    // The text is copied, so the caller may release its string afterwards. Reading stops after
    // 65536 bytes if no terminator is found, and a null pointer clears the title.
    s.title = ci->pszCnrTitle ? std::string(ci->pszCnrTitle, strnlen(ci->pszCnrTitle, 0x10000)) : std::string();
  }
  if (which & CMA_LINESPACING) s.line_spacing = ci->cyLineSpacing;
  if (which & CMA_SLBITMAPORICON) s.icon_size = ci->slBitmapOrIcon;
  if (which & CMA_DELTA) s.delta = ci->cDelta;
  if (which & CMA_XVERTSPLITBAR) s.split_bar = ci->xVertSplitbar;
  if (which & CMA_PFIELDINFOLAST) s.field_last = ci->pFieldInfoLast;
  if (which & CMA_PSORTRECORD) s.model.SetSortFunction(reinterpret_cast<PFNCNRCOMPARE>(ci->pSortRecord));
  if (which & CMA_PTLORIGIN) {
    s.scroll_x = std::max<LONG>(0, ci->ptlOrigin.x);
    // Workspace y runs upwards from 0 at the top of the content, so scrolling down makes it
    // negative: an origin of -40 gives scroll_y = 40. Positive values become 0. QueryCnrInfo
    // negates it again on the way out.
    s.scroll_y = std::max<LONG>(0, -ci->ptlOrigin.y);
  }
  Changed(hwnd, s, true);
  return MRFROMSHORT(TRUE);
}

MRESULT QueryCnrInfo(ContainerState& s, PCNRINFO out, USHORT size) {
  if (!out) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(0));
  CNRINFO ci{};
  ci.cb = sizeof(CNRINFO);
  ci.pSortRecord = reinterpret_cast<PVOID>(s.model.sort_function());
  ci.pFieldInfoLast = s.field_last;
  // The caller gets a pointer into the container's own string, not a copy; it holds until the
  // title is next changed or the container's state goes away.
  ci.pszCnrTitle = s.title.empty() ? nullptr : s.title.data();
  ci.flWindowAttr = s.attrs;
  ci.ptlOrigin = POINTL{s.scroll_x, -s.scroll_y};
  ci.cDelta = s.delta;
  ci.cRecords = static_cast<ULONG>(s.model.Count());
  ci.slBitmapOrIcon = s.icon_size;
  ci.cyLineSpacing = s.line_spacing;
  ci.cFields = static_cast<ULONG>(s.model.Fields().size());
  ci.xVertSplitbar = s.split_bar;
  // A caller with a smaller buffer gets the leading part of the structure, and the answer tells
  // how many bytes were written. The cb field still holds the full size.
  const size_t n = std::min<size_t>(size, sizeof(CNRINFO));
  std::memcpy(out, &ci, n);
  return MRFROMSHORT(static_cast<USHORT>(n));
}

// Records named by a CM_* array argument; an empty span for count 0.
bool ValidRecordArray(ContainerState& s, PRECORDCORE const* a, size_t count) {
  if (count == 0) return true;
  if (!a) return false;
  // The whole array is checked before the caller acts on it, so one unknown pointer rejects the
  // request and no record has been touched by then.
  for (size_t i = 0; i < count; ++i) {
    if (!s.model.IsInserted(a[i])) return false;
  }
  return true;
}

// Has to run after records are removed: the drop target and the remembered drag record are plain
// pointers and would otherwise outlive their records. Markers are skipped because they name a
// position and not a record.
void ForgetRemoved(ContainerState& s) {
  if (s.target && !IsCnrMarker(s.target, CMA_FIRST) && !s.model.IsInserted(s.target)) {
    s.target = nullptr;
    s.target_shown = false;
  }
  if (s.drag_record && !IsCnrMarker(s.drag_record, CMA_FIRST) && !s.model.IsInserted(s.drag_record)) {
    s.drag_record = nullptr;
  }
}

MRESULT RecordMessage(HWND hwnd, ContainerState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case CM_ALLOCRECORD: {
      const bool mini = WinQueryWindowULong(hwnd, QWL_STYLE) & CCS_MINIRECORDCORE;
      PRECORDCORE r = s.model.Allocate(LONGFROMMP(mp1), SHORT1FROMMP(mp2), mini);
      // Null has two causes. A count of 0 is the caller's mistake; with a nonzero count the
      // failure is reported as lack of memory.
      if (!r) SetLastError(SHORT1FROMMP(mp2) ? PMERR_HEAP_OUT_OF_MEMORY : PMERR_PARAMETER_OUT_OF_RANGE);
      return MRFROMP(r);
    }
    case CM_FREERECORD:
      if (!s.model.Free(static_cast<PRECORDCORE*>(mp1), SHORT1FROMMP(mp2))) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      }
      return MRFROMSHORT(TRUE);
    case CM_INSERTRECORD: {
      auto* ri = static_cast<PRECORDINSERT>(mp2);
      // A parent record is refused because this container keeps a flat list.
      if (!ri || ri->pRecordParent || ri->cRecordsInsert == 0 ||
          !s.model.Insert(static_cast<PRECORDCORE>(mp1), ri->cRecordsInsert, ri->pRecordOrder)) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMLONG(0));
      }
      const bool auto_position = WinQueryWindowULong(hwnd, QWL_STYLE) & CCS_AUTOPOSITION;
      // Icons are arranged before Changed, so the layout and scroll range computed there already
      // use the new positions.
      if (auto_position && CnrViewOf(s.attrs) == CV_ICON) ArrangeCnrIcons(hwnd, s);
      Changed(hwnd, s, ri->fInvalidateRecord != 0);
      return MRFROMLONG(static_cast<ULONG>(s.model.Count()));
    }
    case CM_REMOVERECORD: {
      const USHORT count = SHORT1FROMMP(mp2), flags = SHORT2FROMMP(mp2);
      auto* a = static_cast<PRECORDCORE*>(mp1);
      if (!ValidRecordArray(s, a, count) || !s.model.Remove(a, count, flags & CMA_FREE)) {
        // The success answer is the number of records left, which may be 0, so failure needs -1.
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMLONG(static_cast<ULONG>(-1)));
      }
      ForgetRemoved(s);
      Changed(hwnd, s, (flags & CMA_INVALIDATE) != 0);
      return MRFROMLONG(static_cast<ULONG>(s.model.Count()));
    }
    case CM_INVALIDATERECORD: {
      const USHORT count = SHORT1FROMMP(mp2), flags = SHORT2FROMMP(mp2);
      if (!ValidRecordArray(s, static_cast<PRECORDCORE*>(mp1), count)) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      }
      const bool auto_position = WinQueryWindowULong(hwnd, QWL_STYLE) & CCS_AUTOPOSITION;
      if ((flags & CMA_REPOSITION) && auto_position && CnrViewOf(s.attrs) == CV_ICON) ArrangeCnrIcons(hwnd, s);
      // The whole layout is rebuilt even if a few records are named, since a changed text or icon
      // can alter sizes that other records depend on. Icons are moved only if CMA_REPOSITION, the
      // auto-position style and the icon view come together.
      Changed(hwnd, s, true);
      return MRFROMSHORT(TRUE);
    }
    case CM_QUERYRECORD: {
      bool error;
      PRECORDCORE r = s.model.Query(static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2), &error);
      return error ? Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord()) : MRFROMP(r);
    }
    case CM_QUERYRECORDEMPHASIS: {
      bool error;
      PRECORDCORE r = s.model.QueryEmphasis(static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2), &error);
      return error ? Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord()) : MRFROMP(r);
    }
    case CM_SETRECORDEMPHASIS:
      if (!ApplyEmphasis(hwnd, s, static_cast<PRECORDCORE>(mp1), SHORT1FROMMP(mp2) != 0, SHORT2FROMMP(mp2))) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      }
      return MRFROMSHORT(TRUE);
    case CM_SEARCHSTRING: {
      auto* ss = static_cast<PSEARCHSTRING>(mp1);
      if (!ss || !ss->pszSearch) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord());
      const ULONG view = ss->usView ? ss->usView : CnrViewOf(s.attrs);
      bool error;
      PRECORDCORE r = s.model.Search(std::string(ss->pszSearch, strnlen(ss->pszSearch, 0x10000)), ss->fsPrefix != 0,
                                     ss->fsCaseSensitive != 0, view, static_cast<PRECORDCORE>(mp2), &error);
      return error ? Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord()) : MRFROMP(r);
    }
    case CM_QUERYRECORDRECT: {
      auto* out = static_cast<PRECTL>(mp1);
      auto* q = static_cast<PQUERYRECORDRECT>(mp2);
      if (!out || !q) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      const ULONG extent = q->fsExtent ? q->fsExtent : (CMA_ICON | CMA_TEXT);
      if (!CnrRecordRect(hwnd, s, q->pRecord, extent, out)) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      return MRFROMSHORT(TRUE);
    }
    case CM_QUERYRECORDFROMRECT: {
      auto* q = static_cast<PQUERYRECFROMRECT>(mp2);
      if (!q) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord());
      size_t start = 0;
      if (mp1 && !IsCnrMarker(mp1, CMA_FIRST)) {
        const size_t i = s.model.IndexOf(static_cast<PRECORDCORE>(mp1));
        if (i == SIZE_MAX) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord());
        // The search starts after the given record, so a caller lists the matches by passing back
        // the last answer until null comes. Null or CMA_FIRST starts at the beginning, and an
        // unknown record is an error.
        start = i + 1;
      }
      const bool complete = q->fsSearch & CMA_COMPLETE;
      for (size_t i = start; i < s.model.Count(); ++i) {
        RECTL rc;
        PRECORDCORE r = s.model.At(i);
        if (!CnrRecordRect(hwnd, s, r, CMA_ICON | CMA_TEXT, &rc)) continue;
        // CMA_COMPLETE wants the record wholly inside, with equal edges allowed. Otherwise an
        // overlap is enough, and its strict comparisons rule out mere contact: a record of 0..50
        // does not hit a rectangle of 50..80.
        const bool hit = complete ? (rc.xLeft >= q->rect.xLeft && rc.xRight <= q->rect.xRight &&
                                     rc.yBottom >= q->rect.yBottom && rc.yTop <= q->rect.yTop)
                                  : (rc.xLeft < q->rect.xRight && rc.xRight > q->rect.xLeft &&
                                     rc.yBottom < q->rect.yTop && rc.yTop > q->rect.yBottom);
        if (hit) return MRFROMP(r);
      }
      return nullptr;
    }
    case CM_SORTRECORD:
      if (!mp1) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      s.model.Sort(reinterpret_cast<PFNCNRCOMPARE>(mp1), mp2);
      Changed(hwnd, s, true);
      return MRFROMSHORT(TRUE);
    case CM_ARRANGE:
      // An explicit request arranges the icons whatever the auto-position style says, unlike the
      // insert and size paths.
      ArrangeCnrIcons(hwnd, s);
      Changed(hwnd, s, true);
      return MRFROMSHORT(TRUE);
    default:
      return nullptr;
  }
}

MRESULT FieldMessage(HWND hwnd, ContainerState& s, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case CM_ALLOCDETAILFIELDINFO: {
      PFIELDINFO f = s.model.AllocateFields(SHORT1FROMMP(mp1));
      if (!f) SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
      return MRFROMP(f);
    }
    case CM_INSERTDETAILFIELDINFO: {
      auto* fi = static_cast<PFIELDINFOINSERT>(mp2);
      if (!fi || !s.model.InsertFields(static_cast<PFIELDINFO>(mp1), fi->cFieldInfoInsert, fi->pFieldInfoOrder)) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(0));
      }
      Changed(hwnd, s, fi->fInvalidateFieldInfo != 0);
      return MRFROMSHORT(static_cast<USHORT>(s.model.Fields().size()));
    }
    case CM_QUERYDETAILFIELDINFO: {
      bool error;
      PFIELDINFO f = s.model.QueryField(static_cast<PFIELDINFO>(mp1), SHORT1FROMMP(mp2), &error);
      return error ? Fail(PMERR_PARAMETER_OUT_OF_RANGE, ErrorRecord()) : MRFROMP(f);
    }
    case CM_REMOVEDETAILFIELDINFO: {
      const USHORT count = SHORT1FROMMP(mp2), flags = SHORT2FROMMP(mp2);
      if (!s.model.RemoveFields(static_cast<PFIELDINFO*>(mp1), count, flags & CMA_FREE)) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(static_cast<USHORT>(-1)));
      }
      // The split position refers to a field by pointer, so it is dropped once the model no longer
      // owns that field; QueryCnrInfo would hand out a dangling pointer otherwise.
      if (s.field_last && !s.model.OwnsField(s.field_last)) s.field_last = nullptr;
      Changed(hwnd, s, (flags & CMA_INVALIDATE) != 0);
      return MRFROMSHORT(static_cast<USHORT>(s.model.Fields().size()));
    }
    case CM_FREEDETAILFIELDINFO:
      if (!s.model.FreeFields(static_cast<PFIELDINFO*>(mp1), SHORT1FROMMP(mp2))) {
        return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
      }
      return MRFROMSHORT(TRUE);
    case CM_INVALIDATEDETAILFIELDINFO:
      Changed(hwnd, s, true);
      return MRFROMSHORT(TRUE);
    default:
      return nullptr;
  }
}

MRESULT ScrollMessage(HWND hwnd, ContainerState& s, ULONG msg, MPARAM mp2) {
  const CnrLayout& l = EnsureCnrLayout(hwnd, s);
  const bool vertical = msg == WM_VSCROLL;
  const LONG unit = vertical ? UnitY(l) : UnitX(l);
  // A page keeps one unit of the old view visible: 200 pixels with a unit of 20 scroll by 180. In
  // a view lower than a unit it still moves by a whole unit, so paging does not stall.
  const LONG page = vertical ? std::max<LONG>(unit, l.view_area.yTop - l.view_area.yBottom - unit)
                             : std::max<LONG>(unit, l.view_area.xRight - l.view_area.xLeft - unit);
  const LONG cur = vertical ? s.scroll_y : s.scroll_x;
  LONG to = cur;
  switch (SHORT2FROMMP(mp2)) {
    case SB_LINEUP: to = cur - unit; break;
    case SB_LINEDOWN: to = cur + unit; break;
    case SB_PAGEUP: to = cur - page; break;
    case SB_PAGEDOWN: to = cur + page; break;
    case SB_SLIDERTRACK:
    // Turns the bar's step back into pixels, the reverse of the division in UpdateScrollBars: step
    // 3 with unit 20 gives 60. Overshoot at either end is left to the clamp in ScrollTo.
    case SB_SLIDERPOSITION: to = static_cast<SHORT>(SHORT1FROMMP(mp2)) * unit; break;
    default: return nullptr;
  }
  if (vertical) {
    ScrollTo(hwnd, s, s.scroll_x, to);
  } else {
    ScrollTo(hwnd, s, to, s.scroll_y);
  }
  return nullptr;
}

}  // namespace

MRESULT ContainerWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // The local shared pointer keeps the state alive until this message is finished, even if the
  // owner destroys the window from within a notification.
  auto sp = ContainerStateOf(hwnd);
  if (!sp) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ContainerState& s = *sp;
  if (msg >= CM_ALLOCDETAILFIELDINFO && msg <= CM_QUERYRECORDINFO) {
    switch (msg) {
      case CM_ALLOCDETAILFIELDINFO:
      case CM_INSERTDETAILFIELDINFO:
      case CM_QUERYDETAILFIELDINFO:
      case CM_REMOVEDETAILFIELDINFO:
      case CM_FREEDETAILFIELDINFO:
      case CM_INVALIDATEDETAILFIELDINFO:
        return FieldMessage(hwnd, s, msg, mp1, mp2);
      case CM_SETCNRINFO:
        return SetCnrInfo(hwnd, s, static_cast<const CNRINFO*>(mp1), LONGFROMMP(mp2));
      case CM_QUERYCNRINFO:
        return QueryCnrInfo(s, static_cast<PCNRINFO>(mp1), SHORT1FROMMP(mp2));
      case CM_SCROLLWINDOW: {
        // The amount is signed and in pixels, not in scroll bar units; negative values scroll back
        // towards the top or left.
        const LONG amount = static_cast<LONG>(LONGFROMMP(mp2));
        if (SHORT1FROMMP(mp1) == CMA_VERTICAL) {
          ScrollTo(hwnd, s, s.scroll_x, s.scroll_y + amount);
        } else if (SHORT1FROMMP(mp1) == CMA_HORIZONTAL) {
          ScrollTo(hwnd, s, s.scroll_x + amount, s.scroll_y);
        } else {
          return Fail(PMERR_INVALID_FLAG, MRFROMSHORT(FALSE));
        }
        return MRFROMSHORT(TRUE);
      }
      case CM_QUERYVIEWPORTRECT: {
        auto* out = static_cast<PRECTL>(mp1);
        if (!out) return Fail(PMERR_PARAMETER_OUT_OF_RANGE, MRFROMSHORT(FALSE));
        const CnrLayout& l = EnsureCnrLayout(hwnd, s);
        *out = l.view_area;
        // In workspace coordinates the viewport moves with the offsets, and y is negative below
        // the top of the content. A view of 300 by 200 at scroll_y = 50 answers left 0, bottom
        // -250, right 300, top -50.
        if (SHORT1FROMMP(mp2) == CMA_WORKSPACE) {
          const LONG w = l.view_area.xRight - l.view_area.xLeft, h = l.view_area.yTop - l.view_area.yBottom;
          *out = RECTL{s.scroll_x, -s.scroll_y - h, s.scroll_x + w, -s.scroll_y};
        }
        return MRFROMSHORT(TRUE);
      }
      case CM_PAINTBACKGROUND:
        // Reached only when no subclass painted the background.
        return MRFROMSHORT(FALSE);
      case CM_ALLOCRECORD:
      case CM_FREERECORD:
      case CM_INSERTRECORD:
      case CM_REMOVERECORD:
      case CM_INVALIDATERECORD:
      case CM_QUERYRECORD:
      case CM_QUERYRECORDEMPHASIS:
      case CM_SETRECORDEMPHASIS:
      case CM_SEARCHSTRING:
      case CM_QUERYRECORDRECT:
      case CM_QUERYRECORDFROMRECT:
      case CM_SORTRECORD:
      case CM_ARRANGE:
        return RecordMessage(hwnd, s, msg, mp1, mp2);
      default:
        // Filtering, direct editing, trees and split windows are not
        // offered by this container.
        return Fail(PMERR_INVALID_FLAG, MRFROMSHORT(FALSE));
    }
  }
  switch (msg) {
    case WM_CREATE: {
      // Both bars start with no size and without being shown; UpdateScrollBars places and shows
      // them when the layout calls for them. This window is their owner as well as their parent,
      // so their scroll messages arrive here.
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_VERT, 0, 0, 0, 0, hwnd, HWND_TOP, kCnrVScrollId, nullptr, nullptr);
      WinCreateWindow(hwnd, WC_SCROLLBAR, "", SBS_HORZ, 0, 0, 0, 0, hwnd, HWND_TOP, kCnrHScrollId, nullptr, nullptr);
      return nullptr;
    }
    case WM_SIZE: {
      const bool auto_position = WinQueryWindowULong(hwnd, QWL_STYLE) & CCS_AUTOPOSITION;
      if (auto_position && CnrViewOf(s.attrs) == CV_ICON) ArrangeCnrIcons(hwnd, s);
      Changed(hwnd, s, true);
      return nullptr;
    }
    case WM_PAINT:
      // Catches up with changes made without a redraw, so the bars match the layout before the
      // content is painted.
      UpdateScrollBars(hwnd, s);
      PaintContainer(hwnd, s);
      return nullptr;
    case WM_PRESPARAMCHANGED:
    case WM_ENABLE:
      // The cached text widths depend on the font, which a presentation parameter may have
      // changed, so they must go before the layout is computed again.
      s.text_widths.clear();
      Changed(hwnd, s, true);
      return nullptr;
    case WM_VSCROLL:
    case WM_HSCROLL:
      return ScrollMessage(hwnd, s, msg, mp2);
    case WM_SETFOCUS: {
      const bool gaining = SHORT1FROMMP(mp2) != 0;
      if (PRECORDCORE c = s.model.Cursored()) InvalidateRecord(hwnd, s, c);
      NotifyOwner(hwnd, gaining ? CN_SETFOCUS : CN_KILLFOCUS, MPFROMHWND(hwnd));
      return nullptr;
    }
    case WM_BUTTON1DOWN:
    case WM_BUTTON1DBLCLK: {
      if (ControlDisabled(hwnd)) return MRFROMSHORT(TRUE);
      // Focus is taken before the hit test and the selection, so the owner hears of the focus
      // change before any emphasis change.
      if (WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
      PRECORDCORE r = CnrHitTest(hwnd, s, PosFromMp(mp1), nullptr);
      ClickSelect(hwnd, s, r, (SHORT2FROMMP(mp2) & KC_CTRL) != 0);
      if (msg == WM_BUTTON1DBLCLK) {
        // The click just processed may have made the owner remove the record, so it is passed on
        // only if still inserted. Null tells the owner that the double click hit no record.
        NOTIFYRECORDENTER ne{hwnd, FALSE, r && s.model.IsInserted(r) ? r : nullptr};
        NotifyOwner(hwnd, CN_ENTER, &ne);
      }
      return MRFROMSHORT(TRUE);
    }
    case WM_BUTTON2DOWN:
      if (!ControlDisabled(hwnd) && WinQueryFocus(HWND_DESKTOP) != hwnd) WinSetFocus(HWND_DESKTOP, hwnd);
      return MRFROMSHORT(TRUE);
    case WM_CONTEXTMENU: {
      // A nonzero low word of mp2 means the pointer asked for the menu, so the record under it
      // counts; for the keyboard the cursored record takes its place.
      PRECORDCORE r = SHORT1FROMMP(mp2) ? CnrHitTest(hwnd, s, PosFromMp(mp1), nullptr) : s.model.Cursored();
      NotifyOwner(hwnd, CN_CONTEXTMENU, MPFROMP(r));
      return MRFROMSHORT(TRUE);
    }
    case WM_BEGINDRAG: {
      const POINTL p = PosFromMp(mp1);
      PRECORDCORE r = CnrHitTest(hwnd, s, p, nullptr);
      // Starts as an empty rectangle at the pointer, so without a record the offsets below come
      // out as 0. With a record they give the grip point inside it: pointer (50, 40) and a lower
      // left corner of (30, 25) give 20 and 15.
      RECTL rc{p.x, p.y, p.x, p.y};
      if (r) CnrRecordRect(hwnd, s, r, CMA_ICON | CMA_TEXT, &rc);
      POINTL d = p;
      WinMapWindowPoints(hwnd, HWND_DESKTOP, &d, 1);
      CNRDRAGINIT init{hwnd, r, d.x, d.y, p.x - rc.xLeft, p.y - rc.yBottom};
      NotifyOwner(hwnd, CN_INITDRAG, &init);
      return MRFROMSHORT(TRUE);
    }
    case WM_HELP:
      NotifyOwner(hwnd, CN_HELP, MPFROMP(s.model.Cursored()));
      return nullptr;
    case WM_CHAR:
      if (ControlDisabled(hwnd)) return WinDefWindowProc(hwnd, msg, mp1, mp2);
      if (HandleKey(hwnd, s, mp1, mp2)) return MRFROMSHORT(TRUE);
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_QUERYDLGCODE:
      return nullptr;
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      return DragMessage(hwnd, s, msg, mp1, mp2);
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

bool ContainerRecordAtPoint(HWND cnr, POINTL desktop, PRECORDCORE* record, bool* between) {
  PRECORDCORE r = nullptr;
  bool gap = false;
  // The results stay null and false unless the hit test runs, and they are then written even if
  // the call fails. Either output pointer may be null.
  const bool ok = AnswerAtDesktopPoint(cnr, desktop, ContainerStateOf, [&](ContainerState& s, POINTL p) {
    r = CnrHitTest(cnr, s, p, &gap);
    return true;
  });
  if (record) *record = r;
  if (between) *between = gap;
  return ok;
}

bool SetContainerTargetEmphasis(HWND cnr, PRECORDCORE record, bool between, bool on) {
  return AnswerOnControlThread(cnr, ContainerStateOf, [&](ContainerState& s) {
    // Null means the whole container and the CMA_FIRST marker the gap before the first record;
    // neither is in the model, so the check is limited to real records.
    if (record && !IsCnrMarker(record, CMA_FIRST) && !s.model.IsInserted(record)) return false;
    ShowTarget(cnr, s, record, between, on);
    return true;
  });
}

}  // namespace gui
