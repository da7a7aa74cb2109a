// The rules of the reminder pop-ups and of the Defer and Snooze dialogs
// that need no window: the pop-up's title by the note's status, the
// repeated chime's minute count, and the preset buttons that make a time
// later ("5 min", "15 min", "1 hour", "1 day" and the others whose hints
// the string table holds).
#ifndef CLIENT_DIALOGS_REMINDER_RULES_H_
#define CLIENT_DIALOGS_REMINDER_RULES_H_

#include <cstdint>

namespace olm {

// The string id of the pop-up's title text: 5811 "Alarm" for status 4,
// 5813 "Deferred Reminder" for 8, 5814 "Conflict Alert" for -2, else 5812
// "Reminder".
int32_t ReminderKindStringId(int16_t status);

// One minute of an untouched pop-up: counts it and answers true when the
// note's tune is due again (every `repeatMinutes`, never when that is 0 or
// the context's flags hold kContextNoChimeRepeat); the count then starts
// again from 0.
bool CountReminderMinute(int* minutes, uint16_t repeatMinutes, uint16_t contextFlags);

// A preset button: the unit (a TimeUnit) and how many of it it adds.
struct TimePreset {
  uint32_t id;
  int unit;
  int count;
};
// The preset of a control id, or null.
const TimePreset* FindTimePreset(uint32_t id);

// The time a preset makes of the time shown (0 or any invalid time: none)
// at `now`: from the time shown, or from now's minute when nothing valid
// is shown or the time shown lies in now's minute, stepped forward by the
// preset's count of units.
uint32_t StepPresetTime(const TimePreset& preset, uint32_t shown, uint32_t now);

}  // namespace olm

#endif  // CLIENT_DIALOGS_REMINDER_RULES_H_
