/*
 * Holds one process-wide table of colour values and a current scheme number, looks up values by
 * area and role, and writes them to windows as presentation parameters. Reads and single changes
 * go through Initialised, which fills the table on first use. InitColorScheme, SelectColorScheme
 * and LoadColorMap go straight to State, so a scheme selected before the first read or load is set
 * back to 0. A value reaches a window only when one of the Apply functions is called for it again.
 */
#include "client/toolkit/colour_scheme.h"

#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"

namespace olm {
namespace {

struct SchemeState {
  ColorTable active = DefaultColorTable();
  int scheme = 0;
  bool initialised = false;
};

SchemeState& State() {
  static SchemeState state;
  return state;
}

// The first access fills the table unless a load came first.
SchemeState& Initialised() {
  SchemeState& s = State();
  if (!s.initialised) {
    // InitColorScheme writes through State and not through this function, so the call does not
    // recurse.
    InitColorScheme();
    s.scheme = 0;
    s.initialised = true;
  }
  return s;
}

// Area(-1) and Area(10) both give the default area, Area(9) gives 9.
int Area(int area) { return area >= 0 && area < kColorAreas ? area : kDefaultColorArea; }
int Role(int role) { return role >= 0 && role < kColorRoles ? role : 0; }

int32_t Value(int area, int role) {
  SchemeState& s = Initialised();
  return s.active[ColorElement(s.scheme, Area(area), Role(role))];
}

constexpr LONG kDisabledForeground = 8;  // dark grey

}  // namespace

// The initialised flag stays as it is: before the first access the defaults are simply copied once
// more.
void InitColorScheme() { State().active = DefaultColorTable(); }

int32_t GetSchemeColor(int area, int role) { return Value(area, role); }

void SetSchemeColor(int area, int role, int32_t value) {
  SchemeState& s = Initialised();
  // Out-of-range numbers are dropped here, not mapped as in Value; otherwise a write to area 12
  // would change the default area.
  if (area < 0 || area >= kColorAreas || role < 0 || role >= kColorRoles) return;
  s.active[ColorElement(s.scheme, area, role)] = value;
}

void SelectColorScheme(int index) { State().scheme = index == 1 ? 1 : 0; }

int GetColorSchemeIndex() { return Initialised().scheme; }

const ColorTable& ActiveColorTable() { return Initialised().active; }

void SetColorPresParam(HWND hwnd, ULONG rgbId, ULONG indexId, int32_t value) {
  const LONG v = value;
  // 16 is stored in RGB form, 15 and negative values in index form. Removing the other form keeps
  // an earlier setting from competing with the new one.
  if (value > 15) {
    WinSetPresParam(hwnd, rgbId, sizeof v, &v);
    WinRemovePresParam(hwnd, indexId);
  } else {
    WinSetPresParam(hwnd, indexId, sizeof v, &v);
    WinRemovePresParam(hwnd, rgbId);
  }
}

void ApplyAreaColors(HWND hwnd, int area) {
  ApplyAreaBackAndBorder(hwnd, area);
  SetColorPresParam(hwnd, PP_FOREGROUNDCOLOR, PP_FOREGROUNDCOLORINDEX, Value(area, 2));
  SetColorPresParam(hwnd, PP_HILITEBACKGROUNDCOLOR, PP_HILITEBACKGROUNDCOLORINDEX, Value(0, 0));
  SetColorPresParam(hwnd, PP_HILITEFOREGROUNDCOLOR, PP_HILITEFOREGROUNDCOLORINDEX, Value(0, 2));
  SetColorPresParam(hwnd, PP_DISABLEDBACKGROUNDCOLOR, PP_DISABLEDBACKGROUNDCOLORINDEX, Value(area, 0));
  SetColorPresParam(hwnd, PP_DISABLEDFOREGROUNDCOLOR, PP_DISABLEDFOREGROUNDCOLORINDEX, kDisabledForeground);
}

void ApplyAreaBackAndBorder(HWND hwnd, int area) {
  SetColorPresParam(hwnd, PP_BACKGROUNDCOLOR, PP_BACKGROUNDCOLORINDEX, Value(area, 0));
  SetColorPresParam(hwnd, PP_BORDERCOLOR, PP_BORDERCOLORINDEX, Value(area, 1));
}

void ApplyMenuAreaColors(HWND hwnd, int area) {
  SetColorPresParam(hwnd, PP_MENUBACKGROUNDCOLOR, PP_MENUBACKGROUNDCOLORINDEX, Value(area, 0));
  SetColorPresParam(hwnd, PP_MENUFOREGROUNDCOLOR, PP_MENUFOREGROUNDCOLORINDEX, Value(area, 2));
  SetColorPresParam(hwnd, PP_MENUHILITEBGNDCOLOR, PP_MENUHILITEBGNDCOLORINDEX, Value(0, 0));
  SetColorPresParam(hwnd, PP_MENUHILITEFGNDCOLOR, PP_MENUHILITEFGNDCOLORINDEX, Value(0, 2));
  SetColorPresParam(hwnd, PP_MENUDISABLEDBGNDCOLOR, PP_MENUDISABLEDBGNDCOLORINDEX, Value(area, 0));
  SetColorPresParam(hwnd, PP_MENUDISABLEDFGNDCOLOR, PP_MENUDISABLEDFGNDCOLORINDEX, kDisabledForeground);
}

int CanReapplyColors() { return 1; }

int SaveColorMap(HAB hab, const char* app) {
  const ColorTable& table = ActiveColorTable();
  return WriteProfileInts(hab, app, kKeyDualColorMap, kColorTableSize, table.data());
}

int LoadColorMap(HAB hab, const char* app) {
  const char* key = kKeyDualColorMap;
  int32_t head[3] = {};
  int rc = ReadProfileInts(hab, app, key, 3, head);
  bool olderKey = false;
  // With the newer key missing the three values are 0, 0, 0, so the first equals the third and the
  // older key is tried.
  if (rc == 0 && head[0] == head[2]) {
    key = kKeyColorMap;
    olderKey = true;
    rc = ReadProfileInts(hab, app, key, 3, head);
  }
  if (rc != 0 || head[0] == head[2]) return rc;

  // Reading into a local table keeps the active one intact when the read fails halfway.
  ColorTable loaded{};
  rc = ReadProfileInts(hab, app, key, kColorTableSize, loaded.data());
  if (rc != 0) return rc;
  UpgradeLoadedColorTable(&loaded, olderKey);
  SchemeState& s = State();
  s.active = loaded;
  // Marking the state initialised stops the next access from overwriting the loaded table with the
  // defaults.
  if (!s.initialised) {
    s.scheme = 0;
    s.initialised = true;
  }
  return 0;
}

int DefaultColorMap(HAB, const char*) {
  InitColorScheme();
  return 0;
}

}  // namespace olm
