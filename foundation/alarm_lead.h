// A reminder's lead time: how a note's alarm time and its `backoff` (the
// lead before its start) turn into each other. The client stores the lead
// of the alarm a person typed and shows the alarm a lead gives; the service
// posts every note, and every instance of a repeating note, at the alarm
// its lead gives. Both use these two functions, so they agree.
//
// The lead counts the fixed zone's wall clock, not elapsed seconds: the
// alarm lies where the clock reads `lead` seconds less than it reads at the
// start. From an alarm in standard time to a start in daylight time an hour
// less elapses than the lead says (an hour more the other way round). So
//  - an alarm posts at the moment typed, whichever side of a change of
//    daylight time the alarm and the start lie on, and
//  - each instance of a repeating note keeps the distance on the clock that
//    the person set: an alarm at 18:00 the evening before stays at 18:00
//    for the instances after the change.
// A clock reading that the zone skips (the spring gap) is taken as daylight
// time an hour later, one that it repeats (the autumn hour) as its daylight
// copy, as every typed time is (platform/system/fixed_zone.h). Hence
// AlarmForLead(s, LeadForAlarm(s, a)) == a for valid s and a, except for a
// in the standard-time copy of the repeated hour, which gives its daylight
// twin an hour earlier.
#ifndef FOUNDATION_ALARM_LEAD_H_
#define FOUNDATION_ALARM_LEAD_H_

#include <cstdint>

namespace olm {

// The lead of `alarm` before `start` on the clock: positive when the alarm
// lies before the start, negative after it. Both times valid.
int32_t LeadForAlarm(uint32_t start, uint32_t alarm);

// The alarm `lead` seconds on the clock before `start` (after it for a
// negative lead), kept inside the valid range. A start outside the valid
// range is returned as it is.
uint32_t AlarmForLead(uint32_t start, int32_t lead);

}  // namespace olm

#endif  // FOUNDATION_ALARM_LEAD_H_
