// The demonstration window on a dense screen (the offscreen platform at a
// device pixel ratio of 2, the same logical size): its windows' images are
// twice the logical size in each direction, and the layout is the same pel
// for pel wherever no text is drawn.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/system/tests/scratch_directory.h"

namespace {

// Runs the demonstration with its screenshots into `dir` on an offscreen
// screen of 800 x 800 pels at `ratio`.
void Shoot(const std::string& root, const std::string& dir, int ratio) {
  const std::string config = root + "/screen" + std::to_string(ratio) + ".json";
  std::ofstream(config) << R"({"screens":[{"name":"s","x":0,"y":0,"width":800,"height":800,)"
                        << R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":)" << ratio << "}]}";
  const std::string command = "QT_SCALE_FACTOR= QT_QPA_PLATFORM='offscreen:configfile=" + config + "' '" +
                              GUI_DEMO_PATH + "' --screenshot '" + dir + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Pel (x, y) of `one` lies in a flat area: every pel within three of it
// has its colour. Text drawn at twice the size may end a pel or two
// further along its line than at 1; edges and areas may not move at all.
bool Flat(const QImage& one, int x, int y) {
  const QRgb c = one.pixel(x, y);
  for (int j = -3; j <= 3; ++j)
    for (int i = -3; i <= 3; ++i) {
      const int u = x + i, v = y + j;
      if (u < 0 || v < 0 || u >= one.width() || v >= one.height()) return false;
      if (one.pixel(u, v) != c) return false;
    }
  return true;
}

TEST(ScreenScaleTest, ADenseScreenShowsTheSameLayoutAtTwiceThePixels) {
  sys::testing::ScratchDirectory scratch;
  const std::string root = scratch.path();
  Shoot(root, root + "/one", 1);
  Shoot(root, root + "/two", 2);
  for (const char* name : {"frame.png", "dialog.png"}) {
    SCOPED_TRACE(name);
    QImage one(QString::fromStdString(root + "/one/" + name));
    QImage two(QString::fromStdString(root + "/two/" + name));
    ASSERT_FALSE(one.isNull());
    ASSERT_FALSE(two.isNull());
    ASSERT_EQ(two.width(), 2 * one.width());
    ASSERT_EQ(two.height(), 2 * one.height());
    int flat = 0, differing = 0;
    for (int y = 0; y < one.height(); ++y) {
      for (int x = 0; x < one.width(); ++x) {
        if (!Flat(one, x, y)) continue;
        ++flat;
        for (int j = 0; j < 2; ++j)
          for (int i = 0; i < 2; ++i)
            if (two.pixel(2 * x + i, 2 * y + j) != one.pixel(x, y)) ++differing;
      }
    }
    EXPECT_GT(flat, one.width() * one.height() / 2);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
