// The window option word: which desktop tools the user closed (0x1000 the
// desktop clock, 0x2000 the note palette, 0x4000 the floating calendar),
// and the views' own preference bits. Kept as the first value of the view
// options in the profile.
#include <atomic>

#include "client/views/client_views.h"

namespace olm {
namespace {
std::atomic<uint16_t> g_windowOptions{0};
}  // namespace

uint16_t GetWindowOptions() { return g_windowOptions.load(); }
void SetWindowOptions(uint16_t options) { g_windowOptions.store(options); }

}  // namespace olm
