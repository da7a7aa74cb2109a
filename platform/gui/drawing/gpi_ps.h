// Presentation spaces inside the layer: their state, their handles, and the
// mapping from a space's window coordinates to the pels of its canvas.
//
// A space is used by one thread at a time (the platform's rule); its mutex
// guards against misuse rather than enabling sharing. Each drawing call looks
// up the window's current place on its top-level image (windows move between
// calls), so a space made with WinGetPS stays right after a move.
#ifndef PLATFORM_GUI_DRAWING_GPI_PS_H_
#define PLATFORM_GUI_DRAWING_GPI_PS_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/gui/core/canvas.h"
#include "platform/gui/core/colour_table.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

class TreeGuard;

struct PresentationSpace {
  std::mutex mutex;
  HPS handle = 0;
  HWND hwnd = 0;  // 0: a space without a window, for measuring
  bool has_paint_clip = false;
  RECTL paint_clip{};  // window coordinates
  LONG color = CLR_DEFAULT;
  LONG back_color = CLR_DEFAULT;
  LONG mix = FM_DEFAULT;
  LONG back_mix = BM_DEFAULT;
  LONG line_type = LINETYPE_DEFAULT;
  LONG marker = MARKSYM_DEFAULT;
  POINTL position{0, 0};
  ColourTable table;
  std::string font_name;
  FontSpec font;
};

using PsPtr = std::shared_ptr<PresentationSpace>;

// The space of a handle, or nullptr (PMERR_INV_HPS recorded).
PsPtr FindPS(HPS hps);
HPS RegisterPS(PsPtr ps);
bool UnregisterPS(HPS hps);

// Where one drawing call lands. `canvas` is null when nothing can be drawn
// (no window image); the call then only updates the space's state.
struct DrawContext {
  Canvas* canvas = nullptr;
  int origin_x = 0;  // device x of window x 0
  int origin_y = 0;  // device y of the row just below window y 0
  DeviceRect clip{};
  // Held while drawing, in this order (released in reverse): the window
  // tree's lock keeps the window and its image alive, the canvas lock keeps
  // the clip and the drawing together.
  std::shared_ptr<TreeGuard> tree_lock;
  std::unique_lock<std::recursive_mutex> canvas_lock;

  DevicePoint ToDevice(POINTL p) const { return {origin_x + p.x, origin_y - 1 - p.y}; }
  // An exclusive window rectangle as device pels.
  DeviceRect ToDevice(const RECTL& r) const {
    return {origin_x + r.xLeft, origin_y - r.yTop, origin_x + r.xRight, origin_y - r.yBottom};
  }
  // The box spanned by two inclusive corners.
  DeviceRect BoxToDevice(POINTL a, POINTL b) const;
  // Clips the canvas to `clip` narrowed by `extra` (device; null for none).
  void ApplyClip(const DeviceRect* extra = nullptr);
};

// Prepares `ps` for drawing (the space's mutex must be held).
DrawContext BeginDraw(const PresentationSpace& ps);

// Colours of the space as RGB. Foreground CLR_DEFAULT is CLR_NEUTRAL's colour,
// background CLR_DEFAULT CLR_BACKGROUND's. False for values the table lacks.
bool ResolveForeground(const PresentationSpace& ps, LONG colour, ULONG* rgb);
bool ResolveBackground(const PresentationSpace& ps, LONG colour, ULONG* rgb);
CanvasMix ToCanvasMix(LONG fm);
CanvasLineStyle ToCanvasLineStyle(LONG line_type);

// Text measurement that works without a canvas (fixed metrics when the
// backend has no fonts).
FontMetricsInfo MeasureFont(const FontSpec& font, Canvas* canvas);
int MeasureText(std::string_view text, const FontSpec& font, Canvas* canvas);
// The rows the text inks; without a backend the font's ascent and descent.
TextInk MeasureTextInk(std::string_view text, const FontSpec& font, Canvas* canvas);

DeviceRect Intersect(const DeviceRect& a, const DeviceRect& b);

// Draws text with its baseline starting at `baseline` (window coordinates),
// over a box of `back_rgb` when given.
void DrawTextRun(DrawContext& ctx, const PresentationSpace& ps, POINTL baseline, std::string_view text, ULONG rgb,
                 CanvasMix mix, const ULONG* back_rgb);

}  // namespace gui

#endif  // PLATFORM_GUI_DRAWING_GPI_PS_H_
