// The drawing surface under a presentation space.
//
// The window layer keeps one retained image per top-level window; presentation
// spaces draw into it (inside and outside the paint message alike) and the
// backend shows it on the screen. Canvas is that image seen from the core: a
// small set of pixel operations in device coordinates (origin at the top-left
// pixel, y downwards, rectangles exclusive of right and bottom). The core keeps
// the platform's coordinates, colours, mixes and fonts and translates them
// here; the Qt backend implements Canvas over a QImage (qt/canvas_qimage.h).
//
// Promises of every implementation:
// - Drawing is pixel-exact: no antialiasing of lines, boxes or polygons, so a
//   shape drawn twice with CanvasMix::kXor or kInvert restores every pixel.
// - Every operation is clipped to the clip rectangle and to the surface, and
//   reports the changed area to the damage listener.
// - Every operation takes the canvas's lock; a caller that needs several
//   operations to go together (a clip and the drawing under it, or the screen
//   copying the image out) holds Lock() around them. The lock is recursive.
#ifndef PLATFORM_GUI_CORE_CANVAS_H_
#define PLATFORM_GUI_CORE_CANVAS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace gui {

struct DevicePoint {
  int x = 0;
  int y = 0;
};

// Left and top inclusive, right and bottom exclusive.
struct DeviceRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

// Raster combinations of a source colour with the pixel beneath (the
// platform's foreground mixes). kInvert ignores the source.
enum class CanvasMix : uint8_t {
  kOverpaint,       // source
  kOr,              // source | dest
  kAnd,             // source & dest
  kXor,             // source ^ dest
  kInvert,          // ~dest
  kLeaveAlone,      // dest
  kZero,            // black
  kOne,             // white
  kNotCopySource,   // ~source
  kNotXorSource,    // ~(source ^ dest)
  kSubtract,        // ~source & dest
  kMaskSourceNot,   // source & ~dest
  kNotMergeSource,  // ~(source | dest)
  kMergeSourceNot,  // source | ~dest
  kMergeNotSource,  // ~source | dest
  kNotMaskSource,   // ~(source & dest)
};

// Line patterns of the platform (LINETYPE_*), drawn one pixel wide.
enum class CanvasLineStyle : uint8_t {
  kSolid,
  kDot,
  kShortDash,
  kDashDot,
  kDoubleDot,
  kLongDash,
  kDashDoubleDot,
  kAlternate,  // every other pixel
  kInvisible,
};

struct CanvasPen {
  uint32_t rgb = 0;  // 0xRRGGBB
  CanvasMix mix = CanvasMix::kOverpaint;
  CanvasLineStyle style = CanvasLineStyle::kSolid;
};

// A real font, chosen by the core from a platform font name (font_map.h).
struct FontSpec {
  std::string family;    // e.g. "DejaVu Sans"
  int pixel_size = 13;   // em height in pixels
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
  bool fixed_pitch = false;  // ask for a monospaced face
  bool operator==(const FontSpec&) const = default;
};

struct FontMetricsInfo {
  int ascent = 0;            // pixels above the baseline
  int descent = 0;           // pixels below the baseline
  int external_leading = 0;  // extra space between lines
  int average_char_width = 0;
  int max_char_width = 0;
  int em_height = 0;
  int underscore_position = 0;  // pixels below the baseline
  int underscore_size = 1;
  int strikeout_position = 0;   // pixels above the baseline
  int strikeout_size = 1;
  std::string family;  // the face actually used
};

// The rows a text's glyphs actually ink: `above` counts the baseline's
// row and the rows over it, `below` the rows under it (0 for a text
// without descenders).
struct TextInk {
  int above = 0;
  int below = 0;
};

class Canvas {
 public:
  virtual ~Canvas() = default;

  virtual int Width() const = 0;
  virtual int Height() const = 0;

  // Changes the size, keeping the pixels anchored at the lower-left corner
  // (the platform's origin); new pixels are white.
  virtual void Resize(int width, int height) = 0;

  // nullptr clips to the surface only.
  virtual void SetClip(const DeviceRect* clip) = 0;

  virtual void FillRect(const DeviceRect& rect, uint32_t rgb, CanvasMix mix) = 0;
  // Both end points are drawn.
  virtual void DrawLine(DevicePoint from, DevicePoint to, const CanvasPen& pen) = 0;
  // The outline covers the rectangle's edge pixels (left..right-1,
  // top..bottom-1); rx and ry round the corners (0 for square corners).
  virtual void DrawBoxOutline(const DeviceRect& rect, int rx, int ry, const CanvasPen& pen) = 0;
  virtual void FillBox(const DeviceRect& rect, int rx, int ry, uint32_t rgb, CanvasMix mix) = 0;
  virtual void FillPolygon(const DevicePoint* points, size_t count, uint32_t rgb, CanvasMix mix) = 0;

  // Text in code page 437, drawn with its baseline starting at `origin`:
  // the characters stand on the pel row of `origin` (a capital's lowest
  // row is that row), so a font's ascent takes that row and the ones
  // above it, and its descent the rows below, as the platform counts a
  // character's box (baseline - descender up to baseline + ascender - 1).
  virtual void DrawText(DevicePoint origin, std::string_view cp437, const FontSpec& font, uint32_t rgb,
                        CanvasMix mix) = 0;
  // Advance width of the text in pixels.
  virtual int TextWidth(std::string_view cp437, const FontSpec& font) = 0;
  virtual FontMetricsInfo QueryFontMetrics(const FontSpec& font) = 0;
  // The rows the text inks (at scale 1); a canvas that cannot tell gives
  // the font's whole ascent and descent.
  virtual TextInk TextInkRows(std::string_view /*cp437*/, const FontSpec& font) {
    const FontMetricsInfo m = QueryFontMetrics(font);
    return TextInk{m.ascent, m.descent};
  }

  // Draws a width x height ARGB image (top row first) scaled to `dest`;
  // `invert` (null or one byte per source pixel) marks pixels that invert the
  // destination instead of painting it.
  virtual void DrawImage(const DeviceRect& dest, int width, int height, const uint32_t* argb,
                         const uint8_t* invert) = 0;

  // Moves the pixels of `rect` by dx, dy (scrolling); the uncovered area keeps
  // its old pixels.
  virtual void CopyArea(const DeviceRect& rect, int dx, int dy) = 0;

  // 0xRRGGBB of one pixel; 0 outside the surface.
  virtual uint32_t PixelAt(int x, int y) const = 0;

  // Called after every change with the changed area (already clipped), with
  // the canvas lock held.
  void SetDamageListener(std::function<void(const DeviceRect&)> listener) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    damage_ = std::move(listener);
  }

  std::unique_lock<std::recursive_mutex> Lock() { return std::unique_lock<std::recursive_mutex>(mutex_); }

 protected:
  std::recursive_mutex mutex_;

  void ReportDamage(const DeviceRect& rect) {
    if (damage_ && !rect.IsEmpty()) damage_(rect);
  }

 private:
  std::function<void(const DeviceRect&)> damage_;
};

// The backend installs the factory that makes canvases (the Qt backend does
// so when it starts). Without a factory CreateCanvas returns nullptr: windows
// then have no image, drawing calls succeed without drawing and text is
// measured with fixed metrics, so the core runs headless without Qt.
using CanvasFactory = std::function<std::unique_ptr<Canvas>(int width, int height)>;
void SetCanvasFactory(CanvasFactory factory);
std::unique_ptr<Canvas> CreateCanvas(int width, int height);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_CANVAS_H_
