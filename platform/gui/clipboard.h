// The clipboard.
//
// Text (CF_TEXT, code page 437, zero-terminated) travels through the
// desktop's clipboard (the backend converts it at the boundary). Data set
// with WinSetClipbrdData is copied by the layer, so the caller keeps its
// memory: the platform handed over giveable shared memory instead. Data of
// other formats stays inside the process as the pointer given (the layer
// does not know its size). WinQueryClipbrdData answers a pointer that stays
// valid until the clipboard next changes.
//
// The clipboard must be open (WinOpenClipbrd) for setting, emptying and
// querying data, as on the platform; one thread holds it at a time, the
// others wait in WinOpenClipbrd.
#ifndef PLATFORM_GUI_CLIPBOARD_H_
#define PLATFORM_GUI_CLIPBOARD_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm_types.h"

inline constexpr ULONG CF_TEXT = 1;
inline constexpr ULONG CF_BITMAP = 2;
inline constexpr ULONG CF_DSPTEXT = 3;
inline constexpr ULONG CF_DSPBITMAP = 4;
inline constexpr ULONG CF_METAFILE = 5;
inline constexpr ULONG CF_DSPMETAFILE = 6;
inline constexpr ULONG CF_PALETTE = 9;

inline constexpr ULONG CFI_OWNERFREE = 0x0001;
inline constexpr ULONG CFI_OWNERDISPLAY = 0x0002;
inline constexpr ULONG CFI_HANDLE = 0x0200;
inline constexpr ULONG CFI_POINTER = 0x0400;

BOOL WinOpenClipbrd(HAB hab);
BOOL WinCloseClipbrd(HAB hab);
BOOL WinEmptyClipbrd(HAB hab);
BOOL WinSetClipbrdData(HAB hab, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo);
uintptr_t WinQueryClipbrdData(HAB hab, ULONG fmt);
BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);
// The next format after `fmt` (0 starts), 0 at the end.
ULONG WinEnumClipbrdFmts(HAB hab, ULONG fmt);

namespace gui {

// The controls' cut, copy and paste: the clipboard's text in one step.
bool SetClipboardText(const std::string& text);
bool QueryClipboardText(std::string* text);

}  // namespace gui

#endif  // PLATFORM_GUI_CLIPBOARD_H_
