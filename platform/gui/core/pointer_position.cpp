// The pointer's last known position.
#include "platform/gui/core/pointer_position.h"

#include <mutex>

namespace gui {
namespace {

std::mutex g_mu;
POINTL g_pos{0, 0};

}  // namespace

void RecordPointerPosition(POINTL pos) {
  std::lock_guard<std::mutex> lk(g_mu);
  g_pos = pos;
}

void QueryPointerPosition(POINTL* out) {
  std::lock_guard<std::mutex> lk(g_mu);
  *out = g_pos;
}

}  // namespace gui
