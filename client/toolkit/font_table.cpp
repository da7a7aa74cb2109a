/*
 * Resolves a screen area and text element to a font name through one shared table of names and
 * slot indexes. GetFontName and SetFontName reach the table through InitializedFontTable, which
 * fills in the defaults if nothing has yet, while FindFontName and ReleaseUnusedFontNames take it
 * as it stands. SetFontName uses both of these to place a new name, and SetWindowFont hands the
 * mapped name to a window.
 */
#include "client/toolkit/font_table.h"

#include <algorithm>
#include <cstring>

#include "client/toolkit/font_table_state.h"

namespace olm {
namespace {

constexpr const char* kDefaultNames[] = {
    "10.System Proportional", "8.Helv", "10.Helv", "12.Helv", "14.Helv", "18.Helv", "10.System Monospaced", "6.Helv",
};

constexpr int kDefaultArea = 5;
constexpr int kDefaultElement = 2;

int Area(int area) { return area < 0 || area >= kFontAreas ? kDefaultArea : area; }
int Element(int element) { return element < 0 || element >= kFontElements ? kDefaultElement : element; }

bool SlotUsed(const FontTableState& s, int slot) {
  return std::find(std::begin(s.map), std::end(s.map), slot) != std::end(s.map);
}

}  // namespace

FontTableState& FontTable() {
  static FontTableState state;
  return state;
}

int DefaultFontMapEntry(int index) {
  const int area = index / kFontElements, element = index % kFontElements;
  static constexpr int kArea2[] = {0, 0, 1, 1, 1};
  static constexpr int kArea6[] = {1, 7, 6, 1, 2};
  static constexpr int kArea8[] = {0, 0, 2, 3, 2};
  switch (area) {
    case 2: return kArea2[element];
    case 6: return kArea6[element];
    case 8: return kArea8[element];
    default: return 0;
  }
}

FontTableState& InitializedFontTable() {
  FontTableState& s = FontTable();
  if (!s.initialized) {
    InitFontTable();
    s.initialized = true;
  }
  return s;
}

void InitFontTable() {
  FontTableState& s = FontTable();
  for (int i = 0; i < kFontSlots; ++i) {
    s.names[i] = i < static_cast<int>(std::size(kDefaultNames)) ? kDefaultNames[i] : "";
  }
  for (int i = 0; i < kFontAreas * kFontElements; ++i) s.map[i] = DefaultFontMapEntry(i);
}

std::string GetFontName(int area, int element) {
  const FontTableState& s = InitializedFontTable();
  return s.names[s.map[Area(area) * kFontElements + Element(element)]];
}

int FindFontName(std::string_view name) {
  const FontTableState& s = FontTable();
  for (int i = 0; i < kFontSlots; ++i) {
    if (s.names[i] == name) return i;
  }
  return -1;
}

// Built-in names go too: the default map uses neither slot 4 nor 5, so "14.Helv" and "18.Helv"
// would be cleared.
void ReleaseUnusedFontNames() {
  FontTableState& s = FontTable();
  for (int i = 0; i < kFontSlots; ++i) {
    if (!SlotUsed(s, i)) s.names[i].clear();
  }
}

int SetFontName(int area, int element, std::string_view name) {
  FontTableState& s = InitializedFontTable();
  // Cut before the search, so an overlong name finds the slot already holding its shortened form
  // instead of taking another.
  const std::string stored(name.substr(0, kFontNameSize - 1));
  int slot = FindFontName(stored);
  if (slot < 0) {
    slot = FindFontName("");
    if (slot < 0) {
      // The entry being changed still keeps its old slot in use here, because the map is updated
      // last.
      ReleaseUnusedFontNames();
      slot = FindFontName("");
    }
    if (slot >= 0) s.names[slot] = stored;
  }
  if (slot >= 0) s.map[Area(area) * kFontElements + Element(element)] = slot;
  return 0;
}

void SelectFontMap(int) { InitializedFontTable(); }
int GetFontMapIndex() {
  InitializedFontTable();
  return 0;
}

void SetWindowFont(HWND window, int area, int element) {
  const std::string name = GetFontName(area, element);
  WinSetPresParam(window, PP_FONTNAMESIZE, static_cast<ULONG>(name.size() + 1), name.c_str());
}

int DefaultFontMap(HAB, const char*) {
  InitFontTable();
  // Without the flag the next InitializedFontTable call would fill the table again and lose later
  // changes.
  FontTable().initialized = true;
  return 0;
}

}  // namespace olm
