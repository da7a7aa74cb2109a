// The drawing surface at a dense screen's scale: every pel the core draws
// is scale x scale device pixels, so shapes land exactly where they land at
// scale 1, while text is drawn at the device's resolution, anti-aliased.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include "platform/gui/qt/canvas_qimage.h"

namespace gui::qt {
namespace {

class CanvasScaleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "canvas_scale_test";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);
    }
  }

  // The same drawing on a canvas of `scale`.
  static std::unique_ptr<Canvas> Draw(int scale, const std::function<void(Canvas&)>& draw) {
    auto canvas = MakeQImageCanvas(60, 40, scale);
    draw(*canvas);
    return canvas;
  }

  static FontSpec Font() {
    FontSpec f;
    f.family = "DejaVu Sans";
    f.pixel_size = 13;
    return f;
  }

  // The device pixels of pel (x, y).
  static std::vector<uint32_t> Block(Canvas* c, int x, int y) {
    const QImage& img = *CanvasImage(c);
    const int s = CanvasScale(c);
    std::vector<uint32_t> pixels;
    for (int j = 0; j < s; ++j)
      for (int i = 0; i < s; ++i) pixels.push_back(img.pixel(x * s + i, y * s + j) & 0xFFFFFF);
    return pixels;
  }

  // The pels (x, y) whose device pixels are darker than mid-grey.
  static QRect DarkPels(Canvas* c) {
    const QImage& img = *CanvasImage(c);
    const int s = CanvasScale(c);
    QRect box;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qGray(img.pixel(x, y)) < 128) box |= QRect(x / s, y / s, 1, 1);
    return box;
  }
};

TEST_F(CanvasScaleTest, TheImageHoldsScaleTimesTheLogicalSize) {
  auto canvas = MakeQImageCanvas(60, 40, 2);
  EXPECT_EQ(canvas->Width(), 60);
  EXPECT_EQ(canvas->Height(), 40);
  const QImage* img = CanvasImage(canvas.get());
  EXPECT_EQ(img->width(), 120);
  EXPECT_EQ(img->height(), 80);
  EXPECT_EQ(img->devicePixelRatio(), 2.0);
  EXPECT_EQ(CanvasScale(canvas.get()), 2);
  // Resizing keeps the scale and the lower-left anchoring.
  canvas->FillRect({0, 39, 1, 40}, 0x0000FF, CanvasMix::kOverpaint);
  canvas->Resize(30, 50);
  EXPECT_EQ(img->width(), 60);
  EXPECT_EQ(img->height(), 100);
  EXPECT_EQ(canvas->PixelAt(0, 49), 0x0000FFu);
  EXPECT_EQ(Block(canvas.get(), 0, 49), std::vector<uint32_t>(4, 0x0000FF));
}

TEST_F(CanvasScaleTest, ShapesCoverTheSamePelsAtEveryScale) {
  auto draw = [](Canvas& c) {
    c.FillRect({2, 3, 20, 9}, 0xC00000, CanvasMix::kOverpaint);
    DeviceRect clip{0, 0, 50, 35};
    c.SetClip(&clip);
    c.DrawLine({1, 1}, {55, 30}, CanvasPen{0x0000FF, CanvasMix::kXor, CanvasLineStyle::kDot});
    c.DrawBoxOutline({10, 12, 40, 30}, 6, 4, CanvasPen{0x00A000, CanvasMix::kOverpaint, CanvasLineStyle::kSolid});
    c.FillBox({30, 2, 58, 20}, 3, 3, 0x123456, CanvasMix::kInvert);
    const DevicePoint tri[] = {{5, 38}, {25, 20}, {45, 38}};
    c.FillPolygon(tri, 3, 0xFFFF00, CanvasMix::kXor);
    c.SetClip(nullptr);
    c.CopyArea({0, 0, 30, 20}, 5, 4);
    const uint32_t argb[] = {0xFF00FF00, 0x00000000, 0x80FF0000, 0xFF0000FF};
    const uint8_t invert[] = {0, 0, 0, 1};
    c.DrawImage({50, 30, 54, 34}, 2, 2, argb, invert);
  };
  auto one = Draw(1, draw);
  auto two = Draw(2, draw);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 60; ++x) {
      ASSERT_EQ(two->PixelAt(x, y), one->PixelAt(x, y)) << x << "," << y;
      ASSERT_EQ(Block(two.get(), x, y), std::vector<uint32_t>(4, one->PixelAt(x, y))) << x << "," << y;
    }
  }
}

TEST_F(CanvasScaleTest, TextIsDrawnAtTheDeviceResolutionInTheSamePlace) {
  const std::string text = "Zorvel 12:30";
  auto draw = [&](Canvas& c) { c.DrawText({4, 20}, text, Font(), 0x000000, CanvasMix::kOverpaint); };
  auto one = Draw(1, draw);
  auto two = Draw(2, draw);
  const QRect a = DarkPels(one.get()), b = DarkPels(two.get());
  ASSERT_FALSE(a.isEmpty());
  ASSERT_FALSE(b.isEmpty());
  // The same place on the same baseline, give or take a pel of hinting.
  EXPECT_NEAR(b.left(), a.left(), 1);
  EXPECT_NEAR(b.top(), a.top(), 1);
  EXPECT_NEAR(b.bottom(), a.bottom(), 1);
  EXPECT_NEAR(b.right(), a.right(), 2);
  // Edge pixels blend: the text is anti-aliased at the device's resolution.
  const QImage& img = *CanvasImage(two.get());
  int blended = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const int g = qGray(img.pixel(x, y));
      if (g > 0 && g < 255) ++blended;
    }
  EXPECT_GT(blended, 20);
  // Measuring stays in pels: the layout does not change with the scale.
  EXPECT_EQ(two->TextWidth(text, Font()), one->TextWidth(text, Font()));
  EXPECT_EQ(two->QueryFontMetrics(Font()).ascent, one->QueryFontMetrics(Font()).ascent);
}

// A text stands on the pel row of its origin, at every scale and in every
// face: a capital's lowest row is that row, and nothing of it rises above
// the font's ascent counted from there (the row of the origin included), so
// a text drawn in a box as high as the font shows whole (the dot of the "i"
// in a month grid's "Fri" fell on the row above its cell).
TEST_F(CanvasScaleTest, TextStandsOnItsOriginRowWithinItsAscent) {
  const struct {
    const char* family;
    int pixels;
  } fonts[] = {{"DejaVu Sans", 13}, {"DejaVu Sans Mono", 13}, {"DejaVu Sans", 16}, {"DejaVu Sans Mono", 11}};
  for (const auto& f : fonts) {
    for (const int scale : {1, 2}) {
      SCOPED_TRACE(std::string(f.family) + " " + std::to_string(f.pixels) + " at scale " + std::to_string(scale));
      FontSpec font = Font();
      font.family = f.family;
      font.pixel_size = f.pixels;
      auto capital = Draw(scale, [&](Canvas& c) { c.DrawText({4, 30}, "H", font, 0x000000, CanvasMix::kOverpaint); });
      const QRect h = DarkPels(capital.get());
      ASSERT_FALSE(h.isEmpty());
      EXPECT_EQ(h.bottom(), 30) << "the capital does not stand on the origin's row";
      const int ascent = capital->QueryFontMetrics(font).ascent;
      for (const char* text : {"Fri", "d\x82j\x85", "Thu|"}) {  // \x82, \x85: e acute, a grave
        auto drawn = Draw(scale, [&](Canvas& c) { c.DrawText({4, 30}, text, font, 0x000000, CanvasMix::kOverpaint); });
        const QRect ink = DarkPels(drawn.get());
        ASSERT_FALSE(ink.isEmpty());
        EXPECT_GE(ink.top(), 30 - ascent + 1) << text << " rises above its ascent";
      }
    }
  }
}

// A text takes the width it is measured at, at every scale: each character
// stands where it stands at scale 1, so a text that fits its control at 1
// fits it at 2, and a selection or a caret measured in pels covers the
// characters drawn. (The font's glyphs at twice the size are not twice as
// wide: hinted, "i" is 4 pels at 13 pixels and 7 pixels at 26.)
TEST_F(CanvasScaleTest, TextTakesItsMeasuredWidthAtEveryScale) {
  for (const std::string text : {"Wednesday, December 16 2026 10:00am", "iiiiiiiiiiiiiiii", "WWWWWWWW", "Fri 12"}) {
    SCOPED_TRACE(text);
    auto one = MakeQImageCanvas(300, 30, 1), two = MakeQImageCanvas(300, 30, 2);
    for (Canvas* c : {one.get(), two.get()}) {
      c->FillRect({0, 0, 300, 30}, 0xFFFFFF, CanvasMix::kOverpaint);
      c->DrawText({0, 20}, text, Font(), 0x000000, CanvasMix::kOverpaint);
    }
    const int width = one->TextWidth(text, Font());
    const QRect a = DarkPels(one.get()), b = DarkPels(two.get());
    ASSERT_FALSE(a.isEmpty());
    ASSERT_LT(a.right(), width);
    EXPECT_LT(b.right(), width);
    EXPECT_NEAR(b.right(), a.right(), 1);
    EXPECT_NEAR(b.left(), a.left(), 1);
  }
}

TEST_F(CanvasScaleTest, InvertingTextAndShapesTwiceRestoresEveryDevicePixel) {
  auto canvas = MakeQImageCanvas(60, 40, 2);
  canvas->FillRect({0, 0, 30, 40}, 0x3366CC, CanvasMix::kOverpaint);
  const QImage before = CanvasImage(canvas.get())->copy();
  for (int i = 0; i < 2; ++i) {
    canvas->DrawText({3, 25}, "Xor me", Font(), 0xFFFFFF, CanvasMix::kXor);
    canvas->DrawBoxOutline({5, 5, 50, 35}, 4, 4, CanvasPen{0, CanvasMix::kInvert, CanvasLineStyle::kDot});
  }
  EXPECT_EQ(*CanvasImage(canvas.get()), before);
}

TEST_F(CanvasScaleTest, TheScreenScaleFollowsTheApplication) {
  // This program runs at the offscreen screen's ratio of 1 unless the
  // environment scales it.
  const double ratio = qGuiApp->devicePixelRatio();
  EXPECT_EQ(ScreenCanvasScale(), ratio > 1.0 ? static_cast<int>(std::ceil(ratio - 0.01)) : 1);
  EXPECT_EQ(CanvasScale(MakeQImageCanvas(4, 4).get()), ScreenCanvasScale());
}

}  // namespace
}  // namespace gui::qt
