#include <cstring>

#include "client/toolkit/font_table.h"
#include "client/toolkit/font_table_state.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"

namespace olm {
namespace {

constexpr int kMapSize = kFontAreas * kFontElements;

}  // namespace

int SaveFontMap(HAB hab, const char* app) {
  const FontTableState& s = InitializedFontTable();
  char slots[kFontSlots][kFontNameSize] = {};
  for (int i = 0; i < kFontSlots; ++i) std::strncpy(slots[i], s.names[i].c_str(), kFontNameSize - 1);
  int rc = WriteProfileStrings(hab, app, kKeyFontNameMap, ";", kFontSlots, slots[0], kFontNameSize);
  if (rc != 0) return rc;
  int32_t map[kMapSize];
  for (int i = 0; i < kMapSize; ++i) map[i] = s.map[i];
  return WriteProfileInts(hab, app, kKeyFontMap, kMapSize, map);
}

int LoadFontMap(HAB hab, const char* app) {
  FontTableState& s = FontTable();
  char first[kFontNameSize] = {};
  int rc = ReadProfileStrings(hab, app, kKeyFontNameMap, ";", 1, first, kFontNameSize);
  if (rc != 0 || first[0] == 0) return rc;
  char slots[kFontSlots][kFontNameSize] = {};
  rc = ReadProfileStrings(hab, app, kKeyFontNameMap, ";", kFontSlots, slots[0], kFontNameSize);
  if (rc != 0) return rc;
  for (int i = 0; i < kFontSlots; ++i) s.names[i] = slots[i];
  int32_t map[kMapSize] = {};
  rc = ReadProfileInts(hab, app, kKeyFontMap, kMapSize, map);
  if (rc != 0) return rc;
  // A map entry is a slot index of the table: one that is not (a damaged
  // or foreign profile) takes the built-in entry.
  for (int i = 0; i < kMapSize; ++i) {
    s.map[i] = map[i] >= 0 && map[i] < kFontSlots ? map[i] : DefaultFontMapEntry(i);
  }
  s.initialized = true;
  // A profile written before area 6 had fonts of its own.
  if (s.map[6 * kFontElements + 0] == 0 && s.map[6 * kFontElements + 1] == 0) {
    SetFontName(6, 1, "6.Helv");
    s.map[6 * kFontElements + 0] = 1;
  }
  return 0;
}

int RestoreFontMap(HAB hab, const char* app) { return LoadFontMap(hab, app); }

}  // namespace olm
