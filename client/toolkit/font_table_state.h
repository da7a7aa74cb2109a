// The font table's module state, shared by the table operations and their
// profile form (font_table.cpp, font_map_profile.cpp). Not for other users.
#ifndef CLIENT_TOOLKIT_FONT_TABLE_STATE_H_
#define CLIENT_TOOLKIT_FONT_TABLE_STATE_H_

#include <string>

#include "client/toolkit/font_table.h"

namespace olm {

struct FontTableState {
  std::string names[kFontSlots];
  int map[kFontAreas * kFontElements] = {};  // every entry in 0 .. kFontSlots - 1
  bool initialized = false;
};

FontTableState& FontTable();
// The table, filled with the defaults on first use unless a load came first.
FontTableState& InitializedFontTable();
// The built-in map entry at `index` (area x 5 + element).
int DefaultFontMapEntry(int index);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_FONT_TABLE_STATE_H_
