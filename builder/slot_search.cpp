/*
 * Looks for the next slot header by decoding every byte offset in turn, over windows read from the
 * file. Each offset is tested first on the bytes in the window alone; only a header that passes
 * costs a further read, in which FollowerFits looks at what lies behind its slot. Nothing is
 * written and nothing is kept between calls. A failed window read gives the same 0 as a fruitless
 * search.
 */
#include "builder/slot_search.h"

#include <algorithm>
#include <vector>

#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"

namespace builder {
namespace {

constexpr uint32_t kWindow = 64 * 1024;
constexpr uint32_t kHeader = static_cast<uint32_t>(isam::kSlotHeaderSize);
constexpr uint32_t kProgressStep = 1000;
// Space claimed ahead of need is at most one extension (16-bit) long.
constexpr uint64_t kLongestClaimedSpace = 65536 + kHeader;

bool IsSlotMark(uint16_t mark) {
  return mark == isam::kSlotActive || mark == isam::kSlotFree || mark == isam::kSlotNode;
}

bool ReadBytes(isam::FileControlBlock* file, uint64_t at, uint8_t* out, size_t n) {
  return isam::ReadWriteAt(file, static_cast<uint32_t>(at), out, n, false) == 0;
}

// Whether what follows the slot that ends at `follower` fits the end of a
// slot chain.
bool FollowerFits(isam::FileControlBlock* file, const SlotSearch& search, uint64_t follower) {
  if (follower == search.end) return true;
  if (follower + kHeader <= search.end) {
    uint8_t raw[kHeader];
    if (ReadBytes(file, follower, raw, sizeof raw) && IsSlotMark(isam::DecodeSlotHeader(raw).SlotMark)) return true;
  }
  // Reached also when fewer bytes than a header are left before the end: 3 bytes over cannot be a
  // slot, but they may be claimed space.
  if (!search.zerosEndTheFile || follower > search.end || search.end - follower > kLongestClaimedSpace) return false;
  std::vector<uint8_t> rest(static_cast<size_t>(search.end - follower));
  if (!ReadBytes(file, follower, rest.data(), rest.size())) return false;
  for (size_t i = 0; i < rest.size(); ++i) {
    const bool lastMark = i + 1 == rest.size() && rest[i] == 0xFF;
    if (rest[i] != 0 && !lastMark) return false;
  }
  return true;
}

}  // namespace

uint32_t FindSoundSlot(isam::FileControlBlock* file, const SlotSearch& search) {
  std::vector<uint8_t> window;
  uint32_t nextProgress = kProgressStep;
  for (uint64_t base = search.from; base + kHeader <= search.end; base += kWindow) {
    // A window reaches kHeader - 1 bytes into the next one, so that a header beginning at its last
    // offset is whole. With 6-byte headers 65541 bytes are read while the base moves on by 65536.
    const uint64_t length = std::min<uint64_t>(kWindow + kHeader - 1, search.end - base);
    window.resize(static_cast<size_t>(length));
    if (!ReadBytes(file, base, window.data(), window.size())) return 0;
    for (uint32_t i = 0; i < kWindow && i + kHeader <= window.size(); ++i) {
      const uint32_t at = static_cast<uint32_t>(base + i);
      const uint32_t passed = at - search.from;
      while (search.progress && passed >= nextProgress) {
        search.progress(nextProgress, at);
        nextProgress += kProgressStep;
      }
      const isam::SlotHeader slot = isam::DecodeSlotHeader(&window[i]);
      if (slot.SlotMark != isam::kSlotActive || slot.DataLength == 0 || slot.DataLength > slot.SlotLength) continue;
      const uint64_t follower = static_cast<uint64_t>(at) + kHeader + slot.SlotLength;
      if (follower > search.end) continue;
      if (FollowerFits(file, search, follower)) return at;
    }
  }
  return 0;
}

}  // namespace builder
