/*
 * Holds one atomic flag; setting swaps it in a single step and reports a change.
 */
#include "client/toolkit/menu_style.h"

#include <atomic>

namespace olm {
namespace {

std::atomic<bool> g_trendy{true};

}  // namespace

bool IsTrendyMenuStyle() { return g_trendy; }

bool SetTrendyMenuStyle(bool trendy) { return g_trendy.exchange(trendy) != trendy; }

}  // namespace olm
