// Fixture of the desktop windows' tests: a private configuration and
// runtime directory (so "ZORVEL.INI" is the test's own), an anchor block and
// message queue on the test's thread, Qt's offscreen platform, and helpers
// to pump, read a top-level window's pixels and render it to PNG.
#ifndef CLIENT_VIEWS_TESTS_DESKTOP_WINDOW_FIXTURE_H_
#define CLIENT_VIEWS_TESTS_DESKTOP_WINDOW_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/pm.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

class DesktopWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every pixel of a top-level window's retained image, row by row (empty
  // when it has none).
  std::vector<uint32_t> Pixels(HWND topLevel);
  // Writes the top-level window's image to a PNG file under the build's
  // test output directory (ZORVEL_TEST_PNG_DIR, else the scratch
  // directory); the path, empty on failure.
  std::string RenderPng(HWND topLevel, const std::string& name);
  // A desktop point from a point of a window.
  POINTL ToDesktop(HWND window, LONG x, LONG y);

  std::unique_ptr<sys::testing::ScratchDirectory> scratch_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
};

}  // namespace olm::testing

#endif  // CLIENT_VIEWS_TESTS_DESKTOP_WINDOW_FIXTURE_H_
