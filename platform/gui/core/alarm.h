// The alarm: the backend's beep, sounded unless the program turned the
// alarm off (SV_ALARM 0).
#ifndef PLATFORM_GUI_CORE_ALARM_H_
#define PLATFORM_GUI_CORE_ALARM_H_

#include "platform/gui/core/pm_types.h"

inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

// Sounds the alarm when the alarm is on (SV_ALARM).
BOOL WinAlarm(HWND hwndDesktop, ULONG rgfType);

#endif  // PLATFORM_GUI_CORE_ALARM_H_
