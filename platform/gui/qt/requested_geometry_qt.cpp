#include "platform/gui/qt/requested_geometry_qt.h"

#include <algorithm>

namespace gui::qt {

namespace {

// A window asked for one geometry after another faster than the window
// system answers keeps only so many of them awaited; the oldest are
// dropped past this many (their answers then count as news).
constexpr size_t kMostAwaited = 16;

}  // namespace

RequestedGeometry::Send RequestedGeometry::Ask(const QRect& g, const QRect& qt_now) {
  if (known_ && g == last_) return Send::kNone;
  last_ = g;
  known_ = true;
  // With nothing on its way Qt's idea is the window's.
  if (awaited_.empty() && qt_now == g) return Send::kNone;
  awaited_.push_back(g);
  if (awaited_.size() > kMostAwaited) awaited_.pop_front();
  return qt_now == g ? Send::kDirect : Send::kThroughQt;
}

bool RequestedGeometry::Heard(const QRect& g) {
  const auto it = std::find(awaited_.begin(), awaited_.end(), g);
  if (it != awaited_.end()) {
    // That request came back, and every one before it was overtaken.
    awaited_.erase(awaited_.begin(), it + 1);
    return false;
  }
  // Where the window stands now, whoever put it there.
  awaited_.clear();
  if (known_ && g == last_) return false;
  last_ = g;
  known_ = true;
  return true;
}

}  // namespace gui::qt
