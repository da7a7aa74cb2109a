/*
 * Supplies the real output, beep and sleep behind ToolRuntime, the helpers that report a text
 * through it and to the log, and the banner's build time. The helpers take the runtime as a
 * parameter, so replacing its functions redirects the printing and beeping but not the logging.
 */
#include "tools/tool_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/fixed_zone.h"
#include "platform/system/tone.h"

namespace olm {

ToolRuntime DefaultToolRuntime() {
  ToolRuntime r;
  r.print = [](std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    // The texts often lack a line end, so without the flush they could stay buffered during a
    // following wait.
    std::fflush(stdout);
  };
  r.beep = [] { sys::ErrorBeep(); };
  r.sleep = [](int64_t ms) { sys::SleepMilliseconds(ms); };
  r.programPath = sys::ProgramPath();
  return r;
}

void PrintAndLog(const ToolRuntime& runtime, std::string_view text, int32_t value) {
  // Calling an empty std::function throws, so a runtime without print still gets its text logged.
  if (runtime.print) runtime.print(text);
  LogMessage(text, value);
}

void PrintBeepAndLog(const ToolRuntime& runtime, std::string_view text, int32_t value) {
  if (runtime.print) runtime.print(text);
  if (runtime.beep) runtime.beep();
  LogWithValue(text, value);
}

std::string BuildTimeText() {
  // __DATE__ is "Mmm dd yyyy" (day padded with a blank), __TIME__ "hh:mm:ss".
  static const char kMonths[] = "JanFebMarAprMayJunJulAugSepOctNovDec";
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  const char* date = __DATE__;
  const char* time = __TIME__;
  const char* month = std::strstr(kMonths, std::string(date, 3).c_str());
  // Each name takes three characters, so the offset gives the month: "Dec" is found at 33, and 33
  // / 3 + 1 is 12.
  const int monthNumber = month != nullptr ? static_cast<int>(month - kMonths) / 3 + 1 : 1;
  const int day = std::atoi(date + 4);
  const int year = std::atoi(date + 7);
  const sys::LocalTime local = sys::FixedZoneBreakDown(sys::FixedZoneTime(year, monthNumber, day, 12));
  char text[40];
  // The precisions cut "14:05:09" to "14:05" and the date to its month name.
  std::snprintf(text, sizeof text, "%.5s %s %.3s %d %d", time, kDays[local.weekday % 7], date, day, year);
  return text;
}

}  // namespace olm
