// The QImage drawing surface on its own: every mix against its formula,
// exact line ends, clipping, the lower-left anchoring on resize, scrolling,
// images with inverting pels, text drawn and undrawn with XOR, and
// overpainted text anti-aliased.
#include "platform/gui/qt/canvas_qimage.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include "platform/gui/drawing/font_map.h"

// The font library keeps caches for the life of the process; under the leak
// checker of sanitizer builds they are not this program's leaks. (One
// definition serves the whole Qt test program.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace gui::qt {
namespace {

// Each test gets its own 40 by 30 canvas from SetUp, so no drawing carries over. Several
// expectations below rely on a new canvas being white all over.
class CanvasTest : public ::testing::Test {
 protected:
  // The platform variable has to be set before the application is constructed, because Qt picks
  // its platform plugin at that moment.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // A process can hold only one application object, and another suite in the same test program
    // may have made it already.
    if (QCoreApplication::instance() == nullptr) {
      // QGuiApplication keeps referring to argc and argv for as long as it lives, so they are
      // static and not locals of this function.
      static int argc = 1;
      static char name[] = "canvas_qimage_test";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);
    }
  }
  void SetUp() override { canvas_ = MakeQImageCanvas(40, 30); }
  std::unique_ptr<Canvas> canvas_;
};

TEST_F(CanvasTest, EveryMixFollowsItsFormula) {
  // The top bytes 0x35 and 0x5A already pair their bits in all four ways (0/0, 0/1, 1/0, 1/1), so
  // no two of the sixteen mixes give the same result. kXor, for example, yields 0x6FCC55 and
  // kSubtract 0x4A0C50.
  const uint32_t src = 0x35C3A5, dst = 0x5A0FF0;
  struct Case {
    CanvasMix mix;
    uint32_t expected;
  };
  const Case cases[] = {
      {CanvasMix::kOverpaint, src},
      {CanvasMix::kOr, src | dst},
      {CanvasMix::kAnd, src & dst},
      {CanvasMix::kXor, src ^ dst},
      {CanvasMix::kInvert, ~dst & 0xFFFFFF},
      {CanvasMix::kLeaveAlone, dst},
      {CanvasMix::kZero, 0},
      {CanvasMix::kOne, 0xFFFFFF},
      {CanvasMix::kNotCopySource, ~src & 0xFFFFFF},
      {CanvasMix::kNotXorSource, ~(src ^ dst) & 0xFFFFFF},
      {CanvasMix::kSubtract, ~src & dst & 0xFFFFFF},
      {CanvasMix::kMaskSourceNot, src & ~dst & 0xFFFFFF},
      {CanvasMix::kNotMergeSource, ~(src | dst) & 0xFFFFFF},
      {CanvasMix::kMergeSourceNot, (src | ~dst) & 0xFFFFFF},
      {CanvasMix::kMergeNotSource, (~src | dst) & 0xFFFFFF},
      {CanvasMix::kNotMaskSource, ~(src & dst) & 0xFFFFFF},
  };
  for (const auto& c : cases) {
    // The pel is put back to dst first, as the previous case left its own result there.
    canvas_->FillRect({0, 0, 1, 1}, dst, CanvasMix::kOverpaint);
    canvas_->FillRect({0, 0, 1, 1}, src, c.mix);
    EXPECT_EQ(canvas_->PixelAt(0, 0), c.expected) << static_cast<int>(c.mix);
  }
}

TEST_F(CanvasTest, LinesClipAndDamage) {
  DeviceRect damaged{};
  canvas_->SetDamageListener([&](const DeviceRect& r) { damaged = r; });
  CanvasPen pen;
  pen.rgb = 0xFF0000;
  canvas_->DrawLine({2, 3}, {12, 8}, pen);
  EXPECT_EQ(canvas_->PixelAt(2, 3), 0xFF0000u);
  EXPECT_EQ(canvas_->PixelAt(12, 8), 0xFF0000u);
  // Line ends are inclusive but the damage rectangle is half-open: the lowest row drawn is 8, so
  // bottom is 9.
  EXPECT_EQ(damaged.left, 2);
  EXPECT_EQ(damaged.bottom, 9);
  // The clip is half-open as well: column 20 is painted, while 19 and 30 stay white. The damage
  // reported for the full-width fill shrinks to the clip, 20 to 30.
  const DeviceRect clip{20, 0, 30, 30};
  canvas_->SetClip(&clip);
  canvas_->FillRect({0, 0, 40, 30}, 0x00FF00, CanvasMix::kOverpaint);
  EXPECT_EQ(canvas_->PixelAt(19, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas_->PixelAt(20, 5), 0x00FF00u);
  EXPECT_EQ(canvas_->PixelAt(30, 5), 0xFFFFFFu);
  EXPECT_EQ(damaged.left, 20);
  EXPECT_EQ(damaged.right, 30);
  canvas_->SetClip(nullptr);
  // A pel outside the canvas reads as 0, which differs from the white of an untouched one.
  EXPECT_EQ(canvas_->PixelAt(-1, 0), 0u);
}

TEST_F(CanvasTest, ResizeKeepsTheLowerLeftCorner) {
  canvas_->FillRect({0, 29, 1, 30}, 0x0000FF, CanvasMix::kOverpaint);  // the lower-left pel
  // The 15 new rows go in at the top, so the marked pel moves from row 29 to row 44. The shrink to
  // 5 rows then drops 40 from the top and brings it to row 4.
  canvas_->Resize(50, 45);
  EXPECT_EQ(canvas_->Width(), 50);
  EXPECT_EQ(canvas_->PixelAt(0, 44), 0x0000FFu);
  EXPECT_EQ(canvas_->PixelAt(0, 0), 0xFFFFFFu);
  canvas_->Resize(10, 5);
  EXPECT_EQ(canvas_->PixelAt(0, 4), 0x0000FFu);
}

TEST_F(CanvasTest, ShapesAreSymmetricAndExact) {
  canvas_->FillBox({5, 5, 25, 25}, 6, 6, 0x000000, CanvasMix::kOverpaint);
  // The last pel inside the box is 24, so 5 + i and 24 - i are partners under a half turn about
  // its centre.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(canvas_->PixelAt(5 + i, 5), canvas_->PixelAt(24 - i, 24)) << i;
    EXPECT_EQ(canvas_->PixelAt(5, 5 + i), canvas_->PixelAt(24, 24 - i)) << i;
  }
  EXPECT_EQ(canvas_->PixelAt(5, 5), 0xFFFFFFu);
  EXPECT_EQ(canvas_->PixelAt(15, 5), 0u);
  // Polygon corners are inclusive, unlike the right and bottom of a rectangle: (38, 10) itself is
  // filled.
  const DevicePoint triangle[] = {{30, 2}, {38, 10}, {30, 10}};
  canvas_->FillPolygon(triangle, 3, 0xFF0000, CanvasMix::kOverpaint);
  EXPECT_EQ(canvas_->PixelAt(30, 2), 0xFF0000u);
  EXPECT_EQ(canvas_->PixelAt(38, 10), 0xFF0000u);
  EXPECT_EQ(canvas_->PixelAt(37, 3), 0xFFFFFFu);
}

TEST_F(CanvasTest, ScrollAndImages) {
  canvas_->FillRect({0, 0, 4, 4}, 0x123456, CanvasMix::kOverpaint);
  canvas_->CopyArea({0, 0, 4, 4}, 10, 2);
  EXPECT_EQ(canvas_->PixelAt(10, 2), 0x123456u);
  EXPECT_EQ(canvas_->PixelAt(13, 5), 0x123456u);
  // Pixels are 0xAARRGGBB, row by row from the top. At double size the first covers columns and
  // rows 20 to 21, the second columns 22 to 23 beside it.
  const uint32_t pixels[4] = {0xFFFF0000u, 0x00000000u, 0x80000000u, 0xFF00FF00u};
  // The flag overrides the colour: the last pixel is opaque green, yet its pels show the white
  // beneath inverted to black.
  const uint8_t invert[4] = {0, 0, 0, 1};
  canvas_->DrawImage({20, 20, 24, 24}, 2, 2, pixels, invert);  // scaled twice
  EXPECT_EQ(canvas_->PixelAt(21, 21), 0xFF0000u);
  EXPECT_EQ(canvas_->PixelAt(23, 21), 0xFFFFFFu);  // transparent
  EXPECT_EQ(canvas_->PixelAt(20, 23), 0x7F7F7Fu);  // half-transparent black over white
  EXPECT_EQ(canvas_->PixelAt(23, 23), 0x000000u);  // inverted white
}

TEST_F(CanvasTest, TextDrawnTwiceWithXorLeavesNoTrace) {
  const FontSpec font = ResolveFontName("12.Helv");
  const FontMetricsInfo m = canvas_->QueryFontMetrics(font);
  EXPECT_GT(m.ascent, 8);
  EXPECT_GT(canvas_->TextWidth("\x18\x19 arrows", font), canvas_->TextWidth("arrows", font));
  canvas_->DrawText({2, 20}, "Xor", font, 0x0000FF, CanvasMix::kXor);
  int changed = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) changed += canvas_->PixelAt(x, y) != 0xFFFFFFu;
  // Without this check the test would also pass if the text had never been drawn at all.
  EXPECT_GT(changed, 10);
  canvas_->DrawText({2, 20}, "Xor", font, 0x0000FF, CanvasMix::kXor);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(canvas_->PixelAt(x, y), 0xFFFFFFu) << x << "," << y;
}

TEST_F(CanvasTest, OverpaintedTextIsAntiAliased) {
  // Replaces the fixture's canvas with one large enough for the 18-point text.
  canvas_ = MakeQImageCanvas(80, 40);
  const FontSpec font = ResolveFontName("18.Helv");
  canvas_->DrawText({2, 30}, "Sow", font, 0x000000, CanvasMix::kOverpaint);
  int black = 0, grey = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 80; ++x) {
      const uint32_t p = canvas_->PixelAt(x, y);
      if (p == 0x000000u) ++black;
      // Black on white leaves other values only where a glyph edge is blended, so text drawn
      // without anti-aliasing would count no grey.
      if (p != 0x000000u && p != 0xFFFFFFu) ++grey;  // an edge pel, blended
    }
  }
  EXPECT_GT(black, 10);
  EXPECT_GT(grey, 10);
}

}  // namespace
}  // namespace gui::qt
