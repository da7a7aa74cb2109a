// Finding the way again through a damaged stretch of a variable-length
// data file.
//
// A variable-length file is a chain of slots, each found from the length
// in the header of the one before it; one damaged header hides every slot
// behind it. The search here moves forward byte by byte from a damaged
// header until it meets a header that is sound: marked active, its data
// length within its slot, the slot within the searched range, and
// followed by another slot header (any of the three marks) or by the end
// of the range. Both the examination and the compaction resume their walk
// there, so no active record behind the damage is ever cut off.
#ifndef BUILDER_SLOT_SEARCH_H_
#define BUILDER_SLOT_SEARCH_H_

#include <cstdint>
#include <functional>

namespace isam {
struct FileControlBlock;
}

namespace builder {

struct SlotSearch {
  uint32_t from = 0;  // the first header offset tried
  uint64_t end = 0;   // no slot may reach beyond this offset
  // When set, a slot followed only by zero bytes up to `end` (the last one
  // may be 0xFF) also counts as followed by the end: space claimed ahead
  // of need beyond the last record reads that way.
  bool zerosEndTheFile = false;
  // Called each time another 1000 bytes have been passed without success,
  // with the bytes passed and the offset reached.
  std::function<void(uint32_t passed, uint32_t at)> progress;
};

// The header offset of the first sound slot at or after search.from, or 0
// when there is none (or the file cannot be read).
uint32_t FindSoundSlot(isam::FileControlBlock* file, const SlotSearch& search);

}  // namespace builder

#endif  // BUILDER_SLOT_SEARCH_H_
