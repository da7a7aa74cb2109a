#include "platform/gui/qt/canvas_qimage.h"

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QRawFont>
#include <QGuiApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/gui/qt/codepage_qt.h"
#include "platform/gui/qt/font_qt.h"

namespace gui::qt {
namespace {

// On/off run lengths of the line patterns, starting with "on".
const std::vector<int>& Pattern(CanvasLineStyle style) {
  static const std::vector<int> kSolid{1};
  static const std::vector<int> kDot{1, 2};
  static const std::vector<int> kShortDash{4, 4};
  static const std::vector<int> kDashDot{6, 2, 1, 2};
  static const std::vector<int> kDoubleDot{1, 1, 1, 4};
  static const std::vector<int> kLongDash{9, 3};
  static const std::vector<int> kDashDoubleDot{6, 2, 1, 2, 1, 2};
  static const std::vector<int> kAlternate{1, 1};
  switch (style) {
    case CanvasLineStyle::kDot: return kDot;
    case CanvasLineStyle::kShortDash: return kShortDash;
    case CanvasLineStyle::kDashDot: return kDashDot;
    case CanvasLineStyle::kDoubleDot: return kDoubleDot;
    case CanvasLineStyle::kLongDash: return kLongDash;
    case CanvasLineStyle::kDashDoubleDot: return kDashDoubleDot;
    case CanvasLineStyle::kAlternate: return kAlternate;
    default: return kSolid;
  }
}

// Whether step `n` of a line in `style` is drawn.
bool PatternOn(CanvasLineStyle style, int n) {
  if (style == CanvasLineStyle::kInvisible) return false;
  const auto& p = Pattern(style);
  int total = 0;
  for (int run : p) total += run;
  int k = n % total;
  for (size_t i = 0; i < p.size(); ++i) {
    if (k < p[i]) return i % 2 == 0;
    k -= p[i];
  }
  return true;
}

uint32_t Mix(uint32_t src, uint32_t dst, CanvasMix mix) {
  switch (mix) {
    case CanvasMix::kOverpaint: return src;
    case CanvasMix::kOr: return src | dst;
    case CanvasMix::kAnd: return src & dst;
    case CanvasMix::kXor: return src ^ dst;
    case CanvasMix::kInvert: return ~dst;
    case CanvasMix::kLeaveAlone: return dst;
    case CanvasMix::kZero: return 0;
    case CanvasMix::kOne: return 0xFFFFFF;
    case CanvasMix::kNotCopySource: return ~src;
    case CanvasMix::kNotXorSource: return ~(src ^ dst);
    case CanvasMix::kSubtract: return ~src & dst;
    case CanvasMix::kMaskSourceNot: return src & ~dst;
    case CanvasMix::kNotMergeSource: return ~(src | dst);
    case CanvasMix::kMergeSourceNot: return src | ~dst;
    case CanvasMix::kMergeNotSource: return ~src | dst;
    case CanvasMix::kNotMaskSource: return ~(src & dst);
  }
  return src;
}

DeviceRect Intersect(const DeviceRect& a, const DeviceRect& b) {
  DeviceRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return DeviceRect{};
  return r;
}

// Rows of a box with rounded corners: the first and last column of each row.
struct Span {
  int left, right;  // inclusive
};

std::vector<Span> BoxSpans(const DeviceRect& r, int rx, int ry) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  rx = std::clamp(rx, 0, w / 2);
  ry = std::clamp(ry, 0, h / 2);
  std::vector<Span> spans(static_cast<size_t>(std::max(0, h)));
  for (int j = 0; j < h; ++j) {
    int inset = 0;
    if (rx > 0 && ry > 0 && (j < ry || j >= h - ry)) {
      const double dy = j < ry ? ry - j - 0.5 : j - (h - ry) + 0.5;
      const double t = std::max(0.0, 1.0 - (dy * dy) / (static_cast<double>(ry) * ry));
      inset = static_cast<int>(std::lround(rx - rx * std::sqrt(t)));
    }
    spans[j] = {r.left + inset, r.right - 1 - inset};
  }
  return spans;
}

// Draws `text` with each character at its own offset from `baseline` (in
// the painter's pixels): the font's glyphs in one run, and a character the
// font has no glyph for on its own, so that Qt's font fallback draws it.
void DrawPlacedGlyphs(QPainter* painter, const QFont& font, QPoint baseline, const QString& text,
                      const std::vector<int>& offsets) {
  const QRawFont raw = QRawFont::fromFont(font);
  const QList<quint32> glyphs = raw.isValid() ? raw.glyphIndexesForString(text) : QList<quint32>();
  QList<quint32> run_glyphs;
  QList<QPointF> run_positions;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (glyphs.size() == text.size() && glyphs[i] != 0) {
      run_glyphs.push_back(glyphs[i]);
      run_positions.push_back(QPointF(offsets[static_cast<size_t>(i)], 0));
    } else {
      painter->drawText(baseline + QPoint(offsets[static_cast<size_t>(i)], 0), QString(text[i]));
    }
  }
  if (run_glyphs.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(run_glyphs);
  run.setPositions(run_positions);
  run.setUnderline(font.underline());
  run.setStrikeOut(font.strikeOut());
  painter->drawGlyphRun(baseline, run);
}

// The image holds `scale` x `scale` device pixels for every pel the core
// draws in (the screen's device pixel ratio, rounded up): the core's
// coordinates, clip and damage stay in pels, so the layout is the same at
// every scale, while text and images are drawn at the device's resolution.
// Lines, boxes and polygons cover whole pels (so a shape drawn twice with
// an inverting mix still restores every device pixel).
class QImageCanvas final : public Canvas {
 public:
  QImageCanvas(int width, int height, int scale)
      : scale_(std::clamp(scale, 1, kMaxCanvasScale)),
        width_(std::max(width, 0)),
        height_(std::max(height, 0)),
        image_(width_ * scale_, height_ * scale_, QImage::Format_RGB32) {
    image_.fill(0xFFFFFFFFu);
    image_.setDevicePixelRatio(scale_);
  }

  const QImage& image() const { return image_; }
  int scale() const { return scale_; }

  int Width() const override { return width_; }
  int Height() const override { return height_; }

  void Resize(int width, int height) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_) return;
    QImage next(width * scale_, height * scale_, QImage::Format_RGB32);
    next.fill(0xFFFFFFFFu);
    next.setDevicePixelRatio(scale_);
    const int shift = (height - height_) * scale_;  // rows move with the lower-left origin
    for (int y = 0; y < image_.height(); ++y) {
      const int ny = y + shift;
      if (ny < 0 || ny >= next.height()) continue;
      const auto* src = reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
      auto* dst = reinterpret_cast<uint32_t*>(next.scanLine(ny));
      std::copy(src, src + std::min(next.width(), image_.width()), dst);
    }
    image_ = std::move(next);
    width_ = width;
    height_ = height;
    ReportDamage({0, 0, width, height});
  }

  void SetClip(const DeviceRect* clip) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    has_clip_ = clip != nullptr;
    if (clip) clip_ = *clip;
  }

  void FillRect(const DeviceRect& rect, uint32_t rgb, CanvasMix mix) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const DeviceRect r = Intersect(rect, Bounds());
    for (int y = r.top * scale_; y < r.bottom * scale_; ++y) {
      auto* row = Row(y);
      for (int x = r.left * scale_; x < r.right * scale_; ++x) {
        row[x] = 0xFF000000u | (Mix(rgb, row[x] & 0xFFFFFF, mix) & 0xFFFFFF);
      }
    }
    ReportDamage(r);
  }

  void DrawLine(DevicePoint from, DevicePoint to, const CanvasPen& pen) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    int x = from.x, y = from.y;
    const int dx = std::abs(to.x - x), dy = -std::abs(to.y - y);
    const int sx = x < to.x ? 1 : -1, sy = y < to.y ? 1 : -1;
    int err = dx + dy;
    for (int n = 0;; ++n) {
      if (PatternOn(pen.style, n)) Plot(x, y, pen.rgb, pen.mix);
      if (x == to.x && y == to.y) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
    ReportDamage(Intersect({std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + 1,
                            std::max(from.y, to.y) + 1},
                           Bounds()));
  }

  void DrawBoxOutline(const DeviceRect& rect, int rx, int ry, const CanvasPen& pen) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (rect.IsEmpty()) return;
    const std::vector<Span> spans = BoxSpans(rect, rx, ry);
    const int h = static_cast<int>(spans.size());
    // A pel is on the outline when it is inside the box and a neighbour above,
    // below, left or right is outside. Each is visited once (XOR-safe).
    auto inside = [&](int j, int x) { return j >= 0 && j < h && x >= spans[j].left && x <= spans[j].right; };
    for (int j = 0; j < h; ++j) {
      for (int x = spans[j].left; x <= spans[j].right; ++x) {
        const bool edge = !inside(j - 1, x) || !inside(j + 1, x) || x == spans[j].left || x == spans[j].right;
        if (edge && PatternOn(pen.style, x + j)) Plot(x, rect.top + j, pen.rgb, pen.mix);
      }
    }
    ReportDamage(Intersect(rect, Bounds()));
  }

  void FillBox(const DeviceRect& rect, int rx, int ry, uint32_t rgb, CanvasMix mix) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (rect.IsEmpty()) return;
    const std::vector<Span> spans = BoxSpans(rect, rx, ry);
    for (size_t j = 0; j < spans.size(); ++j)
      for (int x = spans[j].left; x <= spans[j].right; ++x) Plot(x, rect.top + static_cast<int>(j), rgb, mix);
    ReportDamage(Intersect(rect, Bounds()));
  }

  void FillPolygon(const DevicePoint* points, size_t count, uint32_t rgb, CanvasMix mix) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (points == nullptr || count < 3) return;
    int top = points[0].y, bottom = points[0].y, left = points[0].x, right = points[0].x;
    for (size_t i = 1; i < count; ++i) {
      top = std::min(top, points[i].y);
      bottom = std::max(bottom, points[i].y);
      left = std::min(left, points[i].x);
      right = std::max(right, points[i].x);
    }
    // Vertices are pel centres; a pel is filled when its centre lies within
    // the polygon, edges included (even-odd rule).
    for (int y = top; y <= bottom; ++y) {
      std::vector<double> xs;
      for (size_t i = 0; i < count; ++i) {
        const DevicePoint a = points[i], b = points[(i + 1) % count];
        if (a.y == b.y) continue;
        const int lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
        if (y < lo || y > hi || (y == hi && hi != bottom)) continue;
        xs.push_back(a.x + static_cast<double>(y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
      std::sort(xs.begin(), xs.end());
      for (size_t k = 0; k + 1 < xs.size(); k += 2) {
        const int x0 = static_cast<int>(std::ceil(xs[k] - 1e-9)), x1 = static_cast<int>(std::floor(xs[k + 1] + 1e-9));
        for (int x = x0; x <= x1; ++x) Plot(x, y, rgb, mix);
      }
      if (xs.size() == 1) Plot(static_cast<int>(std::lround(xs[0])), y, rgb, mix);  // a lone apex
    }
    ReportDamage(Intersect({left, top, right + 1, bottom + 1}, Bounds()));
  }

  void DrawText(DevicePoint origin, std::string_view cp437, const FontSpec& font, uint32_t rgb,
                CanvasMix mix) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (cp437.empty() || mix == CanvasMix::kLeaveAlone) return;
    // The glyphs are drawn at the device's resolution: the font at `scale`
    // times the pel size, placed on the same baseline. Each character
    // stands where it stands at scale 1 (`scale` times its offset in pels),
    // so the text takes exactly the width it is measured at: a font's
    // hinted glyphs at twice the size are not twice as wide, and text laid
    // out in pels (a static's width, a selection, a caret) must cover what
    // is drawn.
    FontSpec device = font;
    device.pixel_size = font.pixel_size * scale_;
    const QFont qfont = Font(device);
    const QFontMetrics metrics(qfont);
    const QString text = FromCp437(cp437, Cp437Controls::kAllGlyphs);
    std::vector<int> offsets;  // device pixels from the origin, one per character
    int advance = 0;
    if (scale_ == 1) {
      advance = metrics.horizontalAdvance(text);
    } else {
      const QFontMetrics pel(Font(font));
      offsets.reserve(static_cast<size_t>(text.size()));
      for (const QChar c : text) {
        offsets.push_back(advance * scale_);
        advance += pel.horizontalAdvance(c);
      }
      advance *= scale_;
    }
    const int width = advance + 2 * metrics.maxWidth();
    const int height = metrics.ascent() + metrics.descent() + 4;
    if (width <= 0 || height <= 0) return;
    // The glyphs go into a mask first; the mask's pels then take the mix.
    // Overpainted text is anti-aliased: its edge pels blend with what is
    // beneath by the mask's coverage. Text in any other mix takes the pels
    // the mask half covers, so it inverts and XORs exactly like lines and
    // boxes (drawn twice, it restores them).
    QImage mask(width, height, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
      QPainter painter(&mask);
      painter.setRenderHint(QPainter::TextAntialiasing, mix == CanvasMix::kOverpaint);
      painter.setFont(qfont);
      painter.setPen(Qt::white);
      const QPoint baseline(metrics.maxWidth(), metrics.ascent() + 2);
      if (offsets.empty()) {
        painter.drawText(baseline, text);
      } else {
        DrawPlacedGlyphs(&painter, qfont, baseline, text, offsets);
      }
    }
    // The font's baseline is the lower edge of the origin's pel row (its
    // last device pixel row), not its upper edge: drawn on the upper edge,
    // every text stood a pel high, and the top row of its ascent (the dot
    // of an "i" in a cell as high as the font) fell outside its box.
    const int left = origin.x * scale_ - metrics.maxWidth();
    const int top = (origin.y + 1) * scale_ - metrics.ascent() - 2;
    for (int y = 0; y < height; ++y) {
      const auto* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(y));
      for (int x = 0; x < width; ++x) {
        const uint32_t coverage = qAlpha(m[x]);
        if (mix != CanvasMix::kOverpaint) {
          if (coverage >= 128) PlotDevice(left + x, top + y, rgb, mix);
        } else if (coverage == 255) {
          PlotDevice(left + x, top + y, rgb, mix);
        } else if (coverage > 0) {
          BlendDevice(left + x, top + y, rgb, coverage);
        }
      }
    }
    ReportDamage(Intersect(PelsCovering(left, top, left + width, top + height), Bounds()));
  }

  int TextWidth(std::string_view cp437, const FontSpec& font) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return QFontMetrics(Font(font)).horizontalAdvance(FromCp437(cp437, Cp437Controls::kAllGlyphs));
  }

  TextInk TextInkRows(std::string_view cp437, const FontSpec& font) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Qt counts from the baseline's lower edge down: the row above it, -1,
    // is the baseline's row of the platform.
    const QRect ink = QFontMetrics(Font(font)).tightBoundingRect(FromCp437(cp437, Cp437Controls::kAllGlyphs));
    if (ink.isEmpty()) return TextInk{};
    return TextInk{std::max(0, -ink.top()), std::max(0, ink.top() + ink.height())};
  }

  FontMetricsInfo QueryFontMetrics(const FontSpec& font) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const QFont& qfont = Font(font);
    const QFontMetrics m(qfont);
    FontMetricsInfo info;
    info.ascent = m.ascent();
    info.descent = m.descent();
    info.external_leading = std::max(0, m.leading());
    info.average_char_width = m.averageCharWidth();
    info.max_char_width = m.maxWidth();
    info.em_height = font.pixel_size;
    info.underscore_position = std::max(1, m.underlinePos());
    info.underscore_size = std::max(1, m.lineWidth());
    info.strikeout_position = m.strikeOutPos();
    info.strikeout_size = std::max(1, m.lineWidth());
    info.family = QFontInfo(qfont).family().toStdString();
    return info;
  }

  void DrawImage(const DeviceRect& dest, int width, int height, const uint32_t* argb,
                 const uint8_t* invert) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (argb == nullptr || width <= 0 || height <= 0 || dest.IsEmpty()) return;
    // Sampled per device pixel: an image larger than its pels shows its
    // detail on a dense screen.
    const int dw = (dest.right - dest.left) * scale_, dh = (dest.bottom - dest.top) * scale_;
    const int left = dest.left * scale_, top = dest.top * scale_;
    for (int y = 0; y < dh; ++y) {
      const int sy = static_cast<int>(static_cast<int64_t>(y) * height / dh);
      for (int x = 0; x < dw; ++x) {
        const int sx = static_cast<int>(static_cast<int64_t>(x) * width / dw);
        const size_t i = static_cast<size_t>(sy) * width + sx;
        if (invert != nullptr && invert[i]) {
          PlotDevice(left + x, top + y, 0, CanvasMix::kInvert);
          continue;
        }
        const uint32_t alpha = argb[i] >> 24;
        if (alpha == 0) continue;
        if (alpha == 255) {
          PlotDevice(left + x, top + y, argb[i] & 0xFFFFFF, CanvasMix::kOverpaint);
        } else {
          BlendDevice(left + x, top + y, argb[i] & 0xFFFFFF, alpha);
        }
      }
    }
    ReportDamage(Intersect(dest, Bounds()));
  }

  void CopyArea(const DeviceRect& rect, int dx, int dy) override {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const DeviceRect whole{0, 0, width_, height_};
    const DeviceRect src = Intersect(rect, whole);
    if (src.IsEmpty()) return;
    const int s = scale_;
    const QImage copy = image_.copy(src.left * s, src.top * s, (src.right - src.left) * s, (src.bottom - src.top) * s);
    for (int y = 0; y < copy.height(); ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(copy.constScanLine(y));
      for (int x = 0; x < copy.width(); ++x) {
        PlotDevice((src.left + dx) * s + x, (src.top + dy) * s + y, row[x] & 0xFFFFFF, CanvasMix::kOverpaint);
      }
    }
    ReportDamage(Intersect({src.left + dx, src.top + dy, src.right + dx, src.bottom + dy}, Bounds()));
  }

  uint32_t PixelAt(int x, int y) const override {
    std::lock_guard<std::recursive_mutex> lock(const_cast<std::recursive_mutex&>(mutex_));
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return reinterpret_cast<const uint32_t*>(image_.constScanLine(y * scale_))[x * scale_] & 0xFFFFFF;
  }

 private:
  DeviceRect Bounds() const {
    const DeviceRect whole{0, 0, width_, height_};
    return has_clip_ ? Intersect(clip_, whole) : whole;
  }
  // The pels that the device pixels [left, right) x [top, bottom) touch.
  DeviceRect PelsCovering(int left, int top, int right, int bottom) const {
    auto down = [&](int v) { return v >= 0 ? v / scale_ : -((-v + scale_ - 1) / scale_); };
    return {down(left), down(top), down(right - 1) + 1, down(bottom - 1) + 1};
  }
  bool VisibleDevice(int x, int y, const DeviceRect& b) const {
    return x >= b.left * scale_ && x < b.right * scale_ && y >= b.top * scale_ && y < b.bottom * scale_;
  }
  uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(image_.scanLine(y)); }
  // One pel: its scale x scale device pixels.
  void Plot(int x, int y, uint32_t rgb, CanvasMix mix) {
    const DeviceRect b = Bounds();
    if (x < b.left || x >= b.right || y < b.top || y >= b.bottom) return;
    for (int j = 0; j < scale_; ++j) {
      uint32_t* row = Row(y * scale_ + j);
      for (int i = 0; i < scale_; ++i) {
        uint32_t& p = row[x * scale_ + i];
        p = 0xFF000000u | (Mix(rgb & 0xFFFFFF, p & 0xFFFFFF, mix) & 0xFFFFFF);
      }
    }
  }
  // One device pixel.
  void PlotDevice(int x, int y, uint32_t rgb, CanvasMix mix) {
    if (!VisibleDevice(x, y, Bounds())) return;
    uint32_t& p = Row(y)[x];
    p = 0xFF000000u | (Mix(rgb & 0xFFFFFF, p & 0xFFFFFF, mix) & 0xFFFFFF);
  }
  // Mixes `rgb` over one device pixel by `alpha` (0..255).
  void BlendDevice(int x, int y, uint32_t rgb, uint32_t alpha) {
    if (!VisibleDevice(x, y, Bounds())) return;
    uint32_t& p = Row(y)[x];
    const uint32_t d = p;
    auto channel = [&](int shift) {
      return ((((rgb >> shift) & 0xFF) * alpha + ((d >> shift) & 0xFF) * (255 - alpha)) / 255) << shift;
    };
    p = 0xFF000000u | channel(16) | channel(8) | channel(0);
  }
  const QFont& Font(const FontSpec& spec) {
    for (auto& [key, font] : fonts_)
      if (key == spec) return font;
    if (fonts_.size() > 64) fonts_.clear();
    fonts_.emplace_back(spec, QFontFromSpec(spec));
    return fonts_.back().second;
  }

  int scale_;
  int width_;
  int height_;
  QImage image_;
  bool has_clip_ = false;
  DeviceRect clip_{};
  std::vector<std::pair<FontSpec, QFont>> fonts_;
};

}  // namespace

const QImage* CanvasImage(gui::Canvas* canvas) {
  auto* c = dynamic_cast<QImageCanvas*>(canvas);
  return c ? &c->image() : nullptr;
}

std::unique_lock<std::recursive_mutex> CanvasLock(gui::Canvas* canvas) { return canvas->Lock(); }

int CanvasScale(const gui::Canvas* canvas) {
  auto* c = dynamic_cast<const QImageCanvas*>(canvas);
  return c ? c->scale() : 1;
}

int ScreenCanvasScale() {
  if (qGuiApp == nullptr) return 1;
  const double ratio = qGuiApp->devicePixelRatio();
  return std::clamp(static_cast<int>(std::ceil(ratio - 0.01)), 1, kMaxCanvasScale);
}

std::unique_ptr<gui::Canvas> MakeQImageCanvas(int width, int height, int scale) {
  return std::make_unique<QImageCanvas>(width, height, scale);
}

std::unique_ptr<gui::Canvas> MakeQImageCanvas(int width, int height) {
  return MakeQImageCanvas(width, height, ScreenCanvasScale());
}

void InstallCanvasFactory() {
  gui::SetCanvasFactory([](int width, int height) { return MakeQImageCanvas(width, height); });
}

bool SaveCanvasPng(gui::Canvas* canvas, const QString& path) {
  const QImage* image = CanvasImage(canvas);
  if (image == nullptr) return false;
  auto lock = CanvasLock(canvas);
  return image->save(path, "PNG");
}

}  // namespace gui::qt
