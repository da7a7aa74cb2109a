// Painting a container: background (the owner's when it asks for it),
// title, column titles, records with their emphasis.
#include <algorithm>
#include <cstring>

#include "platform/gui/controls/container_view.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/drawing/icon_draw.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

// PaintContainer drives one repaint: it resolves the colours, lets the owner or itself fill the
// background, obtains the layout, and hands both to PaintIcons for the icon view or PaintRows for
// the other views. Layout positions are workspace offsets, which the painters shift by the view's
// top left corner and the scroll position; y grows upwards. Titles are painted after the records
// and fill their own background, so whatever a half-scrolled record draws above the view is
// covered. Text goes through DrawLines and record frames through DrawEmphasis.
struct Colours {
  ULONG back, fore, hi_back, hi_fore, line;
  explicit Colours(HWND hwnd)
      : back(ControlColor(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, SYSCLR_WINDOW)),
        fore(ControlColor(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, SYSCLR_WINDOWTEXT)),
        hi_back(ControlColor(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, SYSCLR_HILITEBACKGROUND)),
        hi_fore(ControlColor(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, SYSCLR_HILITEFOREGROUND)),
        line(ControlColor(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, SYSCLR_BUTTONDARK)) {}
};

// Rectangles that do not overlap give an inverted result, not a zero one, so callers test it with
// Empty where that matters.
RECTL Clip(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.xLeft, b.xLeft), std::max(a.yBottom, b.yBottom), std::min(a.xRight, b.xRight),
               std::min(a.yTop, b.yTop)};
}

bool Empty(const RECTL& r) { return r.xRight <= r.xLeft || r.yTop <= r.yBottom; }

// Places a w x h box in `cell` by the CFA_* alignment bits (left and
// vertically centred when none are given).
RECTL Align(const RECTL& cell, LONG w, LONG h, ULONG fl) {
  // With both bits set, CFA_RIGHT wins over CFA_CENTER. A 40 wide box centred in a cell from 0 to
  // 100 starts at 30.
  LONG x = cell.xLeft;
  if (fl & CFA_RIGHT) x = cell.xRight - w;
  else if (fl & CFA_CENTER) x = cell.xLeft + (cell.xRight - cell.xLeft - w) / 2;
  // A box taller than the cell sticks out equally at both ends: h 30 in a cell from 0 to 20 gives
  // y = -5 and a top of 25. Callers that need it cut must clip it themselves.
  LONG y = cell.yBottom + (cell.yTop - cell.yBottom - h) / 2;
  if (fl & CFA_TOP) y = cell.yTop - h;
  else if (fl & CFA_BOTTOM) y = cell.yBottom;
  return RECTL{x, y, x + w, y + h};
}

// Stacks the lines as one block placed vertically by Align, then draws each line on its own. With
// a font height of 16, two lines centred in a cell from 0 to 40 make a block of 32 from 4 to 36:
// the first line takes 20 to 36, the second 4 to 20.
void DrawLines(HPS hps, const CnrLayout& l, const RECTL& cell, const std::string& text, ULONG fl, ULONG rgb) {
  const std::vector<std::string> lines = CnrLines(text);
  const LONG block = static_cast<LONG>(lines.size()) * l.font.height;
  // The block spans the full cell width and the horizontal bits are masked out, because each line
  // is aligned separately by its DT_* flag.
  const RECTL area = Align(cell, cell.xRight - cell.xLeft, block, fl & ~(CFA_RIGHT | CFA_CENTER));
  ULONG dt = DT_TOP;
  if (fl & CFA_RIGHT) dt |= DT_RIGHT;
  else if (fl & CFA_CENTER) dt |= DT_CENTER;
  for (size_t k = 0; k < lines.size(); ++k) {
    const std::string& line = lines[k];
    const LONG top = area.yTop - static_cast<LONG>(k) * l.font.height;
    RECTL r{cell.xLeft, top - l.font.height, cell.xRight, top};
    RECTL clipped = Clip(r, cell);
    // An empty line draws nothing but still takes up its height, since top is computed from k.
    if (!line.empty() && !Empty(clipped)) {
      // The text clips to the rectangle it is drawn in; a line cut at the
      // top is placed by its bottom edge, so it stays where it would be.
      ULONG flags = dt;
      if (clipped.yTop < r.yTop) {
        // A line cut at both top and bottom has no true edge left to be placed by, so it is left
        // out.
        if (clipped.yBottom > r.yBottom) continue;
        flags = (dt & ~DT_TOP) | DT_BOTTOM;
      }
      WinDrawText(hps, static_cast<LONG>(line.size()), line.data(), &clipped, static_cast<LONG>(rgb), 0, flags);
    }
  }
}

void DottedFrame(HPS hps, const RECTL& r, ULONG rgb, LONG line_type) {
  GpiSetLineType(hps, line_type);
  FrameRgb(hps, r, rgb);
  // The line type stays set in the presentation space, so it is put back before other lines and
  // frames are drawn.
  GpiSetLineType(hps, LINETYPE_DEFAULT);
}

void DrawEmphasis(HWND hwnd, HPS hps, const ContainerState& s, PRECORDCORE r, const RECTL& box, const Colours& c) {
  const ULONG attr = r->flRecordAttr;
  const bool selected = attr & CRA_SELECTED;
  // The cursor frame shows only while this window has the focus; the CRA_CURSORED bit itself is
  // left alone.
  if ((attr & CRA_CURSORED) && WinQueryFocus(HWND_DESKTOP) == hwnd) {
    DottedFrame(hps, box, selected ? c.hi_fore : c.fore, LINETYPE_ALTERNATE);
  }
  if (attr & CRA_SOURCE) {
    // One pixel further in than the cursor frame, so a record that is both cursored and a source
    // shows both.
    RECTL in{box.xLeft + 1, box.yBottom + 1, box.xRight - 1, box.yTop - 1};
    DottedFrame(hps, in, selected ? c.hi_fore : c.fore, LINETYPE_SHORTDASH);
  }
  // A drop between records is not framed here; PaintRows draws a bar for it.
  if ((attr & CRA_TARGET) || (s.target_shown && s.target == r && !s.target_between)) {
    FrameRgb(hps, box, c.fore);
    FrameRgb(hps, RECTL{box.xLeft + 1, box.yBottom + 1, box.xRight - 1, box.yTop - 1}, c.fore);
  }
}

void PaintRows(HWND hwnd, HPS hps, ContainerState& s, const CnrLayout& l, const RECTL& rc, const Colours& c) {
  const RECTL& v = l.view_area;
  const RECTL area = Clip(rc, v);
  if (Empty(area)) return;
  size_t first, last;
  CnrRowsIn(l, s, area.yBottom, area.yTop, &first, &last);
  const auto& order = s.model.Order();
  const LONG x0 = v.xLeft - s.scroll_x;
  // The bar below reaches this edge, while a row stops at the content width. For a view from 0 to
  // 200 and content 120 wide, right is 200; for content 300 wide scrolled by 150, it is 150.
  const LONG right = std::min(v.xRight, x0 + std::max<LONG>(l.content_width, v.xRight - v.xLeft));
  for (size_t i = first; i < last && i < order.size(); ++i) {
    PRECORDCORE r = order[i];
    // row_top counts downwards from the top of the content, so it is subtracted. With yTop 300,
    // scroll_y 20 and offsets 40 and 56, the row lies from 264 to 280. Reading i + 1 means row_top
    // needs one entry more than there are rows.
    const LONG top = v.yTop + s.scroll_y - l.row_top[i];
    const LONG bottom = v.yTop + s.scroll_y - l.row_top[i + 1];
    const RECTL row{x0, bottom, x0 + std::max<LONG>(l.content_width, 1), top};
    const bool selected = r->flRecordAttr & CRA_SELECTED;
    if (selected) FillRgb(hps, Clip(row, RECTL{v.xLeft, v.yBottom, right, v.yTop}), c.hi_back);
    const ULONG text_rgb = selected ? c.hi_fore : c.fore;
    if (l.view == CV_DETAIL) {
      for (const CnrColumn& col : l.columns) {
        const RECTL cell{x0 + col.x, bottom, x0 + col.x + col.width, top};
        // Columns scrolled out of sight are skipped before their data is read from the record.
        if (cell.xLeft >= v.xRight || cell.xRight <= v.xLeft) continue;
        const CellData d = s.model.Cell(r, *col.field);
        const RECTL inner{cell.xLeft + kCnrCellPad, cell.yBottom, cell.xRight - kCnrCellPad, cell.yTop};
        if (d.kind == CellData::Kind::kIcon) {
          DrawIconInRect(hps, Align(inner, l.icon_cx, l.icon_cy, col.field->flData), d.icon);
        } else if (d.kind == CellData::Kind::kText) {
          // Only the sides are clipped to the view; the height stays that of the whole row, so the
          // lines of a half-scrolled row keep their place.
          DrawLines(hps, l, Clip(inner, RECTL{v.xLeft, cell.yBottom, v.xRight, cell.yTop}), d.text,
                    col.field->flData, text_rgb);
        }
        if (col.field->flData & CFA_SEPARATOR) LineRgb(hps, cell.xRight, bottom, cell.xRight, top - 1, c.line);
      }
    } else {
      RECTL text{x0 + kCnrCellPad, bottom, std::min(right, row.xRight), top};
      if (l.view == CV_NAME) {
        const HPOINTER icon = s.model.Icon(r, true);
        if (icon) DrawIconInRect(hps, Align(text, l.icon_cx, l.icon_cy, CFA_LEFT | CFA_VCENTER), icon);
        // The text moves over even when the record has no icon, which keeps all names in one
        // column.
        text.xLeft += l.icon_cx + kCnrCellPad;
      }
      DrawLines(hps, l, text, s.model.ViewText(r, l.view), CFA_LEFT | CFA_VCENTER, text_rgb);
    }
    // Comes after the fill and the text so that the frames lie on top of them.
    DrawEmphasis(hwnd, hps, s, r, Clip(row, RECTL{v.xLeft, v.yBottom, right, v.yTop + 1}), c);
  }
  // Target emphasis on the gap after a record: a bar across the rows.
  if (s.target_shown && s.target_between) {
    LONG y = v.yTop + s.scroll_y;
    // CMA_FIRST and a target that is not inserted both end as SIZE_MAX, which leaves the bar at
    // the top of the content. Otherwise it sits on the lower edge of the target's row.
    const size_t i = IsCnrMarker(s.target, CMA_FIRST) ? SIZE_MAX : s.model.IndexOf(s.target);
    if (i != SIZE_MAX) y = v.yTop + s.scroll_y - l.row_top[i + 1];
    FillRgb(hps, Clip(RECTL{v.xLeft, y - 1, right, y + 1}, v), c.fore);
  }
}

void PaintIcons(HWND hwnd, HPS hps, ContainerState& s, const CnrLayout& l, const RECTL& rc, const Colours& c) {
  const RECTL& v = l.view_area;
  const LONG dx = v.xLeft - s.scroll_x, dy = v.yTop + s.scroll_y;
  for (PRECORDCORE r : s.model.Order()) {
    // A record without a box in the layout is not drawn.
    auto it = l.icon_box.find(r);
    if (it == l.icon_box.end()) continue;
    const RECTL box{it->second.xLeft + dx, it->second.yBottom + dy, it->second.xRight + dx, it->second.yTop + dy};
    if (Empty(Clip(Clip(box, rc), v))) continue;
    const RECTL icon{r->ptlIcon.x + dx, r->ptlIcon.y + dy, r->ptlIcon.x + dx + l.icon_cx,
                     r->ptlIcon.y + dy + l.icon_cy};
    const bool selected = r->flRecordAttr & CRA_SELECTED;
    const HPOINTER h = s.model.Icon(r, (s.attrs & CV_MINI) != 0);
    if (h) DrawIconInRect(hps, icon, h);
    const std::string text = s.model.ViewText(r, CV_ICON);
    if (!text.empty()) {
      // The text strip runs from the bottom of the box to two pixels below the icon; selection
      // fills this strip only.
      const RECTL tr{box.xLeft, box.yBottom, box.xRight, icon.yBottom - 2};
      if (selected) FillRgb(hps, tr, c.hi_back);
      DrawLines(hps, l, tr, text, CFA_CENTER | CFA_TOP, selected ? c.hi_fore : c.fore);
    } else if (selected) {
      // Without text there is no strip to fill, so a frame around the icon shows the selection.
      FrameRgb(hps, icon, c.hi_back);
    }
    DrawEmphasis(hwnd, hps, s, r, box, c);
  }
}

void PaintTitles(HPS hps, ContainerState& s, const CnrLayout& l, const Colours& c) {
  if (!Empty(l.title)) {
    FillRgb(hps, l.title, c.back);
    ULONG fl = CFA_CENTER;
    if (s.attrs & CA_TITLELEFT) fl = CFA_LEFT;
    else if (s.attrs & CA_TITLERIGHT) fl = CFA_RIGHT;
    RECTL t{l.title.xLeft + kCnrCellPad, l.title.yBottom, l.title.xRight - kCnrCellPad, l.title.yTop};
    if (s.attrs & CA_TITLESEPARATOR) {
      LineRgb(hps, l.title.xLeft, l.title.yBottom, l.title.xRight - 1, l.title.yBottom, c.line);
      // Keeps the text off the pixel row the separator was just drawn on.
      t.yBottom += 1;
    }
    DrawLines(hps, l, t, s.title, fl | CFA_VCENTER, c.fore);
  }
  if (Empty(l.heads)) return;
  FillRgb(hps, l.heads, c.back);
  // The column titles follow the horizontal scroll along with their columns, but never the
  // vertical one.
  const LONG x0 = l.view_area.xLeft - s.scroll_x;
  const LONG right = l.view_area.xRight;
  for (const CnrColumn& col : l.columns) {
    const RECTL cell{x0 + col.x, l.heads.yBottom, x0 + col.x + col.width, l.heads.yTop};
    if (cell.xLeft >= right || cell.xRight <= l.view_area.xLeft) continue;
    const FIELDINFO& f = *col.field;
    const bool sep = f.flTitle & CFA_HORZSEPARATOR;
    const RECTL inner{cell.xLeft + kCnrCellPad, cell.yBottom + (sep ? 1 : 0), cell.xRight - kCnrCellPad, cell.yTop};
    if (f.flTitle & CFA_BITMAPORICON) {
      const HPOINTER h = static_cast<HPOINTER>(reinterpret_cast<uintptr_t>(f.pTitleData));
      if (h) DrawIconInRect(hps, Align(inner, l.icon_cx, l.icon_cy, f.flTitle), h);
    } else if (f.pTitleData) {
      const char* p = static_cast<const char*>(f.pTitleData);
      DrawLines(hps, l, Clip(inner, RECTL{l.view_area.xLeft, inner.yBottom, right, inner.yTop}),
                std::string(p, strnlen(p, 0x10000)), f.flTitle, c.fore);
    }
    if (sep) LineRgb(hps, cell.xLeft, l.heads.yBottom, std::min(cell.xRight, right) - 1, l.heads.yBottom, c.line);
    // The line is drawn when either the title or the data asks for it, so a data separator
    // continues up through the titles.
    if ((f.flTitle | f.flData) & CFA_SEPARATOR) {
      LineRgb(hps, cell.xRight, l.heads.yBottom, cell.xRight, l.heads.yTop - 1, c.line);
    }
  }
}

}  // namespace

void PaintContainer(HWND hwnd, ContainerState& s) {
  RECTL rc;
  HPS hps = BeginControlPaint(hwnd, &rc);
  if (!hps) return;
  const Colours c(hwnd);
  // The owner's background comes first, before the layout is taken, since
  // the owner's procedure may call back into the container.
  bool painted = false;
  if (s.attrs & CA_OWNERPAINTBACKGROUND) {
    // The owner gets the space in index mode, as the platform gives one.
    GpiCreateLogColorTable(hps, LCOL_RESET, LCOLF_INDRGB, 0, 0, nullptr);
    OWNERBACKGROUND ob{hwnd, hps, rc, static_cast<LONG>(WinQueryWindowUShort(hwnd, QWS_ID))};
    painted = WinSendMsg(hwnd, CM_PAINTBACKGROUND, &ob, nullptr) != nullptr;
    // The drawing below passes RGB values, so the space must leave index mode again whether or not
    // the owner painted.
    GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr);
    GpiSetLineType(hps, LINETYPE_DEFAULT);
  }
  if (!painted) FillRgb(hps, rc, c.back);
  const CnrLayout& l = EnsureCnrLayout(hwnd, s);
  if (l.view == CV_ICON) {
    PaintIcons(hwnd, hps, s, l, rc, c);
  } else {
    PaintRows(hwnd, hps, s, l, rc, c);
  }
  PaintTitles(hps, s, l, c);
  if (s.model.container_source() || (s.target_shown && s.target_container)) {
    // When the container is both source and target, the dashed source frame is the one shown.
    DottedFrame(hps, l.view_area, c.fore, s.model.container_source() ? LINETYPE_SHORTDASH : LINETYPE_DEFAULT);
  }
  WinEndPaint(hps);
}

}  // namespace gui
