#include "client/core/colour_scheme_table.h"

namespace olm {

const ColorTable& DefaultColorTable() {
  static const ColorTable table = {
      // Scheme 0: fixed colours (5 cyan, 6 yellow, 9 dark blue, 12 dark
      // green, 14 brown, -1 black, -2 white) and, for the ruler, the
      // dialog's system colours.
      12, -1, -2, -2, 6,        // 0 highlights
      9, 5, 5, 5, 6,            // 1 main client window
      5, -1, 9, -1, 14,         // 2 summary pane frame
      5, -1, 9, 9, 6,           // 3 icon bar buttons
      -2, -1, 9, -1, 14,        // 4 action bar
      -34, -19, -26, -17, 14,   // 5 time ruler
      5, 9, -1, -1, 12,         // 6 calendar, month grid
      5, -1, 9, -1, 14,         // 7 busy-time graph
      5, -1, -1, -1, 12,        // 8 summary list
      5, -1, 9, -1, -1,         // 9 note palette
      // Scheme 1: the system's colours.
      -32, -33, -33, -33, -10,  // 0
      -34, -19, -26, -17, -10,  // 1
      -20, -19, -26, -17, -10,  // 2
      -40, -19, -11, -11, -10,  // 3
      -20, -19, -18, -17, -10,  // 4
      -34, -19, -26, -17, -10,  // 5
      -20, -19, -17, -17, -10,  // 6
      -20, -19, -26, -17, -10,  // 7
      -20, -19, -17, -17, -10,  // 8
      -20, -19, -26, -17, -10,  // 9
  };
  return table;
}

bool IsValidSchemeColor(int32_t value) {
  if (value >= 0) return value <= 0xFFFFFF;
  return value == -1 || value == -2 || (value >= -50 && value <= -10);
}

int32_t StoredDropColor(uint32_t rgb, int32_t nearestIndex, uint32_t nearestRgb) {
  if (nearestRgb == rgb && nearestIndex <= 15) return nearestIndex;
  if (rgb <= 15) return static_cast<int32_t>(rgb) + 256;
  return static_cast<int32_t>(rgb);
}

void UpgradeLoadedColorTable(ColorTable* table, bool olderKey) {
  ColorTable& t = *table;
  const ColorTable& d = DefaultColorTable();
  for (int i = 0; i < kColorTableSize; ++i) {
    if (!IsValidSchemeColor(t[i])) t[i] = d[i];
  }
  if (olderKey && t[0] == 12 && t[2] == 9) {
    t[0] = d[0];
    t[2] = d[2];
  }
  if (t[49] == 14) {
    t[49] = -1;
    if (t[31] == -1) t[31] = 9;
  }
  if (t[49] == -1) {
    t[49] = 9;
    t[15] = t[10];
    t[16] = d[16];
    t[65] = t[60];
  }
}

}  // namespace olm
