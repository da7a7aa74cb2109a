/*
 * Keeps the process-wide table of presentation spaces, prepares a window's canvas for one drawing
 * call, and answers the attribute and colour calls made on a handle. A handle is looked up under
 * the registry's mutex, which is let go before the space's own mutex is taken; the shared pointer
 * then keeps the space alive even if its handle is removed meanwhile. Attribute setters check and
 * store values, which take effect when a later drawing call resolves them against the colour
 * table. Measuring falls back from the caller's canvas to a scratch one and then to fixed
 * proportions, so it works with no window or backend.
 */
#include "platform/gui/drawing/gpi_ps.h"

#include <algorithm>
#include <map>

#include "platform/gui/core/draw_target.h"
#include "platform/gui/drawing/font_map.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/core/window_access.h"

namespace gui {
namespace {

// The mutex guards both the map and the counter. The map holds one reference to each registered
// space; calls in progress hold others.
struct PsRegistry {
  std::mutex mutex;
  std::map<HPS, PsPtr> spaces;
  // Counting from a non-zero value leaves 0 free as the failure result of CreateWindowPS.
  HPS next = 0x00100000;  // handles are never reused
};

// The registry is allocated once and not deleted, so a call made while static objects are
// destroyed at exit still finds it intact.
PsRegistry& Registry() {
  static PsRegistry* registry = new PsRegistry;
  return *registry;
}

// A canvas for measuring text when a space has none of its own. Never
// destroyed: its fonts must not be released after the backend has shut down
// at exit.
Canvas* ScratchCanvas() {
  static std::mutex mutex;
  static Canvas* scratch = nullptr;
  std::lock_guard<std::mutex> lock(mutex);
  // While the factory yields null, each call tries again, so measuring moves from fixed
  // proportions to real fonts once a backend is there.
  if (scratch == nullptr) scratch = CreateCanvas(1, 1).release();  // null until a backend installs its factory
  return scratch;
}

// Reads the font once, from the window's presentation parameter or else the default name. The
// space has no handle until RegisterPS gives it one.
PsPtr NewSpace(HWND hwnd) {
  auto ps = std::make_shared<PresentationSpace>();
  ps->hwnd = hwnd;
  ps->font_name = hwnd ? QueryPresParamFont(hwnd) : std::string();
  if (ps->font_name.empty()) ps->font_name = kDefaultFontName;
  ps->font = ResolveFontName(ps->font_name);
  return ps;
}

}  // namespace

// Rectangles that do not meet give crossed edges: {0,0,10,10} and {20,0,30,10} give left 20 and
// right 10. Such results become the one default DeviceRect, so callers do not see odd edge values.
DeviceRect Intersect(const DeviceRect& a, const DeviceRect& b) {
  DeviceRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) r = DeviceRect{};
  return r;
}

// Returns a copy of the shared pointer, so the space outlives the registry lock. The caller must
// still take the space's mutex before using its state.
PsPtr FindPS(HPS hps) {
  PsRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.spaces.find(hps);
  if (it == r.spaces.end()) {
    SetLastError(PMERR_INV_HPS);
    return nullptr;
  }
  return it->second;
}

HPS RegisterPS(PsPtr ps) {
  PsRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // The number is taken and stored in the space under the lock, before insertion, so two threads
  // cannot get the same handle and a space found by lookup already knows its own.
  const HPS handle = r.next++;
  ps->handle = handle;
  r.spaces.emplace(handle, std::move(ps));
  return handle;
}

// Drops the registry's reference and no more: a call that already holds a PsPtr finishes normally.
// No error is recorded here; that is left to the caller.
bool UnregisterPS(HPS hps) {
  PsRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.spaces.erase(hps) > 0;
}

// Adds 1 to the larger coordinates because ToDevice takes exclusive upper edges. Corners (2,3) and
// (5,1) become x 2 to 6 and y 1 to 4; with origin (0,100) the device box is {2,96,6,99}, 4 pels
// wide and 3 high.
DeviceRect DrawContext::BoxToDevice(POINTL a, POINTL b) const {
  const RECTL r{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
  return ToDevice(r);
}

// The extra rectangle is cut against the context's own clip, so it can narrow but not widen it. A
// call without it restores the full clip after a narrowed step.
void DrawContext::ApplyClip(const DeviceRect* extra) {
  if (canvas == nullptr) return;
  DeviceRect c = extra ? Intersect(clip, *extra) : clip;
  canvas->SetClip(&c);
}

// Each early return leaves the canvas null and the tree lock released, so callers must test the
// canvas before drawing. The locks travel in the returned context and last as long as it does.
DrawContext BeginDraw(const PresentationSpace& ps) {
  DrawContext ctx;
  if (ps.hwnd == 0) return ctx;
  // Taken before the target is queried: the canvas pointer it yields must not outlive the window
  // tree's lock.
  ctx.tree_lock = std::make_shared<TreeGuard>();
  DrawTarget target;
  if (!QueryDrawTarget(ps.hwnd, &target) || target.canvas == nullptr || target.clip.IsEmpty()) {
    ctx.tree_lock.reset();
    return ctx;
  }
  ctx.canvas = target.canvas;
  ctx.origin_x = target.originX;
  ctx.origin_y = target.originY;
  ctx.clip = target.clip;
  // Needs the origin set just above, since the paint rectangle is in window coordinates. With
  // origin (100,300), a paint clip of x 0 to 10 and y 0 to 20 becomes {100,280,110,300}.
  if (ps.has_paint_clip) ctx.clip = Intersect(ctx.clip, ctx.ToDevice(ps.paint_clip));
  if (ctx.clip.IsEmpty()) {
    ctx.canvas = nullptr;
    ctx.tree_lock.reset();
    return ctx;
  }
  // The clip is state of a canvas that other drawing may share, so it is set after the lock is
  // held and stays ours until the context goes.
  ctx.canvas_lock = ctx.canvas->Lock();
  ctx.ApplyClip();
  return ctx;
}

// Works in two steps: the first lookup finds the colour that stands for the default, black in RGB
// mode and neutral otherwise, and the second uses it for the requested colour. The second alone
// decides success.
bool ResolveForeground(const PresentationSpace& ps, LONG colour, ULONG* rgb) {
  ULONG neutral = 0;
  ps.table.Resolve(ps.table.rgb_mode() ? CLR_BLACK : CLR_NEUTRAL, 0, &neutral);
  return ps.table.Resolve(colour, neutral, rgb);
}

// Same two steps as ResolveForeground, with white or the background colour standing for the
// default.
bool ResolveBackground(const PresentationSpace& ps, LONG colour, ULONG* rgb) {
  ULONG background = 0xFFFFFF;
  ps.table.Resolve(ps.table.rgb_mode() ? CLR_WHITE : CLR_BACKGROUND, 0xFFFFFF, &background);
  return ps.table.Resolve(colour, background, rgb);
}

// FM_DEFAULT has no case of its own and falls to overpaint with the rest.
CanvasMix ToCanvasMix(LONG fm) {
  switch (fm) {
    case FM_OR: return CanvasMix::kOr;
    case FM_XOR: return CanvasMix::kXor;
    case FM_LEAVEALONE: return CanvasMix::kLeaveAlone;
    case FM_AND: return CanvasMix::kAnd;
    case FM_SUBTRACT: return CanvasMix::kSubtract;
    case FM_MASKSRCNOT: return CanvasMix::kMaskSourceNot;
    case FM_ZERO: return CanvasMix::kZero;
    case FM_NOTMERGESRC: return CanvasMix::kNotMergeSource;
    case FM_NOTXORSRC: return CanvasMix::kNotXorSource;
    case FM_INVERT: return CanvasMix::kInvert;
    case FM_MERGESRCNOT: return CanvasMix::kMergeSourceNot;
    case FM_NOTCOPYSRC: return CanvasMix::kNotCopySource;
    case FM_MERGENOTSRC: return CanvasMix::kMergeNotSource;
    case FM_NOTMASKSRC: return CanvasMix::kNotMaskSource;
    case FM_ONE: return CanvasMix::kOne;
    default: return CanvasMix::kOverpaint;
  }
}

// LINETYPE_DEFAULT reaches the default branch and is drawn solid.
CanvasLineStyle ToCanvasLineStyle(LONG line_type) {
  switch (line_type) {
    case LINETYPE_DOT: return CanvasLineStyle::kDot;
    case LINETYPE_SHORTDASH: return CanvasLineStyle::kShortDash;
    case LINETYPE_DASHDOT: return CanvasLineStyle::kDashDot;
    case LINETYPE_DOUBLEDOT: return CanvasLineStyle::kDoubleDot;
    case LINETYPE_LONGDASH: return CanvasLineStyle::kLongDash;
    case LINETYPE_DASHDOUBLEDOT: return CanvasLineStyle::kDashDoubleDot;
    case LINETYPE_INVISIBLE: return CanvasLineStyle::kInvisible;
    case LINETYPE_ALTERNATE: return CanvasLineStyle::kAlternate;
    default: return CanvasLineStyle::kSolid;
  }
}

FontMetricsInfo MeasureFont(const FontSpec& font, Canvas* canvas) {
  if (canvas == nullptr) canvas = ScratchCanvas();
  if (canvas != nullptr) return canvas->QueryFontMetrics(font);
  // Without a backend: proportions of a common sans-serif face.
  FontMetricsInfo m;
  m.em_height = font.pixel_size;
  // Adding 50 before dividing by 100 rounds to the nearest pel. At 13 pels the ascent is 1259 /
  // 100 = 12, the descent 362 / 100 = 3 and the average width 765 / 100 = 7.
  m.ascent = (font.pixel_size * 93 + 50) / 100;
  m.descent = (font.pixel_size * 24 + 50) / 100;
  m.external_leading = 0;
  m.average_char_width = std::max(1, (font.pixel_size * 55 + 50) / 100);
  m.max_char_width = font.pixel_size;
  m.underscore_position = std::max(1, m.descent / 2);
  m.strikeout_position = m.ascent / 3;
  m.family = font.family;
  return m;
}

// The fallback multiplies bytes by the average width, so "Helv" at 13 pels measures 4 * 7 = 28,
// and a multi-byte character counts once per byte.
int MeasureText(std::string_view text, const FontSpec& font, Canvas* canvas) {
  if (canvas == nullptr) canvas = ScratchCanvas();
  if (canvas != nullptr) return canvas->TextWidth(text, font);
  return static_cast<int>(text.size()) * MeasureFont(font, nullptr).average_char_width;
}

TextInk MeasureTextInk(std::string_view text, const FontSpec& font, Canvas* canvas) {
  if (canvas == nullptr) canvas = ScratchCanvas();
  if (canvas != nullptr) return canvas->TextInkRows(text, font);
  const FontMetricsInfo m = MeasureFont(font, nullptr);
  return TextInk{m.ascent, m.descent};
}

// The paint rectangle is copied, so the caller's may go away. Window 0 is refused because it marks
// the spaces GpiCreatePS makes and GpiDestroyPS accepts.
HPS CreateWindowPS(HWND hwnd, const RECTL* paint) {
  if (hwnd == 0) {
    SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  PsPtr ps = NewSpace(hwnd);
  if (paint != nullptr) {
    ps->has_paint_clip = true;
    ps->paint_clip = *paint;
  }
  return RegisterPS(std::move(ps));
}

BOOL ReleaseWindowPS(HPS hps) {
  if (!UnregisterPS(hps)) {
    SetLastError(PMERR_INV_HPS);
    return FALSE;
  }
  return TRUE;
}

// Unlike FindPS this records no error, and 0 stands both for an unknown handle and for a space
// without a window.
HWND WindowOfPS(HPS hps) {
  PsRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.spaces.find(hps);
  return it == r.spaces.end() ? 0 : it->second->hwnd;
}

}  // namespace gui

using gui::FindPS;
using gui::PsPtr;

// The device, size and options are ignored. With window 0, BeginDraw gives no canvas, so such a
// space serves for measuring and for holding attributes.
HPS GpiCreatePS(HAB, HDC, PSIZEL, ULONG) { return gui::RegisterPS(gui::NewSpace(0)); }

// The local pointer keeps the space alive past UnregisterPS; it is freed when the last holder lets
// go.
BOOL GpiDestroyPS(HPS hps) {
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  if (ps->hwnd != 0) {  // window spaces are released with WinReleasePS / WinEndPaint
    gui::SetLastError(PMERR_INV_HPS);
    return FALSE;
  }
  return gui::UnregisterPS(hps) ? TRUE : FALSE;
}

namespace {

// Runs `set` on a valid space whose value passes `valid`; records `error`
// otherwise.
template <typename Valid, typename Set>
BOOL SetAttribute(HPS hps, Valid valid, Set set, ULONG error) {
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  // Check and store share one lock, so a colour is tested against the same table it is stored
  // beside.
  std::lock_guard<std::mutex> lock(ps->mutex);
  if (!valid(*ps)) {
    gui::SetLastError(error);
    return FALSE;
  }
  set(*ps);
  return TRUE;
}

// An invalid handle yields the caller's error value, with the error itself recorded by FindPS.
template <typename Get>
LONG QueryAttribute(HPS hps, LONG error_value, Get get) {
  PsPtr ps = FindPS(hps);
  if (!ps) return error_value;
  std::lock_guard<std::mutex> lock(ps->mutex);
  return get(*ps);
}

}  // namespace

// Validity depends on the table loaded now; GpiCreateLogColorTable checks the stored colours again
// when it replaces that table.
BOOL GpiSetColor(HPS hps, LONG color) {
  return SetAttribute(
      hps, [color](const gui::PresentationSpace& ps) { return ps.table.IsValid(color); },
      [color](gui::PresentationSpace& ps) { ps.color = color; }, PMERR_INV_COLOR_ATTR);
}

LONG GpiQueryColor(HPS hps) {
  return QueryAttribute(hps, CLR_ERROR, [](const gui::PresentationSpace& ps) { return ps.color; });
}

BOOL GpiSetBackColor(HPS hps, LONG color) {
  return SetAttribute(
      hps, [color](const gui::PresentationSpace& ps) { return ps.table.IsValid(color); },
      [color](gui::PresentationSpace& ps) { ps.back_color = color; }, PMERR_INV_COLOR_ATTR);
}

LONG GpiQueryBackColor(HPS hps) {
  return QueryAttribute(hps, CLR_ERROR, [](const gui::PresentationSpace& ps) { return ps.back_color; });
}

BOOL GpiSetMix(HPS hps, LONG mix) {
  // The value 3 lies inside the accepted range but is refused on its own.
  return SetAttribute(
      hps, [mix](const gui::PresentationSpace&) { return mix >= FM_DEFAULT && mix <= FM_ONE && mix != 3; },
      [mix](gui::PresentationSpace& ps) { ps.mix = mix; }, PMERR_INV_MIX_ATTR);
}

LONG GpiQueryMix(HPS hps) {
  return QueryAttribute(hps, FM_ERROR, [](const gui::PresentationSpace& ps) { return ps.mix; });
}

BOOL GpiSetBackMix(HPS hps, LONG mix) {
  return SetAttribute(
      hps,
      [mix](const gui::PresentationSpace&) {
        return mix == BM_DEFAULT || mix == BM_OR || mix == BM_OVERPAINT || mix == BM_XOR || mix == BM_LEAVEALONE;
      },
      [mix](gui::PresentationSpace& ps) { ps.back_mix = mix; }, PMERR_INV_BACKGROUND_MIX_ATTR);
}

LONG GpiQueryBackMix(HPS hps) {
  return QueryAttribute(hps, BM_ERROR, [](const gui::PresentationSpace& ps) { return ps.back_mix; });
}

BOOL GpiSetLineType(HPS hps, LONG type) {
  return SetAttribute(
      hps, [type](const gui::PresentationSpace&) { return type >= LINETYPE_DEFAULT && type <= LINETYPE_ALTERNATE; },
      [type](gui::PresentationSpace& ps) { ps.line_type = type; }, PMERR_INV_LINE_TYPE_ATTR);
}

LONG GpiQueryLineType(HPS hps) {
  return QueryAttribute(hps, LINETYPE_ERROR, [](const gui::PresentationSpace& ps) { return ps.line_type; });
}

BOOL GpiSetMarker(HPS hps, LONG symbol) {
  return SetAttribute(
      hps,
      [symbol](const gui::PresentationSpace&) {
        // The blank symbol is tested apart because it does not belong to the continuous run before
        // it.
        return (symbol >= MARKSYM_DEFAULT && symbol <= MARKSYM_SMALLCIRCLE) || symbol == MARKSYM_BLANK;
      },
      [symbol](gui::PresentationSpace& ps) { ps.marker = symbol; }, PMERR_INV_MARKER_SYMBOL_ATTR);
}

LONG GpiQueryMarker(HPS hps) {
  return QueryAttribute(hps, MARKSYM_ERROR, [](const gui::PresentationSpace& ps) { return ps.marker; });
}

BOOL GpiCreateLogColorTable(HPS hps, ULONG options, LONG format, LONG start, LONG count, const LONG* table) {
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  ULONG error = 0;
  // A failed load returns before the current colours are touched.
  if (!ps->table.Load(options, format, start, count, table, &error)) {
    gui::SetLastError(error);
    return FALSE;
  }
  // Attributes the new table cannot show fall back to the defaults.
  if (!ps->table.IsValid(ps->color)) ps->color = CLR_DEFAULT;
  if (!ps->table.IsValid(ps->back_color)) ps->back_color = CLR_DEFAULT;
  return TRUE;
}

BOOL GpiQueryColorData(HPS hps, LONG count, PLONG array) {
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  // A null array is allowed with a count of 0, which writes nothing.
  if (count < 0 || (count > 0 && array == nullptr)) {
    gui::SetLastError(PMERR_INV_LENGTH_OR_COUNT);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(ps->mutex);
  const LONG values[4] = {ps->table.format(), 0, ps->table.rgb_mode() ? 0xFFFFFF : ps->table.high_index(),
                          static_cast<LONG>(ps->table.options())};
  // At most four values are written; with a count of 6, elements 4 and 5 keep what they held.
  for (LONG i = 0; i < count && i < 4; ++i) array[i] = values[i];
  return TRUE;
}

// Goes through the foreground rules, so CLR_DEFAULT reports the neutral colour, or black in RGB
// mode.
LONG GpiQueryRGBColor(HPS hps, ULONG, LONG color) {
  PsPtr ps = FindPS(hps);
  if (!ps) return GPI_ALTERROR;
  std::lock_guard<std::mutex> lock(ps->mutex);
  ULONG rgb;
  if (!gui::ResolveForeground(*ps, color, &rgb)) {
    gui::SetLastError(PMERR_INV_COLOR_ATTR);
    return GPI_ALTERROR;
  }
  return static_cast<LONG>(rgb);
}

LONG GpiQueryColorIndex(HPS hps, ULONG, LONG rgb) {
  PsPtr ps = FindPS(hps);
  if (!ps) return GPI_ALTERROR;
  // Checked before the cast, which would turn a negative value into a huge unsigned one.
  if (rgb < 0 || rgb > 0xFFFFFF) {
    gui::SetLastError(PMERR_INV_COLOR_ATTR);
    return GPI_ALTERROR;
  }
  std::lock_guard<std::mutex> lock(ps->mutex);
  return ps->table.NearestIndex(static_cast<ULONG>(rgb));
}

LONG WinQuerySysColor(HWND, LONG color, LONG) {
  // System colours count downwards from SYSCLR_HELPHILITE: with N colours the lowest accepted
  // value is SYSCLR_HELPHILITE - N + 1. The 0 returned on failure is also the RGB value of black,
  // so the recorded error tells them apart.
  if (color > SYSCLR_HELPHILITE || color <= SYSCLR_HELPHILITE - SYSCLR_CSYSCOLORS) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  return static_cast<LONG>(gui::SystemColorRgb(color));
}
