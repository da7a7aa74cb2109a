/*
 * Works out titles, chime repeats and later times for the reminder dialogs from plain values,
 * keeping no state but the caller's minute count. FindTimePreset turns a control id into a preset,
 * which StepPresetTime then applies to a time.
 */
#include "client/dialogs/reminder_rules.h"

#include "foundation/context_record.h"
#include "foundation/time_arithmetic.h"

namespace olm {
namespace {

constexpr int kMinute = 4;
constexpr int kHour = 5;
constexpr int kDay = 6;

constexpr TimePreset kPresets[] = {
    {12410, kMinute, 5},  {12411, kMinute, 10}, {12412, kMinute, 15}, {12413, kMinute, 20}, {12414, kMinute, 30},
    {12415, kHour, 1},    {12416, kMinute, 90}, {12417, kHour, 2},    {12421, kDay, 1},
};

}  // namespace

int32_t ReminderKindStringId(int16_t status) {
  switch (status) {
    case 4: return 5811;
    case 8: return 5813;
    case -2: return 5814;
    default: return 5812;
  }
}

bool CountReminderMinute(int* minutes, uint16_t repeatMinutes, uint16_t contextFlags) {
  ++*minutes;
  // With a repeat of 5, calls one to four answer false and the fifth true.
  if ((contextFlags & kContextNoChimeRepeat) || repeatMinutes == 0 || *minutes != repeatMinutes) return false;
  *minutes = 0;
  return true;
}

const TimePreset* FindTimePreset(uint32_t id) {
  for (const TimePreset& p : kPresets) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

uint32_t StepPresetTime(const TimePreset& preset, uint32_t shown, uint32_t now) {
  const uint32_t base = TruncateToUnit(kMinute, now);
  uint32_t t = shown;
  // At 10:07:40 a shown 10:07 starts from 10:07:00, so preset 12410 gives 10:12.
  if (!IsValidTime(t) || TruncateToUnit(kMinute, t) == base) t = base;
  for (int i = 0; i < preset.count; ++i) t = StepTimeForward(preset.unit, t, 0);
  return t;
}

}  // namespace olm
