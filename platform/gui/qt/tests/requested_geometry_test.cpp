// The reports of a window's geometry told apart: the answers to the
// backend's own requests, in any order the window system interleaves them
// with later requests, are never told to the core as news, and whatever
// else puts the window somewhere is told, so that the core ends with the
// window's last place.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/gui/qt/requested_geometry_qt.h"

namespace gui::qt {
namespace {

using Send = RequestedGeometry::Send;

const QRect kA(485, 120, 248, 122);
const QRect kB(585, -4, 248, 122);
const QRect kC(10, 10, 248, 122);

// One step of a window's life: the core asks (Qt's idea of the window given
// beside), or a report comes.
struct Step {
  enum Kind { kAsk, kHear } kind;
  QRect rect;
  QRect qt_now;  // for kAsk
  Send send;     // for kAsk: what must happen
  bool told;     // for kHear: the core hears of it
};

Step Ask(const QRect& g, const QRect& qt_now, Send send) { return {Step::kAsk, g, qt_now, send, false}; }
Step Hear(const QRect& g, bool told) { return {Step::kHear, g, QRect(), Send::kNone, told}; }

struct Case {
  std::string name;
  std::vector<Step> steps;
  bool awaiting_at_end;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class RequestedGeometryTest : public ::testing::TestWithParam<Case> {};

TEST_P(RequestedGeometryTest, EchoesAreNotNews) {
  RequestedGeometry r;
  int n = 0;
  for (const Step& s : GetParam().steps) {
    ++n;
    switch (s.kind) {
      case Step::kAsk:
        EXPECT_EQ(r.Ask(s.rect, s.qt_now), s.send) << "step " << n;
        break;
      case Step::kHear:
        EXPECT_EQ(r.Heard(s.rect), s.told) << "step " << n;
        break;
    }
  }
  EXPECT_EQ(r.Awaiting(), GetParam().awaiting_at_end);
}

INSTANTIATE_TEST_SUITE_P(
    Reports, RequestedGeometryTest,
    ::testing::Values(
        // Each request comes back before the next goes out.
        Case{"OneAtATime",
             {Ask(kA, kC, Send::kThroughQt), Hear(kA, false), Ask(kB, kA, Send::kThroughQt), Hear(kB, false)},
             false},
        // A, B, A: the first A's echo arrives after B went out (Qt now holds
        // the window at A), so the third request must go out by the
        // backend's own hand; B's and the last A's echoes follow.
        Case{"OvertakenEchoThenTheSameAgain",
             {Ask(kA, kC, Send::kThroughQt), Ask(kB, kA, Send::kThroughQt), Hear(kA, false),
              Ask(kA, kA, Send::kDirect), Hear(kB, false), Hear(kA, false)},
             false},
        // Two requests, only the last echo comes (the window system folded
        // them): the earlier one is no longer awaited.
        Case{"EarlierEchoFolded",
             {Ask(kA, kC, Send::kThroughQt), Ask(kB, kA, Send::kThroughQt), Hear(kB, false)},
             false},
        // A place read after a later request had moved the window on, with
        // the earlier size: where the window stood then, news; the later
        // request's answer is news again, and the core ends with it.
        Case{"MixedReportWhileAwaiting",
             {Ask(QRect(-4, -4, 1032, 776), QRect(96, 48, 640, 480), Send::kThroughQt),
              Ask(QRect(96, 48, 640, 480), QRect(-4, -4, 1032, 776), Send::kThroughQt),
              Hear(QRect(96, 48, 1032, 776), true), Hear(QRect(96, 48, 640, 480), true)},
             false},
        // Somebody else moves the window just after the backend asked for
        // another place, and Qt reads the answer to the request only after
        // that move (the window's place then, with the same size): news at
        // once (a drop onto the window lands where it shows).
        Case{"MovedByAnotherWhileAwaiting",
             {Ask(kA, kC, Send::kThroughQt), Hear(kB, true), Hear(kB, false)},
             false},
        // The window manager moves the window with nothing on its way: news,
        // once.
        Case{"WindowManagerMove",
             {Ask(kA, kC, Send::kThroughQt), Hear(kA, false), Hear(kC, true), Hear(kC, false)},
             false},
        // The window manager puts a requested window elsewhere: its place is
        // news, and so is the answer to the next request, which comes after.
        Case{"WindowManagerAltersTheRequest",
             {Ask(kA, kC, Send::kThroughQt), Ask(kB, kA, Send::kThroughQt), Hear(kC, true), Hear(kB, true)},
             false},
        // Asking again for the last geometry, or for the one the window has
        // with nothing on its way, sends nothing.
        Case{"NothingToSend",
             {Ask(kA, kA, Send::kNone), Ask(kA, kA, Send::kNone), Ask(kB, kA, Send::kThroughQt),
              Ask(kB, kB, Send::kNone)},
             true},
        // After a window manager's move the core asks for the place it
        // reported: already there.
        Case{"CoreTakesTheWindowManagersPlace",
             {Hear(kA, true), Ask(kA, kA, Send::kNone), Hear(kA, false)},
             false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
}  // namespace gui::qt
