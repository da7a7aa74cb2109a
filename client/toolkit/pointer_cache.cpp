/*
 * Looks resource ids up in a fixed table and loads a pointer on a miss, storing it while a slot is
 * free.
 */
#include "client/toolkit/pointer_cache.h"

namespace olm {
namespace {

constexpr int kSlots = 100;

struct Slot {
  ULONG id = 0;  // 0: empty
  HPOINTER pointer = 0;
};

// Window-thread state.
Slot g_slots[kSlots];

}  // namespace

HPOINTER LoadPointerCached(ULONG id) {
  Slot* empty = nullptr;
  for (Slot& slot : g_slots) {
    // The pointer test keeps id 0 from matching an empty slot.
    if (slot.id == id && slot.pointer) return slot.pointer;
    if (slot.id == 0 && !empty) empty = &slot;
  }
  const HPOINTER pointer = WinLoadPointer(HWND_DESKTOP, 0, id);
  if (pointer && empty) {
    empty->id = id;
    empty->pointer = pointer;
  }
  return pointer;
}

void DestroyCachedPointers() {
  for (Slot& slot : g_slots) {
    if (slot.pointer) WinDestroyPointer(slot.pointer);
    // Cleared so that a later load does not return a destroyed handle.
    slot = Slot{};
  }
}

}  // namespace olm
