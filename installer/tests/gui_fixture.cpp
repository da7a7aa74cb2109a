/*
 * Gives a test a window system without a screen and reads back what its windows draw. SetUp and
 * TearDown frame the test with a scratch directory, an anchor block and a queue; SavePng and
 * PixelAt first let pending messages run, then look at the top window's canvas.
 */
#include "installer/tests/gui_fixture.h"

#include <QImage>
#include <cstdlib>

#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"

namespace olm::testing {

namespace {
// Set during static initialisation, before main can start Qt; a platform already chosen in the
// environment is kept.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();
}  // namespace

void InstallerGuiTest::SetUp() {
  scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
  setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
  hab_ = WinInitialize(0);
  ASSERT_NE(hab_, 0u);
  hmq_ = WinCreateMsgQueue(hab_, 100);
  ASSERT_NE(hmq_, 0u);
}

void InstallerGuiTest::TearDown() {
  // A hook left set would reach into the next test.
  gui::SetMessageBoxHook(nullptr);
  WinDestroyMsgQueue(hmq_);
  WinTerminate(hab_);
  unsetenv("XDG_CONFIG_HOME");
  scratch_.reset();
}

std::string InstallerGuiTest::SavePng(HWND top, const std::string& name) {
  const char* dir = std::getenv("ZORVEL_SCREENSHOT_DIR");
  const std::string path = std::string(dir && *dir ? dir : scratch_->path()) + "/" + name + ".png";
  bool ok = false;
  gui::PumpUntilIdle();
  gui::WithWindowCanvas(top, [&](gui::Canvas* c) {
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  return ok ? path : std::string();
}

uint32_t InstallerGuiTest::PixelAt(HWND window, LONG x, LONG y) {
  // Climbs to the window just below the desktop, whose canvas is read further down.
  HWND top = window;
  const HWND desktop = WinQueryDesktopWindow(hab_, 0);
  for (HWND parent = WinQueryWindow(top, QW_PARENT); parent && parent != desktop && parent != HWND_DESKTOP;
       parent = WinQueryWindow(top, QW_PARENT)) {
    top = parent;
  }
  POINTL p{x, y};
  WinMapWindowPoints(window, top, &p, 1);
  RECTL r;
  WinQueryWindowRect(top, &r);
  uint32_t colour = 0;
  gui::PumpUntilIdle();
  gui::WithWindowCanvas(top, [&](gui::Canvas* c) {
    if (!c) return;
    auto lock = gui::qt::CanvasLock(c);
    const QImage* image = gui::qt::CanvasImage(c);
    // Image rows count from the top: in a window 200 high, y 0 is row 199. A point outside the
    // image gives 0, the same as black.
    const int row = static_cast<int>(r.yTop - 1 - p.y);
    if (image && p.x >= 0 && p.x < image->width() && row >= 0 && row < image->height()) {
      colour = image->pixel(static_cast<int>(p.x), row) & 0xFFFFFF;
    }
  });
  return colour;
}

}  // namespace olm::testing
