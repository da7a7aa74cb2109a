// The geometry of a container's views.
#include <algorithm>
#include <climits>
#include <cstring>

#include "platform/gui/controls/container_view.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

// Measures texts in the container's font with one presentation space; the
// widths are kept per text, since the same dates, times and marks repeat
// down a long list. Without a drawing surface a character is as wide as the
// font's average character.
class Measurer {
 public:
  Measurer(HWND hwnd, ContainerState& s, LONG average_width) : hwnd_(hwnd), s_(s), average_(average_width) {}
  ~Measurer() {
    if (hps_) WinReleasePS(hps_);
  }
  // A copy would hold the same presentation space and release it a second time in its destructor.
  Measurer(const Measurer&) = delete;
  Measurer& operator=(const Measurer&) = delete;

  // Looks the width up in the state's cache first, so a presentation space is fetched only when a
  // text is new. The cache key is the text alone; a cached width therefore holds only for the font
  // it was measured in.
  LONG Line(const std::string& line) {
    if (line.empty()) return 0;
    auto it = s_.text_widths.find(line);
    if (it != s_.text_widths.end()) return it->second;
    // Remembers the attempt, not its success: when WinGetPS gives nothing, later misses go
    // straight to the estimate instead of asking again.
    if (!tried_) {
      tried_ = true;
      hps_ = WinGetPS(hwnd_);
    }
    // The estimate stands when there is no surface or the query fails: 5 characters at an average
    // of 8 give 40.
    LONG w = static_cast<LONG>(line.size()) * average_;
    POINTL box[TXTBOX_COUNT];
    if (hps_ && GpiQueryTextBox(hps_, static_cast<LONG>(line.size()), line.data(), TXTBOX_COUNT, box)) {
      w = box[TXTBOX_CONCAT].x;
    }
    // The cache is bounded: a container refilled with ever new texts starts
    // it afresh rather than growing without end.
    if (s_.text_widths.size() > 200000) s_.text_widths.clear();
    s_.text_widths.emplace(line, w);
    return w;
  }

  LONG Text(const std::string& text) {
    if (text.find('\n') == std::string::npos) return Line(text);
    LONG w = 0;
    for (const std::string& l : CnrLines(text)) w = std::max(w, Line(l));
    return w;
  }

 private:
  HWND hwnd_;
  ContainerState& s_;
  LONG average_;
  HPS hps_ = 0;
  bool tried_ = false;
};

// Counts line breaks plus one, so an empty text is one line high and "a\nb" is two. This agrees
// with the number of lines CnrLines returns.
LONG LineCount(const std::string& text) {
  return 1 + static_cast<LONG>(std::count(text.begin(), text.end(), '\n'));
}

bool IconTitle(const FIELDINFO& f) { return (f.flTitle & CFA_BITMAPORICON) != 0; }

// An icon title keeps something other than characters in pTitleData, so it must not be read as a
// string; it yields an empty text here.
std::string TitleText(const FIELDINFO& f) {
  if (IconTitle(f) || !f.pTitleData) return std::string();
  const char* p = static_cast<const char*>(f.pTitleData);
  return std::string(p, strnlen(p, 0x10000));
}

// Places the visible columns from left to right first, because the row heights are then taken from
// the texts of those columns. Both are in content coordinates, which start at 0 and ignore
// scrolling.
void LayoutDetails(ContainerState& s, CnrLayout& l, Measurer& m) {
  const auto& order = s.model.Order();
  LONG x = 0;
  bool icon_column = false;
  for (PFIELDINFO f : s.model.Fields()) {
    if (f->flData & CFA_INVISIBLE) continue;
    LONG w = static_cast<LONG>(f->cxWidth);
    // A column without a fixed width is fitted to its widest title or cell. For columns other than
    // icon columns this reads the cell of every record, so the cost grows with the list.
    if (w <= 0) {
      LONG widest = IconTitle(*f) ? l.icon_cx : m.Text(TitleText(*f));
      if (f->flData & CFA_BITMAPORICON) {
        widest = std::max(widest, l.icon_cx);
      } else {
        for (PRECORDCORE r : order) {
          const CellData c = s.model.Cell(r, *f);
          if (c.kind == CellData::Kind::kText) widest = std::max(widest, m.Text(c.text));
        }
      }
      w = widest + 2 * kCnrCellPad;
    }
    if (f->flData & CFA_BITMAPORICON) icon_column = true;
    l.columns.push_back(CnrColumn{f, x, w});
    // The separator takes a pixel after the column and is not part of its width: a column 50 wide
    // at 0 with a separator stays 50 wide, and the next one starts at 51.
    x += w + ((f->flData & CFA_SEPARATOR) ? 1 : 0);
  }
  l.content_width = x;
  l.base_row_height = std::max(l.font.height, icon_column ? l.icon_cy : 0) + std::max<LONG>(0, s.line_spacing);
  // One entry more than there are records: row i reaches from row_top[i] to row_top[i + 1], and
  // the last entry is the height of the whole list. The scroll range, painting range and hit test
  // rely on this.
  l.row_top.assign(order.size() + 1, 0);
  LONG y = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    l.row_top[i] = y;
    LONG lines = 1;
    for (const CnrColumn& c : l.columns) {
      // Numbers, dates and times are formatted on one line, so string columns alone can make a row
      // higher.
      if (!(c.field->flData & CFA_STRING)) continue;
      const CellData cell = s.model.Cell(order[i], *c.field);
      if (cell.kind == CellData::Kind::kText) lines = std::max(lines, LineCount(cell.text));
    }
    // With a font height of 16, icons of 32 and no spacing, a cell of three lines gives max(32,
    // 48) = 48, while a cell of one line leaves the row at 32.
    y += std::max(l.base_row_height, lines * l.font.height + std::max<LONG>(0, s.line_spacing));
  }
  l.row_top[order.size()] = y;
}

// Fills the same row_top table as the details view, with one text per record. Name view also
// reserves room for the icon and the pad beside it.
void LayoutLines(ContainerState& s, CnrLayout& l, Measurer& m) {
  const auto& order = s.model.Order();
  const bool with_icon = l.view == CV_NAME;
  l.base_row_height =
      std::max(l.font.height, with_icon ? l.icon_cy : 0) + std::max<LONG>(0, s.line_spacing);
  l.row_top.assign(order.size() + 1, 0);
  LONG y = 0, widest = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    l.row_top[i] = y;
    const std::string text = s.model.ViewText(order[i], l.view);
    widest = std::max(widest, m.Text(text));
    y += std::max(l.base_row_height, LineCount(text) * l.font.height + std::max<LONG>(0, s.line_spacing));
  }
  l.row_top[order.size()] = y;
  l.content_width = widest + 2 * kCnrCellPad + (with_icon ? l.icon_cx + kCnrCellPad : 0);
}

// Builds a box around icon and text for each record, in a space where y grows upwards, so records
// further down have smaller, usually negative, y values. ptlIcon is the lower left corner of the
// icon.
void LayoutIcons(ContainerState& s, CnrLayout& l, Measurer& m) {
  l.icon_top = 0;
  l.icon_bottom = 0;
  l.icon_right = 0;
  bool first = true;
  for (PRECORDCORE r : s.model.Order()) {
    const std::string text = s.model.ViewText(r, CV_ICON);
    const LONG tw = m.Text(text);
    const LONG th = text.empty() ? 0 : LineCount(text) * l.font.height;
    const LONG x = r->ptlIcon.x, y = r->ptlIcon.y;
    const LONG cxm = x + l.icon_cx / 2;
    // The text is centred under the icon and may reach past it on both sides. An icon 32 wide at x
    // = 10 with a text 60 wide has its centre at 26, so the box runs from -5 to 58.
    RECTL box{std::min(x, cxm - tw / 2 - 1), y - (th ? th + 2 : 0), std::max(x + l.icon_cx, cxm + tw / 2 + 2),
              y + l.icon_cy};
    l.icon_box[r] = box;
    // The vertical bounds are seeded from the first box; starting from 0 would wrongly count the
    // origin as content when the icons lie wholly above or below it.
    if (first) {
      l.icon_top = box.yTop;
      l.icon_bottom = box.yBottom;
      first = false;
    }
    l.icon_top = std::max(l.icon_top, box.yTop);
    l.icon_bottom = std::min(l.icon_bottom, box.yBottom);
    l.icon_right = std::max(l.icon_right, box.xRight);
  }
}

}  // namespace

// Splits at line feeds and drops a carriage return before them. The result has at least one
// element: an empty text gives one empty line, and "a\r\n" gives "a" and an empty line.
std::vector<std::string> CnrLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    const size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

// When several view bits are set, details wins over text and text over name; with none of them the
// view is icons.
ULONG CnrViewOf(ULONG attrs) {
  if (attrs & CV_DETAIL) return CV_DETAIL;
  if (attrs & CV_TEXT) return CV_TEXT;
  if (attrs & CV_NAME) return CV_NAME;
  return CV_ICON;
}

// Depends on the view area as it stands at the call, so the answer changes once a scroll bar has
// been taken off that area.
LONG CnrMaxScrollX(const CnrLayout& l) {
  const LONG view_w = l.view_area.xRight - l.view_area.xLeft;
  const LONG content = l.view == CV_ICON ? l.icon_right + kCnrIconMargin : l.content_width;
  return std::max<LONG>(0, content - view_w);
}

// In icon view the content reaches down from 0 to icon_bottom, which is negative there: a bottom
// of -500 means 500 pixels plus the margin.
LONG CnrMaxScrollY(const CnrLayout& l) {
  const LONG view_h = l.view_area.yTop - l.view_area.yBottom;
  const LONG content = l.view == CV_ICON ? kCnrIconMargin - l.icon_bottom : l.row_top.empty() ? 0 : l.row_top.back();
  return std::max<LONG>(0, content - view_h);
}

// Returns the cached layout while it is valid and the window has the same size, and otherwise
// rebuilds it. The reference points into the state, so a later rebuild changes what it shows.
const CnrLayout& EnsureCnrLayout(HWND hwnd, ContainerState& s) {
  RECTL wr;
  WinQueryWindowRect(hwnd, &wr);
  if (s.layout.valid && s.layout.cx == wr.xRight && s.layout.cy == wr.yTop) return s.layout;
  CnrLayout l;
  l.cx = wr.xRight;
  l.cy = wr.yTop;
  l.font = WindowTextMetrics(hwnd);
  // Keeps rows from getting a height of zero when no font metrics are available.
  if (l.font.height <= 0) l.font.height = 16;
  l.view = CnrViewOf(s.attrs);
  const bool mini = (s.attrs & CV_MINI) != 0;
  l.icon_cx = s.icon_size.cx > 0 ? s.icon_size.cx : WinQuerySysValue(HWND_DESKTOP, SV_CXICON) / (mini ? 2 : 1);
  l.icon_cy = s.icon_size.cy > 0 ? s.icon_size.cy : WinQuerySysValue(HWND_DESKTOP, SV_CYICON) / (mini ? 2 : 1);
  // Name view halves the system icon size once more on top of CV_MINI: 32 becomes 16, or 8 with
  // both. A size set by the program is kept.
  if (l.view == CV_NAME && s.icon_size.cx <= 0) {
    l.icon_cx = std::max<LONG>(1, l.icon_cx / 2);
    l.icon_cy = std::max<LONG>(1, l.icon_cy / 2);
  }
  Measurer m(hwnd, s, l.font.average_width > 0 ? l.font.average_width : 8);

  // Window coordinates start at the bottom, so title and headings are cut off downwards from the
  // top edge and the records get what is left below.
  LONG top = l.cy;
  if (s.attrs & CA_CONTAINERTITLE) {
    const LONG h = LineCount(s.title) * l.font.height + 4 + ((s.attrs & CA_TITLESEPARATOR) ? 1 : 0);
    l.title = RECTL{0, top - h, l.cx, top};
    top -= h;
  }
  if (l.view == CV_DETAIL) {
    LayoutDetails(s, l, m);
    if (s.attrs & CA_DETAILSVIEWTITLES) {
      LONG h = l.font.height;
      bool separator = false;
      for (const CnrColumn& c : l.columns) {
        if (IconTitle(*c.field)) h = std::max(h, l.icon_cy);
        else h = std::max(h, LineCount(TitleText(*c.field)) * l.font.height);
        if (c.field->flTitle & CFA_HORZSEPARATOR) separator = true;
      }
      h += 4 + (separator ? 1 : 0);
      l.heads = RECTL{0, top - h, l.cx, top};
      top -= h;
    }
  } else if (l.view == CV_ICON) {
    LayoutIcons(s, l, m);
  } else {
    LayoutLines(s, l, m);
  }

  // Scroll bars appear when the content does not fit; a horizontal bar
  // takes height and may make a vertical one necessary.
  const LONG cxv = WinQuerySysValue(HWND_DESKTOP, SV_CXVSCROLL);
  const LONG cyh = WinQuerySysValue(HWND_DESKTOP, SV_CYHSCROLL);
  l.view_area = RECTL{0, 0, l.cx, std::max<LONG>(0, top)};
  // The view area must be set before this, since the scroll range is computed from it. The
  // vertical bar is decided first because it narrows the area and can thereby call for a
  // horizontal one.
  l.vscroll = CnrMaxScrollY(l) > 0;
  if (l.vscroll) l.view_area.xRight = std::max<LONG>(0, l.cx - cxv);
  l.hscroll = CnrMaxScrollX(l) > 0;
  if (l.hscroll) {
    // The bar may be higher than the room left; the limit keeps the bottom of the area from
    // passing its top.
    l.view_area.yBottom = std::min(cyh, l.view_area.yTop);
    if (!l.vscroll && CnrMaxScrollY(l) > 0) {
      l.vscroll = true;
      l.view_area.xRight = std::max<LONG>(0, l.cx - cxv);
    }
  }
  l.valid = true;
  s.layout = std::move(l);
  // The content may have shrunk or the window grown since the last layout, so the old scroll
  // position is brought back into the new range.
  s.scroll_x = std::clamp<LONG>(s.scroll_x, 0, CnrMaxScrollX(s.layout));
  s.scroll_y = std::clamp<LONG>(s.scroll_y, 0, CnrMaxScrollY(s.layout));
  return s.layout;
}

// Writes a grid of positions into the records' ptlIcon. It switches the attributes to icon view
// for the time of the work, to get that view's measures, and puts them back before marking the
// layout dirty, because the boxes built from the old positions no longer hold.
void ArrangeCnrIcons(HWND hwnd, ContainerState& s) {
  const ULONG saved = s.attrs;
  s.attrs = (s.attrs & ~(CV_DETAIL | CV_TEXT | CV_NAME)) | CV_ICON;
  MarkCnrLayoutDirty(s);
  const CnrLayout l = EnsureCnrLayout(hwnd, s);  // for the font, icon size and view width
  Measurer m(hwnd, s, l.font.average_width > 0 ? l.font.average_width : 8);
  // Limits how far one long text can widen the grid: with icons of 32 the limit is max(96, 100) =
  // 100.
  const LONG cap = std::max<LONG>(3 * l.icon_cx, 100);
  LONG cell_w = l.icon_cx, lines = 0;
  for (PRECORDCORE r : s.model.Order()) {
    const std::string text = s.model.ViewText(r, CV_ICON);
    cell_w = std::max(cell_w, std::min(cap, m.Text(text) + 4));
    if (!text.empty()) lines = std::max(lines, LineCount(text));
  }
  const LONG cell_h = l.icon_cy + (lines ? 2 + lines * l.font.height : 0);
  const LONG width = l.view_area.xRight - l.view_area.xLeft;
  // At least one column, even in a narrow window, also keeps the divisions by per_row below valid.
  // With a margin of 10, a width of 400 and cells of 100, 390 / 110 gives 3 columns.
  const LONG per_row = std::max<LONG>(1, (width - kCnrIconMargin) / (cell_w + kCnrIconMargin));
  LONG k = 0;
  for (PRECORDCORE r : s.model.Order()) {
    const LONG col = k % per_row, row = k / per_row;
    r->ptlIcon.x = kCnrIconMargin + col * (cell_w + kCnrIconMargin) + (cell_w - l.icon_cx) / 2;
    // Negative because rows go down from the origin, with icon_cy added since y is the icon's
    // lower edge. With a margin of 10, icons of 32 and cells 50 high, row 0 gets -42 and row 1
    // gets -102.
    r->ptlIcon.y = -(kCnrIconMargin + row * (cell_h + kCnrIconMargin) + l.icon_cy);
    ++k;
  }
  s.attrs = saved;
  MarkCnrLayoutDirty(s);
}

// Gives the rows touched by a horizontal band of the window as a half-open range. With row tops 0,
// 20, 40, 60, a view top of 100 and no scrolling, the band from 50 to 70 covers offsets 30 to 50
// and yields first 1, last 3.
void CnrRowsIn(const CnrLayout& l, const ContainerState& s, LONG y_bottom, LONG y_top, size_t* first, size_t* last) {
  *first = *last = 0;
  // Covers an empty list as well as icon view, where row_top is not filled.
  if (l.row_top.size() < 2) return;
  const LONG off_top = l.view_area.yTop + s.scroll_y - y_top;
  const LONG off_bottom = l.view_area.yTop + s.scroll_y - y_bottom;
  const size_t n = l.row_top.size() - 1;
  auto row_of = [&](LONG off) {
    auto it = std::upper_bound(l.row_top.begin(), l.row_top.end(), off);
    if (it == l.row_top.begin()) return size_t{0};
    return std::min(n, static_cast<size_t>(it - l.row_top.begin()) - 1);
  };
  *first = row_of(off_top);
  *last = std::min(n, row_of(off_bottom) + 1);
}

// Gives the record's rectangle in window coordinates, not clipped to the view area. The extent
// matters in icon view alone; the other views return the full row.
bool CnrRecordRect(HWND hwnd, ContainerState& s, PRECORDCORE record, ULONG extent, RECTL* out) {
  // Also serves as the membership test, made before anything is read from the record.
  const size_t i = s.model.IndexOf(record);
  if (i == SIZE_MAX) return false;
  const CnrLayout& l = EnsureCnrLayout(hwnd, s);
  if (l.view == CV_ICON) {
    auto it = l.icon_box.find(record);
    if (it == l.icon_box.end()) return false;
    RECTL r = it->second;
    if ((extent & (CMA_ICON | CMA_TEXT)) == CMA_ICON) {
      r = RECTL{record->ptlIcon.x, record->ptlIcon.y, record->ptlIcon.x + l.icon_cx, record->ptlIcon.y + l.icon_cy};
    } else if ((extent & (CMA_ICON | CMA_TEXT)) == CMA_TEXT) {
      // For the text alone the box is cut off at the lower edge of the icon.
      r.yTop = std::min(r.yTop, record->ptlIcon.y);
    }
    const LONG dx = l.view_area.xLeft - s.scroll_x, dy = l.view_area.yTop + s.scroll_y;
    *out = RECTL{r.xLeft + dx, r.yBottom + dy, r.xRight + dx, r.yTop + dy};
    return true;
  }
  const LONG top = l.view_area.yTop + s.scroll_y - l.row_top[i];
  const LONG bottom = l.view_area.yTop + s.scroll_y - l.row_top[i + 1];
  const LONG left = l.view_area.xLeft - s.scroll_x;
  *out = RECTL{left, bottom, left + std::max<LONG>(l.content_width, 1), top};
  return true;
}

// Passing null for between turns the gap logic off, and the answer is then simply the record under
// the point.
PRECORDCORE CnrHitTest(HWND hwnd, ContainerState& s, POINTL p, bool* between) {
  if (between) *between = false;
  const CnrLayout& l = EnsureCnrLayout(hwnd, s);
  const RECTL& v = l.view_area;
  if (p.x < v.xLeft || p.x >= v.xRight || p.y < v.yBottom || p.y >= v.yTop) return nullptr;
  const auto& order = s.model.Order();
  if (l.view == CV_ICON) {
    // The inverse of the shift made in CnrRecordRect, so drawing and hitting agree.
    const POINTL w{p.x - v.xLeft + s.scroll_x, p.y - v.yTop - s.scroll_y};
    // Later records lie above earlier ones.
    for (size_t i = order.size(); i-- > 0;) {
      auto it = l.icon_box.find(order[i]);
      if (it == l.icon_box.end()) continue;
      const RECTL& b = it->second;
      if (w.x >= b.xLeft && w.x < b.xRight && w.y >= b.yBottom && w.y < b.yTop) return order[i];
    }
    return nullptr;
  }
  const bool ordered = between && (s.attrs & (CA_ORDEREDTARGETEMPH | CA_MIXEDTARGETEMPH));
  const bool mixed = between && (s.attrs & CA_MIXEDTARGETEMPH);
  const LONG off = v.yTop + s.scroll_y - p.y;
  // Below the last row a drop goes to the end, or before the first record when the list is empty.
  if (order.empty() || off >= l.row_top.back()) {
    if (ordered) {
      *between = true;
      return order.empty() ? CnrMarker(CMA_FIRST) : order.back();
    }
    return nullptr;
  }
  // The point is inside the view and above the end of the list, so off lies past row_top[0] and
  // before the last entry; the subtraction cannot fall below zero.
  auto it = std::upper_bound(l.row_top.begin(), l.row_top.end(), off);
  const size_t i = static_cast<size_t>(it - l.row_top.begin()) - 1;
  if (!ordered) return order[i];
  const LONG h = l.row_top[i + 1] - l.row_top[i];
  const LONG local = off - l.row_top[i];
  PRECORDCORE before = i == 0 ? CnrMarker(CMA_FIRST) : order[i - 1];
  // The outer quarters of a row count as gaps and the middle as the record. In a row 20 high, 0 to
  // 4 is the gap before, 5 to 14 the record, 15 to 19 the gap after.
  if (mixed) {
    if (local < h / 4) {
      *between = true;
      return before;
    }
    if (local >= h - h / 4) {
      *between = true;
      return order[i];
    }
    return order[i];
  }
  *between = true;
  // With ordered emphasis there is no hit on the record itself: the upper half means the gap
  // before it, the lower half the gap after it.
  return local < h / 2 ? before : order[i];
}

// Does not bring the layout up to date; the layout's font serves only for the estimate, with 8
// when no average width is known yet.
LONG CnrTextWidth(HWND hwnd, ContainerState& s, const std::string& text) {
  Measurer m(hwnd, s, s.layout.font.average_width > 0 ? s.layout.font.average_width : 8);
  return m.Text(text);
}

}  // namespace gui
