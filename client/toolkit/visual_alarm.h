// The visual alarm: the whole screen flashed in an area's colours, for users
// who cannot hear the reminder's chime. The reporter flashes three times in
// area 1.
//
// Each flash is a borderless static window on the desktop, owned by the
// given window, covering the screen on top of every other window, shown for
// the given time and destroyed. The calling thread (which needs a message
// queue) is blocked while it flashes.
#ifndef CLIENT_TOOLKIT_VISUAL_ALARM_H_
#define CLIENT_TOOLKIT_VISUAL_ALARM_H_

#include "platform/gui/pm.h"

namespace olm {

// The flash window's identifier.
inline constexpr ULONG kVisualAlarmId = 0x7FFF;

// One flash of `milliseconds` in the area's colours (negative area: 1).
// 0, or -1 when the window cannot be made.
int ShowVisualAlarm(HWND owner, ULONG milliseconds, int area);
// `count` flashes of 250 ms, 250 ms apart.
int FlashVisualAlarm(HWND owner, int count, int area);

namespace testing {
// Called with the flash window while it is shown (tests look at it there).
using VisualAlarmObserver = void (*)(HWND flash);
void SetVisualAlarmObserver(VisualAlarmObserver observer);
}  // namespace testing

}  // namespace olm

#endif  // CLIENT_TOOLKIT_VISUAL_ALARM_H_
