// The window layer's last-error value (WinGetLastError) and its codes.
//
// Every failing call of the layer (windows, drawing, profiles, help, ...)
// records an error id for the calling thread: the severity in the high word
// and the platform's error code (PMERR_*) in the low word. WinGetLastError
// returns the last one recorded on the calling thread and clears it.
#ifndef PLATFORM_GUI_CORE_PM_ERROR_H_
#define PLATFORM_GUI_CORE_PM_ERROR_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG SEVERITY_NOERROR = 0x0000;
inline constexpr ULONG SEVERITY_WARNING = 0x0004;
inline constexpr ULONG SEVERITY_ERROR = 0x0008;
inline constexpr ULONG SEVERITY_SEVERE = 0x000C;
inline constexpr ULONG SEVERITY_UNRECOVERABLE = 0x0010;

inline constexpr ULONG PMERR_INVALID_HWND = 0x1001;
inline constexpr ULONG PMERR_INVALID_HMQ = 0x1002;
inline constexpr ULONG PMERR_PARAMETER_OUT_OF_RANGE = 0x1003;
inline constexpr ULONG PMERR_CALL_FROM_WRONG_THREAD = 0x1009;
inline constexpr ULONG PMERR_RESOURCE_NOT_FOUND = 0x100A;
inline constexpr ULONG PMERR_INVALID_STRING_PARM = 0x100B;
inline constexpr ULONG PMERR_HEAP_OUT_OF_MEMORY = 0x1011;
inline constexpr ULONG PMERR_INVALID_HATOMTBL = 0x1013;
inline constexpr ULONG PMERR_INVALID_ATOM = 0x1014;
inline constexpr ULONG PMERR_INVALID_ATOM_NAME = 0x1015;
inline constexpr ULONG PMERR_ATOM_NAME_NOT_FOUND = 0x1017;
inline constexpr ULONG PMERR_INVALID_FLAG = 0x1019;
inline constexpr ULONG PMERR_INVALID_HACCEL = 0x101A;
inline constexpr ULONG PMERR_INVALID_HPTR = 0x101B;
inline constexpr ULONG PMERR_INVALID_HENUM = 0x101C;
// Codes of the layer's own conditions, numbered after the platform's range
// of window-manager codes.
inline constexpr ULONG PMERR_NO_MSG_QUEUE = 0x1080;       // the thread has no message queue
inline constexpr ULONG PMERR_MSG_QUEUE_EXISTS = 0x1081;   // a second queue for one thread
inline constexpr ULONG PMERR_CLASS_NOT_FOUND = 0x1082;    // WinCreateWindow of an unknown class
inline constexpr ULONG PMERR_CREATE_REFUSED = 0x1083;     // WM_CREATE answered TRUE
inline constexpr ULONG PMERR_NOT_A_DIALOG = 0x1084;
inline constexpr ULONG PMERR_CLIPBOARD_NOT_OPEN = 0x1085;
inline constexpr ULONG PMERR_INVALID_HSWITCH = 0x1086;
inline constexpr ULONG PMERR_INVALID_HELP_INSTANCE = 0x1087;

// Errors of drawing calls.
inline constexpr ULONG PMERR_INV_HPS = 0x207F;
inline constexpr ULONG PMERR_INV_COLOR_ATTR = 0x2035;
inline constexpr ULONG PMERR_INV_COLOR_INDEX = 0x2036;
inline constexpr ULONG PMERR_INV_COLOR_FORMAT = 0x2037;
inline constexpr ULONG PMERR_INV_COLOR_OPTIONS = 0x2038;
inline constexpr ULONG PMERR_INV_COLOR_START_INDEX = 0x2039;
inline constexpr ULONG PMERR_INV_MIX_ATTR = 0x20A5;
inline constexpr ULONG PMERR_INV_BACKGROUND_MIX_ATTR = 0x2021;
inline constexpr ULONG PMERR_INV_LINE_TYPE_ATTR = 0x2099;
inline constexpr ULONG PMERR_INV_MARKER_SYMBOL_ATTR = 0x20A2;
inline constexpr ULONG PMERR_INV_LENGTH_OR_COUNT = 0x2092;
inline constexpr ULONG PMERR_INV_COORDINATE = 0x205B;
inline constexpr ULONG PMERR_INV_BOX_CONTROL = 0x2026;
inline constexpr ULONG PMERR_INV_LENGTH = 0x2091;
inline constexpr ULONG PMERR_PS_BUSY = 0x20F4;

// Returns and clears the calling thread's last error (0 when none).
ERRORID WinGetLastError(HAB hab);

namespace gui {

// Records `code` with error severity for the calling thread.
void SetLastError(ULONG code, ULONG severity = SEVERITY_ERROR);
void ClearLastError();

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_PM_ERROR_H_
