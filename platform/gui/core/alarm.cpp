#include "platform/gui/core/alarm.h"

#include "platform/gui/core/backend.h"
#include "platform/gui/core/sys_values.h"

BOOL WinAlarm(HWND, ULONG rgfType) {
  LONG on = 1;  // the alarm is on unless the program turned it off
  gui::QuerySysValueOverride(SV_ALARM, &on);
  if (on == 0) return TRUE;
  gui::GetBackend().Beep(rgfType);
  return TRUE;
}
