// Drawing on a real window's retained image, headless: every primitive
// rendered and checked by sampling pels, in the platform's coordinates
// (origin lower left); drawing outside the paint message; clipping to child
// windows; and the invert mix drawn twice restoring every pel.
#include <gtest/gtest.h>

#include <algorithm>

#include <QGuiApplication>
#include <QImage>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <string>

#include "platform/gui/core/draw_target.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pointer.h"
#include "platform/gui/core/presparam.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/gui/core/window.h"

namespace {

// Written as 0xRRGGBB, and used both as the colour handed to GpiSetColor and as the value expected
// back from a pel. GpiQueryPel returns a LONG, hence the casts in the comparisons.
constexpr ULONG kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

MRESULT PlainProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

// One Qt application, message queue and window class serve the whole suite, while each test gets
// its own window and presentation space, filled white. A pel a test has not drawn on therefore
// reads kWhite, which is what the checks just outside a shape rely on.
class GpiDrawingTest : public ::testing::Test {
 protected:
  // The order matters: Qt reads QT_QPA_PLATFORM when the application object is constructed, so the
  // variable is set first, and the canvas factory and the queue are in place before SetUp creates
  // a window.
  static void SetUpTestSuite() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    hab_ = WinInitialize(0);
    // Qt allows one application object per process. It keeps references to argc and argv for its
    // whole life, so they are static, and the object is never deleted.
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "gpi_drawing_test";
      static char* argv[] = {name, nullptr};
      new QGuiApplication(argc, argv);
    }
    gui::qt::InstallCanvasFactory();
    hmq_ = WinCreateMsgQueue(hab_, 0);
    WinRegisterClass(hab_, "GpiTest", PlainProc, 0, 0);
  }

  void SetUp() override {
    window_ = WinCreateWindow(HWND_DESKTOP, "GpiTest", "", WS_VISIBLE, 0, 0, 200, 120, 0, HWND_TOP, 1, nullptr,
                              nullptr);
    ASSERT_NE(window_, NULLHANDLE);
    // Handles the messages left over from creating the window before the test draws, so that the
    // pels sampled later come from the test's own calls.
    gui::PumpUntilIdle(2000);
    hps_ = WinGetPS(window_);
    ASSERT_NE(hps_, NULLHANDLE);
    ASSERT_TRUE(GpiCreateLogColorTable(hps_, 0, LCOLF_RGB, 0, 0, nullptr));  // pels read back as RGB
    // The upper and right edges of a RECTL are exclusive, so this covers x 0 to 199 and y 0 to
    // 119, the whole window.
    const RECTL all{0, 0, 200, 120};
    ASSERT_TRUE(WinFillRect(hps_, &all, kWhite));
  }
  void TearDown() override {
    WinReleasePS(hps_);
    WinDestroyWindow(window_);
  }

  // Reads through hps_, so the result is an RGB value because SetUp put that space in RGB mode,
  // whichever space drew the pel.
  LONG Pel(LONG x, LONG y) {
    const POINTL p{x, y};
    return GpiQueryPel(hps_, &p);
  }
  // Takes a deep copy while the canvas lock is held; a plain QImage assignment would share its
  // data with the canvas. The lock is released only after the return value is built. EXPECT is
  // used because a fatal ASSERT cannot appear in a function that returns a value.
  QImage Snapshot() {
    gui::DrawTarget target;
    EXPECT_TRUE(gui::QueryDrawTarget(window_, &target));
    auto lock = gui::qt::CanvasLock(target.canvas);
    return gui::qt::CanvasImage(target.canvas)->copy();
  }
  // A failed ASSERT in a helper leaves only the helper; the test that called it goes on with the
  // colour it had before.
  void Colour(ULONG rgb) { ASSERT_TRUE(GpiSetColor(hps_, static_cast<LONG>(rgb))); }
  // Sets the current position, which is where GpiLine starts and which GpiBox takes as its first
  // corner.
  void Move(LONG x, LONG y) {
    const POINTL p{x, y};
    ASSERT_TRUE(GpiMove(hps_, &p));
  }

  static HAB hab_;
  static HMQ hmq_;
  // Both start at zero because gtest calls TearDown even when an assertion in SetUp has failed
  // before they were filled in.
  HWND window_ = 0;
  HPS hps_ = 0;
};

HAB GpiDrawingTest::hab_ = 0;
HMQ GpiDrawingTest::hmq_ = 0;

TEST_F(GpiDrawingTest, OriginIsTheLowerLeftPel) {
  Colour(kRed);
  const POINTL origin{0, 0};
  ASSERT_EQ(GpiSetPel(hps_, &origin), GPI_OK);
  gui::DrawTarget target;
  ASSERT_TRUE(gui::QueryDrawTarget(window_, &target));
  // Canvas rows count downwards while window rows count upwards, and originY is the row just under
  // the window. Window row y is therefore canvas row originY - 1 - y, which for y = 0 gives
  // originY - 1.
  EXPECT_EQ(target.canvas->PixelAt(target.originX, target.originY - 1), kRed);
  EXPECT_EQ(Pel(0, 0), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(0, 1), static_cast<LONG>(kWhite));
}

TEST_F(GpiDrawingTest, LinesIncludeBothEndsAndFollowTheLineType) {
  Colour(kRed);
  Move(10, 10);
  const POINTL end{50, 10};
  ASSERT_EQ(GpiLine(hps_, &end), GPI_OK);
  EXPECT_EQ(Pel(10, 10), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(50, 10), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(51, 10), static_cast<LONG>(kWhite));
  EXPECT_EQ(Pel(30, 11), static_cast<LONG>(kWhite));
  // Drawing a line moves the current position to its end, so a following line would continue from
  // there.
  POINTL now;
  ASSERT_TRUE(GpiQueryCurrentPosition(hps_, &now));
  EXPECT_EQ(now.x, 50);

  ASSERT_TRUE(GpiSetLineType(hps_, LINETYPE_ALTERNATE));
  Move(10, 20);
  const POINTL far{30, 20};
  GpiLine(hps_, &far);
  // The pattern starts with a drawn pel: x = 10 has offset 0 and is red, 11 is white, and 30 has
  // offset 20 and is red again.
  for (LONG x = 10; x <= 30; ++x)
    EXPECT_EQ(Pel(x, 20), static_cast<LONG>((x - 10) % 2 == 0 ? kRed : kWhite)) << x;
}

TEST_F(GpiDrawingTest, BoxesFilledOutlinedAndRounded) {
  Colour(kBlue);
  Move(60, 10);
  const POINTL filled{80, 30};
  ASSERT_EQ(GpiBox(hps_, DRO_FILL, &filled, 0, 0), GPI_OK);
  EXPECT_EQ(Pel(60, 10), static_cast<LONG>(kBlue));
  EXPECT_EQ(Pel(80, 30), static_cast<LONG>(kBlue));  // both corners belong to the box
  EXPECT_EQ(Pel(81, 30), static_cast<LONG>(kWhite));
  EXPECT_EQ(Pel(70, 31), static_cast<LONG>(kWhite));

  Colour(kGreen);
  Move(100, 10);
  const POINTL outlined{140, 50};
  ASSERT_EQ(GpiBox(hps_, DRO_OUTLINE, &outlined, 0, 0), GPI_OK);
  EXPECT_EQ(Pel(100, 30), static_cast<LONG>(kGreen));
  EXPECT_EQ(Pel(140, 50), static_cast<LONG>(kGreen));
  EXPECT_EQ(Pel(120, 30), static_cast<LONG>(kWhite));  // hollow

  Colour(kRed);
  Move(150, 10);
  const POINTL rounded{190, 50};
  ASSERT_EQ(GpiBox(hps_, DRO_OUTLINEFILL, &rounded, 20, 20), GPI_OK);
  EXPECT_EQ(Pel(150, 10), static_cast<LONG>(kWhite));  // the corner is cut away
  // Halfway up the left side, 20 rows from either corner, so the rounding does not reach it and
  // the edge is still drawn.
  EXPECT_EQ(Pel(150, 30), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(170, 30), static_cast<LONG>(kRed));
  // 9 is none of the DRO_ controls, and the call must report that instead of drawing something.
  EXPECT_EQ(GpiBox(hps_, 9, &rounded, 0, 0), GPI_ERROR);
}

TEST_F(GpiDrawingTest, SolidDiamondMarker) {
  Colour(kBlue);
  ASSERT_TRUE(GpiSetMarker(hps_, MARKSYM_SOLIDDIAMOND));
  const POINTL at{100, 60};
  ASSERT_EQ(GpiMarker(hps_, &at), GPI_OK);
  EXPECT_EQ(Pel(100, 60), static_cast<LONG>(kBlue));
  // The marker is centred on its point and reaches at least 4 pels to the right and 4 down. The
  // pel 4 across and 4 up is white, although a square of the same reach would cover it.
  EXPECT_EQ(Pel(104, 60), static_cast<LONG>(kBlue));
  EXPECT_EQ(Pel(100, 56), static_cast<LONG>(kBlue));
  EXPECT_EQ(Pel(104, 64), static_cast<LONG>(kWhite));  // outside the diamond
}

TEST_F(GpiDrawingTest, TextAtAPointAndItsBox) {
  FONTMETRICS fm{};
  ASSERT_TRUE(GpiQueryFontMetrics(hps_, sizeof fm, &fm));
  EXPECT_GT(fm.lAveCharWidth, 3);
  EXPECT_EQ(fm.lMaxBaselineExt, fm.lMaxAscender + fm.lMaxDescender);
  // Nominal point sizes are in tenths of a point, so 10 points read as 100.
  EXPECT_EQ(fm.sNominalPointSize, 100);  // the default "10.System Proportional"

  POINTL box[TXTBOX_COUNT];
  ASSERT_TRUE(GpiQueryTextBox(hps_, 5, "HHHHH", TXTBOX_COUNT, box));
  // A loose bound, twice the average character width for five wide capitals, so that the test does
  // not depend on the exact font installed.
  EXPECT_GT(box[TXTBOX_CONCAT].x, 4 * fm.lAveCharWidth / 2);
  EXPECT_EQ(box[TXTBOX_TOPLEFT].y, fm.lMaxAscender);
  // The box is relative to the starting point on the baseline, so what lies under the baseline has
  // a negative y.
  EXPECT_EQ(box[TXTBOX_BOTTOMLEFT].y, -fm.lMaxDescender);

  Colour(kRed);
  const POINTL at{20, 40};
  ASSERT_EQ(GpiCharStringAt(hps_, &at, 5, "HHHHH"), GPI_OK);
  POINTL now;
  GpiQueryCurrentPosition(hps_, &now);
  EXPECT_EQ(now.x, 20 + box[TXTBOX_CONCAT].x);
  int red = 0;
  for (LONG y = 40; y < 40 + fm.lMaxAscender; ++y)
    for (LONG x = 20; x < now.x; ++x) red += Pel(x, y) == static_cast<LONG>(kRed);
  EXPECT_GT(red, 20);  // the H strokes
  // The descent takes the lMaxDescender rows under the baseline at 40; this is the first row below
  // them.
  EXPECT_EQ(Pel(20, 40 - fm.lMaxDescender - 1), static_cast<LONG>(kWhite));
}

TEST_F(GpiDrawingTest, TextInARectangle) {
  RECTL rect{10, 10, 190, 50};
  const char* text = "Centre";
  RECTL extent = rect;
  // A length of -1 means the text ends at its null. With DT_QUERYEXTENT the rectangle is rewritten
  // to the space the text would take, and the result is the number of characters handled.
  ASSERT_EQ(WinDrawText(hps_, -1, text, &extent, kRed, kGreen, DT_CENTER | DT_VCENTER | DT_QUERYEXTENT), 6);
  // The margins may differ by one when the spare space is odd: a text 37 wide in the 180 available
  // leaves 143, split as 71 and 72.
  EXPECT_LE(std::abs((extent.xLeft - rect.xLeft) - (rect.xRight - extent.xRight)), 1);  // centred
  EXPECT_LE(std::abs((extent.yBottom - rect.yBottom) - (rect.yTop - extent.yTop)), 1);
  EXPECT_GT(extent.xRight - extent.xLeft, 20);
  EXPECT_EQ(Pel(5, 30), static_cast<LONG>(kWhite));  // nothing drawn by a query

  ASSERT_EQ(WinDrawText(hps_, -1, text, &rect, kRed, kGreen, DT_CENTER | DT_VCENTER | DT_ERASERECT), 6);
  EXPECT_EQ(Pel(12, 12), static_cast<LONG>(kGreen));  // erased in the background colour
  EXPECT_EQ(Pel(9, 12), static_cast<LONG>(kWhite));
  int red = 0;
  for (LONG y = extent.yBottom; y < extent.yTop; ++y)
    for (LONG x = extent.xLeft; x < extent.xRight; ++x) red += Pel(x, y) == static_cast<LONG>(kRed);
  EXPECT_GT(red, 10);

  // One line per call: up to the line end, which is counted; word breaking
  // draws the words that fit.
  RECTL narrow{0, 60, 60, 80};
  // The count is a, b, carriage return and line feed, so a caller can add it to its text pointer
  // to reach the next line.
  EXPECT_EQ(WinDrawText(hps_, -1, "ab\r\ncd", &narrow, kRed, kWhite, DT_QUERYEXTENT), 4);
  narrow = RECTL{0, 60, 60, 80};  // the query rewrote it to the extent
  const LONG fitted = WinDrawText(hps_, -1, "word word word word word", &narrow, kRed, kWhite, DT_WORDBREAK);
  EXPECT_GT(fitted, 0);
  EXPECT_LT(fitted, 24);
  // The blank after the last word that fits is counted too. If two words fit, the result is 10 and
  // the character at index 9 is that blank.
  EXPECT_EQ(std::string("word word word word word").substr(fitted - 1, 1), " ") << fitted;
  // A mnemonic marker is not drawn and underlines its letter.
  RECTL plain{0, 90, 100, 110}, marked{0, 90, 100, 110};
  WinDrawText(hps_, -1, "File", &plain, kRed, kWhite, DT_QUERYEXTENT);
  WinDrawText(hps_, -1, "~File", &marked, kRed, kWhite, DT_QUERYEXTENT | DT_MNEMONIC);
  EXPECT_EQ(plain.xRight, marked.xRight);
}

// Centred in a rectangle lower than the font (the floating calendar's day
// names), a text keeps what stands above its baseline whole (an "i" keeps
// its dot) and gives up the lowest rows of its descent.
TEST_F(GpiDrawingTest, TextCentredInALowRectangleKeepsItsTop) {
  FONTMETRICS fm{};
  ASSERT_TRUE(GpiQueryFontMetrics(hps_, sizeof fm, &fm));
  const LONG low = fm.lMaxBaselineExt - 2;
  RECTL rect{10, 10, 90, 10 + low};
  RECTL extent = rect;
  WinDrawText(hps_, -1, "Fri", &extent, kRed, kWhite, DT_CENTER | DT_VCENTER | DT_QUERYEXTENT);
  EXPECT_EQ(extent.yTop, rect.yTop);
  // The extent is not cut to the rectangle: it hangs from the top edge and ends two rows below the
  // bottom one, since low is two less than the font's height.
  EXPECT_EQ(extent.yBottom, rect.yTop - fm.lMaxBaselineExt);
  // Drawn there, it shows above its baseline what it shows unclipped.
  RECTL clipped = rect;
  WinDrawText(hps_, -1, "Fri", &clipped, kRed, kWhite, DT_CENTER | DT_VCENTER);
  const LONG baseline = rect.yTop - fm.lMaxAscender;
  // A second copy 60 rows higher, outside the rectangle, serves as the reference for what the font
  // inks without clipping.
  const POINTL free{extent.xLeft, baseline + 60};
  Colour(kRed);
  ASSERT_EQ(GpiCharStringAt(hps_, &free, 3, "Fri"), GPI_OK);
  for (LONG y = 0; y < fm.lMaxAscender; ++y)
    for (LONG x = extent.xLeft; x < extent.xRight; ++x)
      ASSERT_EQ(Pel(x, baseline + y), Pel(x, baseline + 60 + y)) << x << "," << y;
}

// A text higher than its rectangle whose characters ink fewer rows than
// the rectangle has (a title caption in a row laid out for a smaller font:
// room above its capitals that only accents use) is placed so that all it
// inks shows, its descenders too; one whose ink does not fit keeps its top.
TEST_F(GpiDrawingTest, TextInALowRectangleShowsAllItInksWhenThatFits) {
  const char* big = "12.Helv";
  ASSERT_TRUE(WinSetPresParam(window_, PP_FONTNAMESIZE, std::strlen(big) + 1, big));
  // Taken after the parameter is set, so that this space gets the new font; hps_ dates from
  // before. The RGB mode was set on hps_ alone, so it is set again here.
  const HPS hps = WinGetPS(window_);
  ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_RGB, 0, 0, nullptr));
  FONTMETRICS fm{};
  ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
  for (const char* text : {"Monthly Schedule", "Weekly"}) {
    SCOPED_TRACE(text);
    for (LONG low = fm.lMaxBaselineExt - 1; low >= fm.lMaxBaselineExt - 4; --low) {
      const RECTL all{0, 0, 200, 120};
      ASSERT_TRUE(WinFillRect(hps, &all, kWhite));
      RECTL rect{4, 10, 196, 10 + low};
      RECTL extent = rect;
      WinDrawText(hps, -1, text, &extent, kRed, kWhite, DT_VCENTER | DT_QUERYEXTENT);
      // Worked back from the extent the query reported, so the comparison follows whatever
      // vertical placement was chosen for this height.
      const LONG baseline = extent.yBottom + fm.lMaxDescender;
      RECTL clipped = rect;
      WinDrawText(hps, -1, text, &clipped, kRed, kWhite, DT_VCENTER);
      // The same text unclipped, higher up.
      const POINTL free{rect.xLeft, baseline + 60};
      ASSERT_TRUE(GpiSetColor(hps, static_cast<LONG>(kRed)));
      ASSERT_EQ(GpiCharStringAt(hps, &free, static_cast<LONG>(std::strlen(text)), text), GPI_OK);
      // Starting values the wrong way round: if no red pel is found, top stays below bottom and
      // the ASSERT_GE after the loops reports it.
      LONG top = -1000, bottom = 1000;  // the rows the unclipped text inks, from its baseline
      bool lost = false, lostAbove = false;
      for (LONG y = -fm.lMaxDescender; y < fm.lMaxAscender; ++y) {
        for (LONG x = rect.xLeft; x < rect.xRight; ++x) {
          const POINTL a{x, baseline + 60 + y}, b{x, baseline + y};
          // Only pels inked in the unclipped copy are compared, so the test finds lost ink and
          // ignores any extra.
          if (GpiQueryPel(hps, &a) != static_cast<LONG>(kRed)) continue;
          top = std::max(top, y);
          bottom = std::min(bottom, y);
          const bool gone = GpiQueryPel(hps, &b) != static_cast<LONG>(kRed);
          lost = lost || gone;
          lostAbove = lostAbove || (gone && y >= 0);
        }
      }
      ASSERT_GE(top, bottom) << "nothing drawn";
      // Both ends count: ink from row -3 to row 9 is 13 rows, which fits when low is 13 and not
      // when it is 12.
      if (top - bottom + 1 <= low) {
        EXPECT_FALSE(lost) << "a text whose ink fits " << low << " rows lost some of it";
      } else {
        EXPECT_FALSE(lostAbove) << "a text whose ink does not fit " << low << " rows lost some of its top";
      }
    }
  }
  WinReleasePS(hps);
}

TEST_F(GpiDrawingTest, BordersAndFilledRectangles) {
  RECTL r{20, 20, 60, 50};
  // The vertical sides are 2 wide and the horizontal ones 3 high. The rectangle holds x 20 to 59
  // and y 20 to 49, so the left side is columns 20 and 21, the top band is rows 47 to 49, and the
  // interior starts at column 22 and ends at row 46.
  ASSERT_TRUE(WinDrawBorder(hps_, &r, 2, 3, kBlue, kGreen, DB_STANDARD | DB_INTERIOR));
  EXPECT_EQ(Pel(20, 35), static_cast<LONG>(kBlue));
  EXPECT_EQ(Pel(21, 35), static_cast<LONG>(kBlue));
  EXPECT_EQ(Pel(22, 35), static_cast<LONG>(kGreen));
  EXPECT_EQ(Pel(40, 49), static_cast<LONG>(kBlue));  // top band, 3 high
  EXPECT_EQ(Pel(40, 47), static_cast<LONG>(kBlue));
  EXPECT_EQ(Pel(40, 46), static_cast<LONG>(kGreen));
  EXPECT_EQ(Pel(60, 35), static_cast<LONG>(kWhite));  // the right edge is exclusive
  RECTL f{100, 100, 110, 110};
  ASSERT_TRUE(WinFillRect(hps_, &f, kRed));
  EXPECT_EQ(Pel(100, 100), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(109, 109), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(110, 109), static_cast<LONG>(kWhite));
}

TEST_F(GpiDrawingTest, PointersAndIcons) {
  // FALSE asks for the system's shared handle instead of a copy, which is why destroying it below
  // must fail.
  const HPOINTER icon = WinQuerySysPointer(HWND_DESKTOP, SPTR_ICONERROR, FALSE);
  ASSERT_NE(icon, NULLHANDLE);
  ASSERT_TRUE(WinDrawPointer(hps_, 10, 10, icon, DP_NORMAL));
  EXPECT_EQ(Pel(14, 26), 0xD00000);  // the red disc, left of the white cross
  EXPECT_EQ(Pel(10, 10), static_cast<LONG>(kWhite));  // the transparent corner
  EXPECT_FALSE(WinDestroyPointer(icon));  // shared system pointers stay
  EXPECT_FALSE(WinDrawPointer(hps_, 10, 10, 12345, DP_NORMAL));
}

TEST_F(GpiDrawingTest, InvertTwiceRestoresEveryPel) {
  Colour(kRed);
  const POINTL at{10, 30};
  GpiCharStringAt(hps_, &at, -1, "Mixed content");
  Move(0, 0);
  const POINTL corner{60, 60};
  GpiBox(hps_, DRO_FILL, &corner, 0, 0);
  const QImage before = Snapshot();

  ASSERT_TRUE(GpiSetMix(hps_, FM_INVERT));
  // Both passes must draw exactly the same pels. Drawing moves the current position, so each pass
  // sets it again before the box and the line.
  for (int pass = 0; pass < 2; ++pass) {
    Move(5, 5);
    const POINTL far{150, 90};
    GpiBox(hps_, DRO_OUTLINEFILL, &far, 0, 0);
    Move(5, 100);
    GpiLine(hps_, &far);
    const POINTL text_at{40, 70};
    GpiCharStringAt(hps_, &text_at, -1, "inverted");
    ASSERT_TRUE(GpiSetMarker(hps_, MARKSYM_SOLIDDIAMOND));
    const POINTL m{170, 20};
    GpiMarker(hps_, &m);
    // Without this check, a mix that drew nothing at all would also pass the comparison after the
    // loop.
    if (pass == 0) {
      EXPECT_NE(Snapshot(), before);
    }
  }
  EXPECT_EQ(Snapshot(), before);

  ASSERT_TRUE(GpiSetMix(hps_, FM_XOR));
  // XOR with the same value twice cancels out: a white byte 0xFF becomes 0xA5 after the first pass
  // and 0xFF again after the second.
  Colour(0x5A5A5A);
  for (int pass = 0; pass < 2; ++pass) {
    Move(20, 20);
    const POINTL far{120, 80};
    GpiBox(hps_, DRO_OUTLINE, &far, 30, 30);
  }
  EXPECT_EQ(Snapshot(), before);
  const RECTL inv{0, 0, 200, 120};
  WinInvertRect(hps_, &inv);
  WinInvertRect(hps_, &inv);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(GpiDrawingTest, ChildSpacesAreClippedToTheChild) {
  const HWND child = WinCreateWindow(window_, "GpiTest", "", WS_VISIBLE, 50, 40, 30, 20, window_, HWND_TOP, 2,
                                     nullptr, nullptr);
  ASSERT_NE(child, NULLHANDLE);
  const HPS hps = WinGetPS(child);
  ASSERT_NE(hps, NULLHANDLE);
  const RECTL huge{-100, -100, 1000, 1000};
  // This space was given no RGB table, so the colour is the index CLR_RED; the parent's space
  // reads the result back as kRed. The rectangle goes far beyond the child, whose pels in the
  // parent are x 50 to 79 and y 40 to 59.
  ASSERT_TRUE(WinFillRect(hps, &huge, CLR_RED));
  WinReleasePS(hps);
  EXPECT_EQ(Pel(50, 40), static_cast<LONG>(kRed));  // the child's origin in the parent
  EXPECT_EQ(Pel(79, 59), static_cast<LONG>(kRed));
  EXPECT_EQ(Pel(80, 59), static_cast<LONG>(kWhite));
  EXPECT_EQ(Pel(49, 40), static_cast<LONG>(kWhite));
  EXPECT_EQ(Pel(50, 60), static_cast<LONG>(kWhite));
  WinDestroyWindow(child);
}

TEST_F(GpiDrawingTest, FontFromThePresentationParameter) {
  const char* big = "24.Helv";
  ASSERT_TRUE(WinSetPresParam(window_, PP_FONTNAMESIZE, std::strlen(big) + 1, big));
  const HPS hps = WinGetPS(window_);
  FONTMETRICS fm{};
  ASSERT_TRUE(GpiQueryFontMetrics(hps, sizeof fm, &fm));
  WinReleasePS(hps);
  EXPECT_EQ(fm.sNominalPointSize, 240);
  EXPECT_STREQ(fm.szFacename, "Helv");
  // Only a lower bound, as the exact height depends on the font found for the name.
  EXPECT_GE(fm.lMaxBaselineExt, 30);
}

TEST_F(GpiDrawingTest, ColourTablesAndErrors) {
  // A separate space, so that the indexed table made here leaves hps_ in RGB mode for the final
  // Pel check.
  const HPS hps = WinGetPS(window_);
  const LONG two[] = {0x123456, 0x654321};
  // Consecutive entries from index 20: 20 becomes 0x123456 and 21 becomes 0x654321, so the highest
  // index is 20 + 2 - 1 = 21.
  ASSERT_TRUE(GpiCreateLogColorTable(hps, 0, LCOLF_CONSECRGB, 20, 2, two));
  LONG data[3];
  ASSERT_TRUE(GpiQueryColorData(hps, 3, data));
  EXPECT_EQ(data[QCD_LCT_HIINDEX], 21);
  ASSERT_TRUE(GpiSetColor(hps, 21));
  const POINTL p{3, 3};
  GpiSetPel(hps, &p);
  EXPECT_EQ(GpiQueryRGBColor(hps, 0, 21), 0x654321);
  // 0x654320 is not in the table; the query answers with the nearest entry, here one step of blue
  // away.
  EXPECT_EQ(GpiQueryColorIndex(hps, 0, 0x654320), 21);
  EXPECT_FALSE(GpiSetColor(hps, 22));  // beyond the table
  // A refused colour leaves the current one unchanged.
  EXPECT_EQ(GpiQueryColor(hps), 21);
  EXPECT_FALSE(GpiCreateLogColorTable(hps, 0, LCOLF_CONSECRGB, 250, 10, two));
  // The low 16 bits hold the error code and the high ones its severity, so the mask keeps the code
  // alone.
  EXPECT_EQ(WinGetLastError(hab_) & 0xFFFF, PMERR_INV_COLOR_START_INDEX);
  WinReleasePS(hps);
  EXPECT_EQ(Pel(3, 3), 0x654321);
  EXPECT_FALSE(GpiSetColor(hps, CLR_RED));  // released
  EXPECT_EQ(WinGetLastError(hab_) & 0xFFFF, PMERR_INV_HPS);
}

TEST_F(GpiDrawingTest, RendersToPng) {
  Colour(kBlue);
  Move(10, 10);
  const POINTL c{100, 60};
  GpiBox(hps_, DRO_FILL, &c, 0, 0);
  gui::DrawTarget target;
  ASSERT_TRUE(gui::QueryDrawTarget(window_, &target));
  // The process id in the name keeps test runs going on at the same time from writing to the same
  // file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("gpi_drawing_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(gui::qt::SaveCanvasPng(target.canvas, QString::fromStdString(path)));
  QImage png(QString::fromStdString(path));
  // The image is already loaded into memory, and removing the file before the assertion means a
  // failure leaves nothing behind.
  std::filesystem::remove(path);
  ASSERT_FALSE(png.isNull());
  // The pel at window position (50, 30), inside the box, with the row turned over as in the origin
  // test. QImage returns alpha in the top byte, which the mask drops.
  EXPECT_EQ(png.pixel(target.originX + 50, target.originY - 1 - 30) & 0xFFFFFF, kBlue);
}

}  // namespace
