/*
 * Feeds the progress ruler from two numbers in seconds, an estimated total and an extra base. The
 * setters store a number first and then post the new sum, so numbers given while no window is set
 * still count when ShowProgress starts the ruler later. The state is atomic because the window
 * thread and the worker both call in here.
 */
#include "installer/install_progress.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "installer/prog_rule.h"

namespace olm {

namespace {

constexpr int32_t kInitialTotal = 90;

std::atomic<HAB> g_hab{0};
std::atomic<HWND> g_holder{0};
std::atomic<int32_t> g_total{kInitialTotal};
std::atomic<int32_t> g_base{0};

// The whole estimate, base and total, as the rule takes it: the list
// file's numbers may be anything a 32-bit number holds.
int32_t EstimatedSeconds(int32_t base, int32_t total) {
  // Added in 64 bits: INT32_MAX plus 1 would overflow in 32, and the clamp brings it back to
  // INT32_MAX.
  const int64_t sum = static_cast<int64_t>(base) + total;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

}  // namespace

void SetProgressWindow(HAB hab, HWND holder) {
  g_hab = hab;
  g_holder = holder;
}

void ShowProgress(bool on) {
  if (!g_holder) return;
  if (on) {
    StartProgRule(g_hab, g_holder, -1, 0, static_cast<ULONG>(EstimatedSeconds(g_base, g_total)));
  } else {
    StopProgRule(g_hab, g_holder, -1, -1);
  }
}

void HoldProgress(bool on) {
  if (!g_holder) return;
  if (on) {
    HoldProgRule(g_hab, g_holder, -1);
  } else {
    ResumeProgRule(g_hab, g_holder, -1);
  }
}

int32_t ScaledProgressPosition(int32_t percent) {
  // Each is read once, so the test for zero and the division use the same total.
  const int32_t base = g_base, total = g_total;
  if (base <= 0 || total <= 0) return percent;
  // Base 45 and total 90 give a divisor of 135 * 1000 / 90 = 1500, so 50 percent becomes 50000 /
  // 1500 = 33.
  const int64_t divisor = (static_cast<int64_t>(base) + total) * 1000 / total;
  if (divisor == 0) return percent;
  return static_cast<int32_t>(static_cast<int64_t>(percent) * 1000 / divisor);
}

void SetProgressPosition(int32_t percent) {
  const int32_t p = ScaledProgressPosition(percent);
  if (g_holder) SetProgRulePosition(g_hab, g_holder, -1, p, -1);
}

void SetProgressTotal(int32_t seconds) {
  g_total = seconds;
  if (g_holder) SetProgRulePosition(g_hab, g_holder, -1, -1, EstimatedSeconds(g_base, seconds));
}

void SetProgressBase(int32_t seconds) {
  g_base = seconds;
  if (g_holder) SetProgRulePosition(g_hab, g_holder, -1, -1, EstimatedSeconds(seconds, g_total));
}

int32_t GetProgressTotal() { return g_total; }
int32_t GetProgressBase() { return g_base; }

void ResetProgressNumbers() {
  g_total = kInitialTotal;
  g_base = 0;
}

}  // namespace olm
