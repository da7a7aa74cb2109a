// A batch of index keys in the builder's sort area, and its sort.
//
// For an index with key length L the area holds B = size / (L + 6) - 1
// entries as three arrays one after the other from its start: B record
// positions of 4 bytes, B entry numbers of 2 bytes (the order array) and B
// keys of L bytes. Entry n keeps its position and key at place n; the order
// array first holds n at place n, and the sort permutes only the order
// array, so keys never move. Keys compare as the index compares them.
#ifndef BUILDER_KEY_BATCH_H_
#define BUILDER_KEY_BATCH_H_

#include <cstdint>

namespace builder {

class KeyBatch {
 public:
  // `compare` orders two keys of the index (negative, 0, positive).
  using Compare = int (*)(const uint8_t* a, const uint8_t* b, int index);

  KeyBatch(uint8_t* area, uint32_t areaSize, int keyLength, int index, Compare compare);

  // B; 0 when the area cannot hold two entries.
  int capacity() const { return capacity_; }

  // Entry `place` (0 ... B - 1) gets the key and position, and the order
  // array holds `place` there again.
  void Put(int place, const uint8_t* key, uint32_t position);
  // The key and position of the entry that the order array names at
  // `place`.
  const uint8_t* KeyAt(int place) const;
  uint32_t PositionAt(int place) const;

  // Sorts places first ... last in ascending key order (QuickSortKeys).
  void QuickSortKeys(int first, int last);
  // The comparison of the key at `place` with `key`.
  int CompareSortEntry(int place, const uint8_t* key) const;
  // The comparison of the keys at `place` and `place + 1`.
  int CompareAdjacentEntries(int place) const;
  void SwapSortEntries(int a, int b);

 private:
  uint16_t OrderAt(int place) const;
  void SetOrder(int place, uint16_t entry);
  int ComparePlaces(int a, int b) const;
  // Exchanges the two places when the first holds the greater key.
  bool OrderPair(int a, int b);

  uint8_t* area_;
  int keyLength_;
  int index_;
  Compare compare_;
  int capacity_;
  uint8_t* positions_;
  uint8_t* order_;
  uint8_t* keys_;
};

}  // namespace builder

#endif  // BUILDER_KEY_BATCH_H_
