// A window-system fixture for the installer's tests: Qt's offscreen
// platform, an anchor block and a queue for the test thread, a scratch
// configuration home, and PNG renders of windows (into
// $ZORVEL_SCREENSHOT_DIR when set, else the scratch directory).
#ifndef INSTALLER_TESTS_GUI_FIXTURE_H_
#define INSTALLER_TESTS_GUI_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gui/pm.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {

class InstallerGuiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Renders the top-level window to <name>.png; gives the path ("" on failure).
  std::string SavePng(HWND top, const std::string& name);
  // The colour (0xRRGGBB) of a pixel of the top-level window, in the
  // platform's coordinates of `window` (origin at the lower left).
  uint32_t PixelAt(HWND window, LONG x, LONG y);

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  std::unique_ptr<sys::testing::ScratchDirectory> scratch_;
};

}  // namespace olm::testing

#endif  // INSTALLER_TESTS_GUI_FIXTURE_H_
