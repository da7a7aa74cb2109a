// The time display: one background thread per client process that formats
// the current time in the display unit and format of the context settings,
// adds a snooze notice while reminders are held, posts both texts to the
// client window as UM_TIMETEXT, and sleeps exactly until the shown text can
// change (the next boundary of the unit, or the end of the snooze), unless
// woken earlier. The client window hands the texts on to the time line and
// the desktop clock (or, in the reporter, to the reminder dialog).
//
// The thread pauses cooperatively: SuspendTimeDisplay only sets a flag that
// the thread reads between passes, so it is never stopped while it holds a
// lock. The start, stop, wake, suspend and resume operations are declared
// in client_views.h.
#ifndef CLIENT_VIEWS_TIME_DISPLAY_H_
#define CLIENT_VIEWS_TIME_DISPLAY_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr size_t kTimeDisplayTextSize = 100;

struct TimeDisplayTexts {
  std::string longText;   // the display format, " -- Reminders Snoozing" while snoozing
  std::string shortText;  // format bits 0x20 and 0x40 cleared, " -- Snoozing" while snoozing
};

// The texts of one pass at `now`.
TimeDisplayTexts MakeTimeDisplayTexts(int unit, uint32_t now, uint16_t format, uint32_t snoozeUntil);

// Seconds to wait after a pass at `now`: up to the start of the next unit,
// or to the end of the snooze when that comes first.
uint32_t TimeDisplayWait(int unit, uint32_t now, uint32_t snoozeUntil);

// The unit in which the time is shown (the time line drags the time
// truncated to it).
int GetTimeDisplayUnit();

// The texts of the last pass (tests; empty before the first).
TimeDisplayTexts LastTimeDisplayTexts();

}  // namespace olm

#endif  // CLIENT_VIEWS_TIME_DISPLAY_H_
