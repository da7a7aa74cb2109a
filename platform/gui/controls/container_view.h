// Inside the container: its per-window state and the geometry of its views
// (where each record and column lies, which record is under a point), shared
// by the window procedure (container.cpp), the layout (container_layout.cpp)
// and the painting (container_paint.cpp).
//
// Coordinates: window coordinates are the platform's (lower-left origin).
// Row views (details, text, name) lay their rows out from the top of the
// view area downwards; row i's top lies row_top[i] pixels below the top of
// the first row. The icon view places each record's icon (its lower-left
// corner) at its ptlIcon in workspace coordinates, whose origin is the view
// area's top-left corner when nothing is scrolled (so arranged icons have
// negative y). scroll_x and scroll_y (never negative) say how
// far the content has been scrolled right and down.
//
// The layout is a cache: anything that changes what is shown or its size
// marks it dirty, and it is rebuilt on the next use.
#ifndef PLATFORM_GUI_CONTROLS_CONTAINER_VIEW_H_
#define PLATFORM_GUI_CONTROLS_CONTAINER_VIEW_H_

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gui/controls/container_types.h"
#include "platform/gui/controls/container_model.h"
#include "platform/gui/drawing/control_draw.h"
#include "platform/gui/core/window_access.h"

namespace gui {

// Padding inside a details view cell and around icon view items.
inline constexpr LONG kCnrCellPad = 3;
inline constexpr LONG kCnrIconMargin = 6;
// Child window ids of the scroll bars.
inline constexpr ULONG kCnrVScrollId = 0x7FF1;
inline constexpr ULONG kCnrHScrollId = 0x7FF2;

struct CnrColumn {
  PFIELDINFO field = nullptr;
  LONG x = 0;  // left edge from the left of the first column
  LONG width = 0;
};

struct CnrLayout {
  bool valid = false;
  LONG cx = 0, cy = 0;  // window size it was made for
  TextMetrics font;
  ULONG view = CV_ICON;  // CV_DETAIL, CV_ICON, CV_TEXT or CV_NAME
  LONG icon_cx = 32, icon_cy = 32;  // size icons are drawn at
  RECTL title{};   // container title (empty when none)
  RECTL heads{};   // details column titles (empty when none)
  RECTL view_area{};  // where the records show
  bool vscroll = false, hscroll = false;
  std::vector<CnrColumn> columns;  // visible details columns
  LONG base_row_height = 16;
  std::vector<LONG> row_top;  // row views: size records + 1; last = content height
  LONG content_width = 0;     // row views: width of the rows
  // Icon view: each record's box (icon and text) in workspace coordinates.
  std::unordered_map<PRECORDCORE, RECTL> icon_box;
  LONG icon_top = 0, icon_bottom = 0, icon_right = 0;  // workspace extent
};

class ContainerState : public ClassState {
 public:
  ContainerModel model;
  ULONG attrs = CV_ICON;         // flWindowAttr
  LONG line_spacing = 2;
  SIZEL icon_size{0, 0};         // slBitmapOrIcon; 0: system icon size
  std::string title;
  ULONG delta = 0;
  LONG split_bar = -1;
  PFIELDINFO field_last = nullptr;
  LONG scroll_x = 0, scroll_y = 0;
  CnrLayout layout;
  std::unordered_map<std::string, LONG> text_widths;  // measured in the current font

  // Drag target emphasis (painted) and the last DM_DRAGOVER target.
  PRECORDCORE target = nullptr;
  bool target_between = false;
  bool target_container = false;
  bool target_shown = false;
  PRECORDCORE drag_record = nullptr;
  bool drag_between = false;
};

std::shared_ptr<ContainerState> ContainerStateOf(HWND hwnd);

// The current view bit of an attribute word.
ULONG CnrViewOf(ULONG attrs);
// Rebuilds the layout when dirty or the window size changed.
const CnrLayout& EnsureCnrLayout(HWND hwnd, ContainerState& s);
inline void MarkCnrLayoutDirty(ContainerState& s) { s.layout.valid = false; }
// The largest scroll offsets of the current layout.
LONG CnrMaxScrollX(const CnrLayout& l);
LONG CnrMaxScrollY(const CnrLayout& l);
// Where a record lies in window coordinates (all of its row, or its icon
// box); false when it is not inserted.
bool CnrRecordRect(HWND hwnd, ContainerState& s, PRECORDCORE record, ULONG extent, RECTL* out);
// The record under a window point, or null. With `between` the gap rule of
// ordered and mixed target emphasis applies (see container.h).
PRECORDCORE CnrHitTest(HWND hwnd, ContainerState& s, POINTL p, bool* between);
// Index range [first, last) of the rows that intersect window y range.
void CnrRowsIn(const CnrLayout& l, const ContainerState& s, LONG y_bottom, LONG y_top, size_t* first, size_t* last);
// CM_ARRANGE: places every record's icon in rows from the top left.
void ArrangeCnrIcons(HWND hwnd, ContainerState& s);
// The width of a text (its longest line) in the container's font.
LONG CnrTextWidth(HWND hwnd, ContainerState& s, const std::string& text);
// Lines of a text, split at line feeds (a carriage return before one is
// dropped).
std::vector<std::string> CnrLines(const std::string& text);

void PaintContainer(HWND hwnd, ContainerState& s);

}  // namespace gui

#endif  // PLATFORM_GUI_CONTROLS_CONTAINER_VIEW_H_
