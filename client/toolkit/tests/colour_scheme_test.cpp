/*
 * Checks the colour table behind the free colour functions: reading and writing by area and role,
 * switching between schemes, the round trip through the profile, and the colours that reach real
 * windows. The functions act on one shared active table, so the fixture resets it around each
 * test. Profile tests store text or save the table, load it and compare the result. Window tests
 * apply an area and read back presentation parameters, or copy the visual alarm's picture through
 * an observer while it is shown.
 */
#include "client/toolkit/colour_scheme.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "client/core/profile_value_text.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/tests/toolkit_test_support.h"
#include "client/toolkit/visual_alarm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/gui/core/colour_table.h"
#include "platform/gui/core/surface.h"

namespace olm {
namespace {

// The table and the selected scheme outlive a test, so both are reset before and after; otherwise
// a colour set in one test would show up in the next.
class ColorSchemeTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    InitColorScheme();
    SelectColorScheme(0);
  }
  void TearDown() override {
    InitColorScheme();
    SelectColorScheme(0);
    ToolkitTest::TearDown();
  }
  int Load() {
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. The profile is closed again before the result is returned.
    EXPECT_EQ(OpenProfile(hab_, "*"), 0);
    const int rc = LoadColorMap(hab_, kProfileApp);
    OpenProfile(hab_, nullptr);
    return rc;
  }
  static std::string TableText(const ColorTable& t) { return FormatIntArrayText(t.data(), kColorTableSize); }
};

TEST_F(ColorSchemeTest, AccessBySchemeAreaAndRole) {
  EXPECT_EQ(GetSchemeColor(1, 0), 9);
  EXPECT_EQ(GetSchemeColor(-1, 0), -34);  // a negative area is area 5
  EXPECT_EQ(GetSchemeColor(10, 0), -34);  // so is one past the table
  EXPECT_EQ(GetSchemeColor(1, 7), 9);     // a role past the table is the background
  SelectColorScheme(1);
  EXPECT_EQ(GetColorSchemeIndex(), 1);
  EXPECT_EQ(GetSchemeColor(1, 0), -34);
  // Writes go to the selected scheme: scheme 1 now holds 0x102030, while scheme 0 still gives 9
  // below.
  SetSchemeColor(1, 0, 0x102030);
  EXPECT_EQ(GetSchemeColor(1, 0), 0x102030);
  SetSchemeColor(11, 0, 5);  // ignored
  SelectColorScheme(0);
  EXPECT_EQ(GetSchemeColor(1, 0), 9);
  SelectColorScheme(7);
  EXPECT_EQ(GetColorSchemeIndex(), 0);
}

TEST_F(ColorSchemeTest, SavedAndLoadedWithTheUpgrade) {
  SetSchemeColor(2, 0, 0x00FF00);
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ASSERT_EQ(SaveColorMap(hab_, kProfileApp), 0);
  OpenProfile(hab_, nullptr);
  const std::string saved = StoredText(kProfileApp, kKeyDualColorMap);
  EXPECT_EQ(saved.rfind("100;12;-1;-2;", 0), 0u) << saved;

  // Back to the defaults, so that the green found after loading can only come from the profile.
  InitColorScheme();
  ASSERT_EQ(Load(), 0);
  // The default element 49 (-1) marks a table of before the upgrade.
  EXPECT_EQ(ActiveColorTable()[49], 9);
  // Green was stored for area 2 and is now also area 3's background, an effect of the upgrade.
  // With element 49 at 9, the second save and load must change nothing.
  EXPECT_EQ(GetSchemeColor(3, 0), 0x00FF00);
  const ColorTable once = ActiveColorTable();
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ASSERT_EQ(SaveColorMap(hab_, kProfileApp), 0);
  OpenProfile(hab_, nullptr);
  ASSERT_EQ(Load(), 0);
  EXPECT_EQ(ActiveColorTable(), once);
}

TEST_F(ColorSchemeTest, MissingOrRefusedTablesLeaveTheActiveOne) {
  SetSchemeColor(1, 0, 0x445566);
  const ColorTable before = ActiveColorTable();
  EXPECT_EQ(Load(), 0);  // neither DualColorMap nor ColorMap
  EXPECT_EQ(ActiveColorTable(), before);

  // First and third values equal: ignored even though the others differ.
  ColorTable other = DefaultColorTable();
  other[0] = other[2] = 4;
  // Load returns 0 for a refused table too, so the comparison with the earlier table is what shows
  // the refusal.
  for (int i = 3; i < kColorTableSize; ++i) other[i] = 1;
  StoreText(kProfileApp, kKeyDualColorMap, TableText(other));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(ActiveColorTable(), before);

  // The older key, read only while DualColorMap is refused.
  ColorTable older = DefaultColorTable();
  // Elements 0 and 2 differ (12 and 9), so this table is accepted, and 9 in element 49 marks it as
  // upgraded. Element 5 is area 1, role 0 of scheme 0. Element 2 comes back as -2, not the stored
  // 9.
  older[0] = 12, older[2] = 9, older[49] = 9, older[5] = 0x777777;
  StoreText(kProfileApp, kKeyColorMap, TableText(older));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(ActiveColorTable()[2], -2);
  EXPECT_EQ(GetSchemeColor(1, 0), 0x777777);

  // Out-of-range values read from the profile fall back to the defaults.
  ColorTable bad = DefaultColorTable();
  // Elements 5 and 6 are area 1's roles 0 and 1. The active element 5 is still 0x777777 here, so
  // reading 9 proves that the default replaces a bad value, not the previous colour.
  bad[49] = 9, bad[5] = -77, bad[6] = 0x7FFFFFFF;
  StoreText(kProfileApp, kKeyDualColorMap, TableText(bad));
  EXPECT_EQ(Load(), 0);
  EXPECT_EQ(GetSchemeColor(1, 0), 9);
  EXPECT_EQ(GetSchemeColor(1, 1), 5);
}

TEST_F(ColorSchemeTest, AreasAppliedAsPresentationParameters) {
  HWND w = WinCreateWindow(HWND_DESKTOP, WC_STATIC, "", SS_TEXT, 0, 0, 50, 20, 0, HWND_TOP, 1, nullptr, nullptr);
  ASSERT_NE(w, 0u);
  SetSchemeColor(2, 2, 0x00C000);  // an RGB foreground
  ApplyAreaColors(w, 2);
  LONG v = 0;
  ULONG found = 0;
  // QPF_NOINHERIT limits the query to parameters set on this window itself; a returned length of 0
  // means there is none.
  ASSERT_GT(WinQueryPresParam(w, PP_BACKGROUNDCOLORINDEX, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  EXPECT_EQ(v, 5);
  ASSERT_GT(WinQueryPresParam(w, PP_FOREGROUNDCOLOR, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  EXPECT_EQ(v, 0x00C000);
  ASSERT_GT(WinQueryPresParam(w, PP_HILITEBACKGROUNDCOLORINDEX, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  EXPECT_EQ(v, 12);
  ASSERT_GT(WinQueryPresParam(w, PP_DISABLEDFOREGROUNDCOLORINDEX, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  EXPECT_EQ(v, 8);

  // The other form of a parameter is removed, so the two never disagree.
  SetSchemeColor(2, 2, 9);
  ApplyAreaColors(w, 2);
  EXPECT_EQ(WinQueryPresParam(w, PP_FOREGROUNDCOLOR, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  ASSERT_GT(WinQueryPresParam(w, PP_FOREGROUNDCOLORINDEX, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  EXPECT_EQ(v, 9);

  ApplyMenuAreaColors(w, -1);  // area 5
  ASSERT_GT(WinQueryPresParam(w, PP_MENUBACKGROUNDCOLORINDEX, 0, &found, sizeof v, &v, QPF_NOINHERIT), 0u);
  EXPECT_EQ(v, -34);
  WinDestroyWindow(w);
}

// The visual alarm's flash window, rendered while it is shown.
QImage g_flash_image;
// Pending paint messages are handled first, so the picture is complete. The deep copy keeps the
// pixels after the flash window is gone.
void RenderFlash(HWND flash) {
  gui::PumpUntilIdle();
  gui::WithWindowCanvas(flash, [&](gui::Canvas* c) {
    if (const QImage* img = c ? gui::qt::CanvasImage(c) : nullptr) g_flash_image = img->copy();
  });
}

TEST_F(ColorSchemeTest, AWindowPaintedInTheSchemeShowsAreaOnesBackground) {
  SetSchemeColor(1, 0, 0x2040A0);
  testing::SetVisualAlarmObserver(&RenderFlash);
  // Cleared so that a null image afterwards means the observer never delivered a picture.
  g_flash_image = QImage();
  ASSERT_EQ(ShowVisualAlarm(0, 0, -1), 0);  // area 1 by default
  testing::SetVisualAlarmObserver(nullptr);
  ASSERT_FALSE(g_flash_image.isNull());
  EXPECT_EQ(g_flash_image.width(), WinQuerySysValue(HWND_DESKTOP, SV_CXSCREEN));
  const QImage img = g_flash_image.convertToFormat(QImage::Format_RGB32);
  // The mask drops the alpha byte, which pixel() returns as 0xFF for this format.
  EXPECT_EQ(img.pixel(img.width() / 2, img.height() / 2) & 0xFFFFFF, 0x2040A0u);
  if (const char* keep = std::getenv("GUI_RENDER_DIR"); keep && *keep) {
    img.save(QString::fromStdString(std::string(keep) + "/visual_alarm.png"));
  }

  // In scheme 0's default, area 1's background is dark blue (index 9).
  InitColorScheme();
  testing::SetVisualAlarmObserver(&RenderFlash);
  ASSERT_EQ(ShowVisualAlarm(0, 0, 1), 0);
  testing::SetVisualAlarmObserver(nullptr);
  const QImage blue = g_flash_image.convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(blue.pixel(3, 3) & 0xFFFFFF, gui::FixedColourRgb(9));
}

}  // namespace
}  // namespace olm
