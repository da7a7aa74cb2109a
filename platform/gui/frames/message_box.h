// Message boxes and the alarm.
//
// WinMessageBox shows a dialog with an icon, the text (word-wrapped), the
// buttons of its set and, with MB_HELP, a Help button; it is modal for its
// owner's top-level window and returns the MBID_* of the button pressed.
// Escape answers Cancel when the box has a Cancel button, else No, else the
// single OK or Enter. The box's window id is `idWindow` (help for a box is
// found by that id). Before it shows, the box sounds the alarm of its icon
// (WA_ERROR for MB_ERROR, WA_WARNING for MB_WARNING and MB_QUERY, WA_NOTE
// for MB_INFORMATION) when the alarm is on (SV_ALARM).
//
// Tests answer boxes through SetMessageBoxHook: the hook sees what would be
// shown and returns the MBID_* to answer (0 shows the box).
#ifndef PLATFORM_GUI_FRAMES_MESSAGE_BOX_H_
#define PLATFORM_GUI_FRAMES_MESSAGE_BOX_H_

#include <functional>
#include <string>

#include "platform/gui/core/alarm.h"
#include "platform/gui/core/pm_types.h"

inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_OKCANCEL = 0x0001;
inline constexpr ULONG MB_RETRYCANCEL = 0x0002;
inline constexpr ULONG MB_ABORTRETRYIGNORE = 0x0003;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_YESNOCANCEL = 0x0005;
inline constexpr ULONG MB_CANCEL = 0x0006;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ENTERCANCEL = 0x0008;

inline constexpr ULONG MB_NOICON = 0x0000;
inline constexpr ULONG MB_CUANOTIFICATION = 0x0000;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_ICONEXCLAMATION = 0x0020;
inline constexpr ULONG MB_CUAWARNING = 0x0020;
inline constexpr ULONG MB_ICONASTERISK = 0x0030;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MB_CUACRITICAL = 0x0040;
inline constexpr ULONG MB_QUERY = MB_ICONQUESTION;
inline constexpr ULONG MB_WARNING = MB_CUAWARNING;
inline constexpr ULONG MB_INFORMATION = MB_ICONASTERISK;
inline constexpr ULONG MB_CRITICAL = MB_CUACRITICAL;
inline constexpr ULONG MB_ERROR = MB_CRITICAL;

inline constexpr ULONG MB_DEFBUTTON1 = 0x0000;
inline constexpr ULONG MB_DEFBUTTON2 = 0x0100;
inline constexpr ULONG MB_DEFBUTTON3 = 0x0200;

inline constexpr ULONG MB_APPLMODAL = 0x0000;
inline constexpr ULONG MB_SYSTEMMODAL = 0x1000;
inline constexpr ULONG MB_HELP = 0x2000;
inline constexpr ULONG MB_MOVEABLE = 0x4000;
inline constexpr ULONG MB_NONMODAL = 0x8000;

inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_CANCEL = 2;
inline constexpr ULONG MBID_ABORT = 3;
inline constexpr ULONG MBID_RETRY = 4;
inline constexpr ULONG MBID_IGNORE = 5;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_HELP = 8;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;


ULONG WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption, ULONG idWindow, ULONG flStyle);

namespace gui {

struct MessageBoxRequest {
  HWND owner = 0;
  std::string text;
  std::string caption;
  ULONG id = 0;
  ULONG style = 0;
};

void SetMessageBoxHook(std::function<ULONG(const MessageBoxRequest&)> hook);

}  // namespace gui

#endif  // PLATFORM_GUI_FRAMES_MESSAGE_BOX_H_
