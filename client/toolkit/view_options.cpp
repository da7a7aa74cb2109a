/*
 * Moves the view options between the private profile and the get and set calls of StateServices. A
 * load fills one process-wide state with all slots and notes whether the version was accepted. A
 * save asks the getters for the used slots and takes the others from that state, so it keeps
 * foreign values only after an accepted load.
 */
#include "client/toolkit/view_options.h"

#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"

namespace olm {
namespace {

struct ViewOptionsState {
  std::array<int32_t, kViewOptionSlots> kept{};
  bool accepted = false;
};

ViewOptionsState& State() {
  static ViewOptionsState state;
  return state;
}

// The slots the client uses, in the order they are applied.
constexpr int kUsedSlots[] = {0, 1, 5, 7, 9, 10};

bool IsUsed(int slot) {
  for (int used : kUsedSlots) {
    if (used == slot) return true;
  }
  return false;
}

// Slots 0, 5 and 10 are 16-bit words of their owners.
uint32_t Gathered(int slot, uint32_t value) { return slot == 0 || slot == 5 || slot == 10 ? value & 0xFFFFu : value; }

}  // namespace

int SaveViewOptions(HAB hab, const char* app) {
  const StateServices& services = GetStateServices();
  ViewOptionsState& s = State();
  // The second word is the block's size in bytes, both leading words included: 20 * 4 + 8 = 88.
  int32_t values[2 + kViewOptionSlots] = {kViewOptionsVersion, kViewOptionSlots * 4 + 8};
  for (int slot = 0; slot < kViewOptionSlots; ++slot) {
    int32_t v = s.accepted ? s.kept[slot] : 0;
    if (IsUsed(slot)) {
      const ViewOptionService& option = services.viewOptions[slot];
      // A used slot without a getter is written as 0, not as its kept value.
      v = option.get != nullptr ? static_cast<int32_t>(Gathered(slot, option.get())) : 0;
    }
    values[2 + slot] = v;
  }
  return WriteProfileInts(hab, app, kKeyViewOptionsInfo, 2 + kViewOptionSlots, values);
}

int LoadViewOptions(HAB hab, const char* app) {
  int32_t values[2 + kViewOptionSlots] = {};
  const int rc = ReadProfileInts(hab, app, kKeyViewOptionsInfo, 2 + kViewOptionSlots, values);
  ViewOptionsState& s = State();
  for (int slot = 0; slot < kViewOptionSlots; ++slot) s.kept[slot] = values[2 + slot];
  if (rc != 0 || values[0] < 220 || values[0] > 299) {
    s.accepted = false;
    return -1;
  }
  s.accepted = true;
  const StateServices& services = GetStateServices();
  for (int slot : kUsedSlots) {
    const ViewOptionService& option = services.viewOptions[slot];
    if (option.set == nullptr) continue;
    const uint32_t v = static_cast<uint32_t>(s.kept[slot]);
    // Slots 7 and 9 are saved with all 32 bits but applied with 16: 0x12345 is set as 0x2345.
    option.set(slot == 1 ? v : v & 0xFFFFu);
  }
  return 0;
}

const std::array<int32_t, kViewOptionSlots>& KeptViewOptions() { return State().kept; }

bool ViewOptionsLoadAccepted() { return State().accepted; }

}  // namespace olm
