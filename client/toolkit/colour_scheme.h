// The client's colour scheme: the active colour table (client/core/
// colour_scheme_table.h) of the process, the current scheme, their profile
// form (DualColorMap), and the application of an area's colours to a window
// as presentation parameters.
//
// The table is initialised lazily: the first GetSchemeColor, SetSchemeColor
// or GetColorSchemeIndex copies the defaults and selects scheme 0 unless a
// load came first. Only the window thread reads and writes it. Areas outside
// 0..9 (negative ones included) stand for area 5 and roles outside 0..4 for
// role 0, so no caller can index past the table.
#ifndef CLIENT_TOOLKIT_COLOUR_SCHEME_H_
#define CLIENT_TOOLKIT_COLOUR_SCHEME_H_

#include <cstdint>

#include "client/core/colour_scheme_table.h"
#include "platform/gui/pm.h"

namespace olm {

// Copies the defaults into the active table (the scheme index stays).
void InitColorScheme();
int32_t GetSchemeColor(int area, int role);
void SetSchemeColor(int area, int role, int32_t value);
// 0 or 1; any other index selects 0.
void SelectColorScheme(int index);
int GetColorSchemeIndex();
// The active table (tests and the set-up dialogs).
const ColorTable& ActiveColorTable();

// Sets the window's background, border, foreground, highlight background
// and foreground (from area 0), disabled background and disabled foreground
// (always dark grey, index 8) from the area's colours.
void ApplyAreaColors(HWND hwnd, int area);
// Only background and border.
void ApplyAreaBackAndBorder(HWND hwnd, int area);
// The menu forms of the parameters of ApplyAreaColors.
void ApplyMenuAreaColors(HWND hwnd, int area);
// Sets one colour parameter from a scheme value: above 15 its RGB form (and
// the index form is removed), else its index form (and the RGB form is
// removed).
void SetColorPresParam(HWND hwnd, ULONG rgbId, ULONG indexId, int32_t value);
// Always 1: the summary pane asks before it re-applies its colours.
int CanReapplyColors();

// Profile form, in the given application of the open profile.
// Writes the 100 values as DualColorMap; the write's result.
int SaveColorMap(HAB hab, const char* app);
// Reads DualColorMap (or the older ColorMap when DualColorMap is missing)
// and upgrades it; a key whose first and third values are equal (a missing
// key reads as zeros) leaves the active table. 0 also when nothing was found.
int LoadColorMap(HAB hab, const char* app);
inline int RestoreColorMap(HAB hab, const char* app) { return LoadColorMap(hab, app); }
// The built-in table (the scheme index stays); 0.
int DefaultColorMap(HAB hab, const char* app);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_COLOUR_SCHEME_H_
