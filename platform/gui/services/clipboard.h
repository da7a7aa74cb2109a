// The clipboard.
//
// The clipboard holds data in formats: CF_TEXT (code page 437,
// zero-terminated) and the formats programs register in the system atom
// table (atom.h), such as "OLMNoteFormat". It reaches other processes: the
// data of each format travels under the format's name (clipboard_contents.h),
// through the desktop's clipboard where the screen has one that reaches
// other programs (text as text, other formats under a private MIME type),
// else through a clipboard file in the runtime directory (the headless
// screen of the tests); with no screen at all (the null backend) it stays
// in the process.
//
// The clipboard must be open (WinOpenClipbrd) for emptying, setting and
// querying data, as on the platform; one thread of the process holds it at
// a time, the others wait in WinOpenClipbrd. Opening takes a snapshot of the
// clipboard; changes made while it is open reach other processes when it is
// closed.
//
// Data is given by pointer (CFI_POINTER), and the layer copies it:
// - CF_TEXT: the text up to its zero byte;
// - any other format: the whole of a shared buffer (platform/system/
//   shared_buffer.h, what AllocateMemory makes with the shared flag): its
//   size is the data's size. Memory that is no shared buffer is refused
//   for these formats, since its size is unknown.
// A shared buffer given successfully belongs to the clipboard from then on
// and the layer frees it (as the platform frees giveable memory handed to
// its clipboard); a caller whose set failed still owns its memory.
// WinQueryClipbrdData answers a shared buffer of the data's exact size (text
// with its zero byte), owned by the layer and valid until the clipboard is
// next opened or changed; the caller reads it and does not free it.
#ifndef PLATFORM_GUI_SERVICES_CLIPBOARD_H_
#define PLATFORM_GUI_SERVICES_CLIPBOARD_H_

#include <cstdint>
#include <string>

#include "platform/gui/core/pm_types.h"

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
// ulData 0 removes the format. CFI_HANDLE data is not supported.
BOOL WinSetClipbrdData(HAB hab, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo);
uintptr_t WinQueryClipbrdData(HAB hab, ULONG fmt);
// Works with the clipboard open or closed.
BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo);
// The next format after `fmt` (0 starts), 0 at the end. A format that
// another process registered is listed once this process registered its
// name too.
ULONG WinEnumClipbrdFmts(HAB hab, ULONG fmt);

namespace gui {

// The controls' cut, copy and paste: the clipboard's text in one step.
bool SetClipboardText(const std::string& text);
bool QueryClipboardText(std::string* text);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_CLIPBOARD_H_
