/*
 * Surrounds each test with a message queue and a scratch directory, then reads back what its
 * windows painted. SetUp builds these in order and TearDown releases them in reverse. The pixel
 * and PNG helpers both borrow the window's canvas inside a callback, so they copy or save before
 * it returns.
 */
#include "client/views/tests/desktop_window_fixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"

namespace olm::testing {
namespace {
// Runs during static initialization, ahead of any test; the 0 keeps a platform already set in the
// environment.
const bool kOffscreen = [] {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();
}  // namespace

void DesktopWindowTest::SetUp() {
  scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
  setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
  setenv("ZORVEL_RUNTIME", scratch_->path().c_str(), 1);
  hab_ = WinInitialize(0);
  ASSERT_NE(hab_, 0u);
  hmq_ = WinCreateMsgQueue(hab_, 100);
  ASSERT_NE(hmq_, 0u);
}

void DesktopWindowTest::TearDown() {
  // Handles leftover messages while the queue and directory still exist.
  gui::PumpUntilIdle(1000);
  WinDestroyMsgQueue(hmq_);
  WinTerminate(hab_);
  scratch_.reset();
}

std::vector<uint32_t> DesktopWindowTest::Pixels(HWND topLevel) {
  std::vector<uint32_t> pixels;
  gui::WithWindowCanvas(topLevel, [&](gui::Canvas* c) {
    if (!c) return;
    for (int y = 0; y < c->Height(); ++y) {
      // Pixel (x, y) lands at y * width + x: in a 480-wide image, (3, 2) is element 963.
      for (int x = 0; x < c->Width(); ++x) pixels.push_back(c->PixelAt(x, y));
    }
  });
  return pixels;
}

std::string DesktopWindowTest::RenderPng(HWND topLevel, const std::string& name) {
  const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
  // A variable set to an empty string counts as unset.
  const std::string path = (dir && *dir ? std::string(dir) : scratch_->path()) + "/" + name + ".png";
  bool ok = false;
  gui::WithWindowCanvas(topLevel, [&](gui::Canvas* c) {
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  return ok ? path : std::string();
}

POINTL DesktopWindowTest::ToDesktop(HWND window, LONG x, LONG y) {
  POINTL p{x, y};
  WinMapWindowPoints(window, HWND_DESKTOP, &p, 1);
  return p;
}

}  // namespace olm::testing
