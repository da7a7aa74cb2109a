// Presentation parameters: per-window colours and fonts.
//
// A window carries a list of parameters (PP_* id -> value bytes). A query may
// look up the parent chain (the parameter is inherited) or only at the window
// itself (QPF_NOINHERIT). Setting or removing a parameter sends
// WM_PRESPARAMCHANGED (mp1 = the id) to the window and to every descendant
// that does not hold the parameter itself, since their inherited value
// changed with it. Colours are 4-byte RGB values (PP_*COLOR) or colour
// indexes (PP_*COLORINDEX); fonts are texts "<points>.<face>" with their
// terminating zero (PP_FONTNAMESIZE), mapped to real fonts by font_map.h.
//
// All calls are made on any thread; the lists are guarded by one lock and
// messages are sent without holding it.
#ifndef PLATFORM_GUI_CORE_PRESPARAM_H_
#define PLATFORM_GUI_CORE_PRESPARAM_H_

#include <cstddef>
#include <string>

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/resource_types.h"

inline constexpr ULONG PP_FOREGROUNDCOLOR = 1;
inline constexpr ULONG PP_FOREGROUNDCOLORINDEX = 2;
inline constexpr ULONG PP_BACKGROUNDCOLOR = 3;
inline constexpr ULONG PP_BACKGROUNDCOLORINDEX = 4;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLOR = 5;
inline constexpr ULONG PP_HILITEFOREGROUNDCOLORINDEX = 6;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLOR = 7;
inline constexpr ULONG PP_HILITEBACKGROUNDCOLORINDEX = 8;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLOR = 9;
inline constexpr ULONG PP_DISABLEDFOREGROUNDCOLORINDEX = 10;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLOR = 11;
inline constexpr ULONG PP_DISABLEDBACKGROUNDCOLORINDEX = 12;
inline constexpr ULONG PP_BORDERCOLOR = 13;
inline constexpr ULONG PP_BORDERCOLORINDEX = 14;
inline constexpr ULONG PP_FONTNAMESIZE = 15;
inline constexpr ULONG PP_FONTHANDLE = 16;
inline constexpr ULONG PP_RESERVED = 17;
inline constexpr ULONG PP_ACTIVECOLOR = 18;
inline constexpr ULONG PP_ACTIVECOLORINDEX = 19;
inline constexpr ULONG PP_INACTIVECOLOR = 20;
inline constexpr ULONG PP_INACTIVECOLORINDEX = 21;
inline constexpr ULONG PP_ACTIVETEXTFGNDCOLOR = 22;
inline constexpr ULONG PP_ACTIVETEXTFGNDCOLORINDEX = 23;
inline constexpr ULONG PP_ACTIVETEXTBGNDCOLOR = 24;
inline constexpr ULONG PP_ACTIVETEXTBGNDCOLORINDEX = 25;
inline constexpr ULONG PP_INACTIVETEXTFGNDCOLOR = 26;
inline constexpr ULONG PP_INACTIVETEXTFGNDCOLORINDEX = 27;
inline constexpr ULONG PP_INACTIVETEXTBGNDCOLOR = 28;
inline constexpr ULONG PP_INACTIVETEXTBGNDCOLORINDEX = 29;
inline constexpr ULONG PP_SHADOW = 30;
inline constexpr ULONG PP_MENUFOREGROUNDCOLOR = 31;
inline constexpr ULONG PP_MENUFOREGROUNDCOLORINDEX = 32;
inline constexpr ULONG PP_MENUBACKGROUNDCOLOR = 33;
inline constexpr ULONG PP_MENUBACKGROUNDCOLORINDEX = 34;
inline constexpr ULONG PP_MENUHILITEFGNDCOLOR = 35;
inline constexpr ULONG PP_MENUHILITEFGNDCOLORINDEX = 36;
inline constexpr ULONG PP_MENUHILITEBGNDCOLOR = 37;
inline constexpr ULONG PP_MENUHILITEBGNDCOLORINDEX = 38;
inline constexpr ULONG PP_MENUDISABLEDFGNDCOLOR = 39;
inline constexpr ULONG PP_MENUDISABLEDFGNDCOLORINDEX = 40;
inline constexpr ULONG PP_MENUDISABLEDBGNDCOLOR = 41;
inline constexpr ULONG PP_MENUDISABLEDBGNDCOLORINDEX = 42;
inline constexpr ULONG PP_USER = 0x8000;

// WinQueryPresParam options.
inline constexpr ULONG QPF_NOINHERIT = 0x0001;      // only the window's own parameters
inline constexpr ULONG QPF_ID1COLORINDEX = 0x0002;  // id1 is an index form: answer its RGB value
inline constexpr ULONG QPF_ID2COLORINDEX = 0x0004;  // id2 is an index form: answer its RGB value
inline constexpr ULONG QPF_PURERGBCOLOR = 0x0008;   // the RGB value must be a pure colour
inline constexpr ULONG QPF_VALIDFLAGS = 0x000F;

// The creation parameter block of WinCreateWindow: `cb` bytes of PARAM
// records, each an id, a byte count and that many bytes, one after another.
struct PARAM {
  ULONG id;
  ULONG cb;
  BYTE ab[1];
};
using PPARAM = PARAM*;

struct PRESPARAMS {
  ULONG cb;
  PARAM aparam[1];
};
using PPRESPARAMS = PRESPARAMS*;

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, const void* value);
// Copies the first of id1, id2 found (looking up the parents unless
// QPF_NOINHERIT) into `buffer`, at most `cb` bytes; *found_id (may be null)
// gets its id. Returns the bytes copied, 0 when neither was found.
ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG found_id, ULONG cb, void* buffer, ULONG options);
BOOL WinRemovePresParam(HWND hwnd, ULONG id);

namespace gui {

// The parameters of one window; the window record owns it.
class PresParamList;
PresParamList* NewPresParamList();
void DeletePresParamList(PresParamList* list);

// Set at creation, before WM_CREATE, without WM_PRESPARAMCHANGED.
void SetPresParamsFromTemplate(HWND hwnd, const PresParamTemplate* params, size_t count);
// `block` is a PRESPARAMS block (may be null). Bounded by its cb; a record
// that runs past the block ends the parse.
void SetPresParamsFromBlock(HWND hwnd, const void* block);

// Convenience for the layer's own painting: the colour parameter as an RGB
// value, looking first for the RGB form `rgb_id`, then the index form
// `index_id` (converted through the default colour table), inherited.
// Returns false when neither is set.
bool QueryPresParamColor(HWND hwnd, ULONG rgb_id, ULONG index_id, ULONG* rgb);
// The font parameter (inherited) as "10.Helv"; empty when none.
std::string QueryPresParamFont(HWND hwnd);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_PRESPARAM_H_
