// The client's fonts: a table of 20 font names (the platform's "size.face"
// form, such as "10.Helv") and a map that gives, for each of the 10 screen
// areas of the colour scheme and each of 5 text elements, the slot of the
// name to use. Fonts the user drops on a window take a slot of their own;
// slots no map entry uses any more are recycled when the table is full.
//
// The table and map start with built-in defaults on first use, unless a
// load from the profile came first. They are used on the window thread.
// Map entries always name a slot of the table: entries read from the
// profile that do not are replaced by the built-in entry.
#ifndef CLIENT_TOOLKIT_FONT_TABLE_H_
#define CLIENT_TOOLKIT_FONT_TABLE_H_

#include <string>
#include <string_view>

#include "platform/gui/pm.h"

namespace olm {

constexpr int kFontSlots = 20;
constexpr int kFontNameSize = 40;  // 39 characters and the zero byte
constexpr int kFontAreas = 10;
constexpr int kFontElements = 5;

// Built-in names and map.
void InitFontTable();

// The name the map gives for (area, element); a negative or too large area
// means area 5, element 2 likewise.
std::string GetFontName(int area, int element);

// Stores `name` (cut to 39 characters) and points the map entry of (area,
// element) at it: an existing slot with the name, else the first empty
// slot, else the first slot freed by releasing unused names. When every
// slot holds a name in use, nothing changes. Result 0.
int SetFontName(int area, int element, std::string_view name);

// The first slot holding exactly `name` (the empty name finds the first
// empty slot); -1 when none.
int FindFontName(std::string_view name);

// Empties every slot that no map entry uses.
void ReleaseUnusedFontNames();

// There is one map: any index selects map 0.
void SelectFontMap(int index);
int GetFontMapIndex();

// Sets the window's font presentation parameter to the name of (area,
// element); a negative area means 5, a negative element 2.
void SetWindowFont(HWND window, int area, int element);

// The profile form: FontNameMap (20 names, separator ";") and FontMap (50
// slot indexes, area-major) of application `app` in the current profile.
// SaveFontMap writes FontMap only when FontNameMap was written. LoadFontMap
// leaves the table alone when FontNameMap is missing or begins with an
// empty name. Results 0 or the profile layer's -1.
int SaveFontMap(HAB hab, const char* app);
int LoadFontMap(HAB hab, const char* app);
int RestoreFontMap(HAB hab, const char* app);
// Built-in names and map, counted as loaded.
int DefaultFontMap(HAB hab, const char* app);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_FONT_TABLE_H_
