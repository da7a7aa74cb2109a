#include "builder/key_batch.h"

#include <cstring>

#include "notedb/isam/file_header.h"
#include "platform/system/byte_codec.h"

namespace builder {

KeyBatch::KeyBatch(uint8_t* area, uint32_t areaSize, int keyLength, int index, Compare compare)
    : area_(area), keyLength_(keyLength), index_(index), compare_(compare) {
  const int64_t entries = keyLength > 0 ? static_cast<int64_t>(areaSize) / (keyLength + 6) - 1 : 0;
  // Entry numbers are 16-bit.
  capacity_ = entries < 2 ? 0 : static_cast<int>(entries > UINT16_MAX ? UINT16_MAX : entries);
  positions_ = area_;
  order_ = positions_ + static_cast<size_t>(capacity_) * 4;
  keys_ = order_ + static_cast<size_t>(capacity_) * 2;
}

uint16_t KeyBatch::OrderAt(int place) const { return sys::LoadU16(order_ + static_cast<size_t>(place) * 2); }

void KeyBatch::SetOrder(int place, uint16_t entry) { sys::StoreU16(order_ + static_cast<size_t>(place) * 2, entry); }

void KeyBatch::Put(int place, const uint8_t* key, uint32_t position) {
  std::memcpy(keys_ + static_cast<size_t>(place) * keyLength_, key, static_cast<size_t>(keyLength_));
  sys::StoreU32(positions_ + static_cast<size_t>(place) * 4, position);
  SetOrder(place, static_cast<uint16_t>(place));
}

const uint8_t* KeyBatch::KeyAt(int place) const { return keys_ + static_cast<size_t>(OrderAt(place)) * keyLength_; }

uint32_t KeyBatch::PositionAt(int place) const {
  return sys::LoadU32(positions_ + static_cast<size_t>(OrderAt(place)) * 4);
}

int KeyBatch::CompareSortEntry(int place, const uint8_t* key) const { return compare_(KeyAt(place), key, index_); }

int KeyBatch::CompareAdjacentEntries(int place) const { return ComparePlaces(place, place + 1); }

int KeyBatch::ComparePlaces(int a, int b) const { return compare_(KeyAt(a), KeyAt(b), index_); }

void KeyBatch::SwapSortEntries(int a, int b) {
  const uint16_t entry = OrderAt(a);
  SetOrder(a, OrderAt(b));
  SetOrder(b, entry);
}

bool KeyBatch::OrderPair(int a, int b) {
  if (ComparePlaces(a, b) <= 0) return false;
  SwapSortEntries(a, b);
  return true;
}

// A quicksort whose scans also bubble: the left scan carries the largest
// key of the left part to its end and the right scan the smallest key of
// the right part to its start, so those places need no further sorting,
// and a part whose scan exchanged nothing is already in order and is not
// sorted again. Keys that arrive in order are sorted with one scan.
void KeyBatch::QuickSortKeys(int first, int last) {
  while (first < last) {
    uint8_t pivot[isam::kMaxKeyLength];
    std::memcpy(pivot, KeyAt((first + last) / 2), static_cast<size_t>(keyLength_));
    int i = first;
    int j = last;
    bool leftExchanged = false;
    bool rightExchanged = false;
    for (;;) {
      while (CompareSortEntry(i, pivot) < 0 && i != j) {
        if (i > first && OrderPair(i - 1, i)) leftExchanged = true;
        ++i;
      }
      while (CompareSortEntry(j, pivot) >= 0 && i != j) {
        if (j < last && OrderPair(j, j + 1)) rightExchanged = true;
        --j;
      }
      if (i == j) break;
      SwapSortEntries(i, j);
    }
    // Where the scans met: the place joins the side it belongs to, as that
    // side's extreme.
    if (CompareSortEntry(i, pivot) >= 0) {
      if (i < last && OrderPair(i, i + 1)) rightExchanged = true;
    } else {
      if (i > first && OrderPair(i - 1, i)) leftExchanged = true;
      if (i - 1 > first) OrderPair(i - 2, i - 1);
    }
    const int leftPlaces = i - first;
    const int rightPlaces = last - j + 1;
    if (leftPlaces > 2 && leftExchanged) {
      if (leftPlaces == 3) {
        OrderPair(first, first + 1);
      } else {
        QuickSortKeys(first, i - 2);
      }
    }
    if (rightPlaces > 2 && rightExchanged) {
      if (rightPlaces == 3) {
        OrderPair(j + 1, j + 2);
        return;
      }
      first = j + 1;  // the right part, without recursion
      continue;
    }
    return;
  }
}

}  // namespace builder
