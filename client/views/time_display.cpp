/*
 * Turns the clock into a long and a short text on a background thread, keeps both in shared
 * buffers and posts their addresses to a window. Each pass copies the settings under the mutex,
 * formats without it, writes the buffers in the process's critical section, posts, then waits as
 * long as TimeDisplayWait says or until it is woken or stopped. The setters store values without
 * waking the thread, so a change shows at the next pass unless WakeTimeDisplay follows. A newly
 * started thread shows nothing until its first wake.
 */
#include "client/views/time_display.h"

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "client/core/date_time_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/main_window.h"
#include "client/views/client_views.h"
#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"

namespace olm {
namespace {

// Everything the thread and its callers share, under `mu` except the
// texts, which the window thread reads inside the process's critical
// section as the time line and clock do.
struct TimeDisplay {
  std::mutex mu;
  std::condition_variable cv;
  // A latch, not a counter: several wakes before the thread looks merge into one pass, and a wake
  // sent while it is formatting is kept for the next wait.
  bool posted = false;   // the wake event
  bool stop = false;
  bool paused = false;   // cooperative suspension
  bool running = false;
  std::thread thread;
  int unit = kUnitMinute;
  uint32_t format = 0;
  uint32_t snoozeUntil = 0;
  HWND window = 0;
};

// StopTimeDisplayThread has to run before static objects are destroyed, because destroying a
// std::thread that is still joinable ends the process.
TimeDisplay& Display() {
  static TimeDisplay d;
  return d;
}

// The shared buffers whose addresses go out with UM_TIMETEXT.
char g_longText[kTimeDisplayTextSize];
char g_shortText[kTimeDisplayTextSize];

void CopyBounded(char (&out)[kTimeDisplayTextSize], const std::string& text) {
  // Cuts at 99 characters to leave room for the zero byte.
  const size_t n = std::min(text.size(), kTimeDisplayTextSize - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Waits for the wake event (or until `ms` have passed; negative: forever),
// then resets it. False when the thread is to stop.
bool WaitForWake(TimeDisplay& d, int64_t ms) {
  std::unique_lock<std::mutex> lock(d.mu);
  auto woken = [&] { return d.posted || d.stop; };
  if (ms < 0) {
    d.cv.wait(lock, woken);
  } else {
    d.cv.wait_for(lock, std::chrono::milliseconds(ms), woken);
  }
  d.posted = false;
  // A paused display waits for its resume (or stop) before the next pass.
  d.cv.wait(lock, [&] { return !d.paused || d.stop; });
  return !d.stop;
}

void TimeDisplayThread() {
  TimeDisplay& d = Display();
  LogMessage("Time display startup!\n", 0);
  {
    sys::CriticalSection section;
    g_longText[0] = g_shortText[0] = '\0';
  }
  bool go = WaitForWake(d, -1);
  while (go) {
    const uint32_t now = static_cast<uint32_t>(sys::Now());
    int unit;
    uint32_t format, snooze;
    HWND window;
    {
      std::lock_guard<std::mutex> lock(d.mu);
      unit = d.unit;
      format = d.format;
      snooze = d.snoozeUntil;
      window = d.window;
    }
    const TimeDisplayTexts texts = MakeTimeDisplayTexts(unit, now, static_cast<uint16_t>(format), snooze);
    {
      // The posted message carries only addresses, so a receiver that handles it late reads the
      // newest texts. Writing inside the section keeps a reader from seeing a half-copied one.
      sys::CriticalSection section;
      CopyBounded(g_longText, texts.longText);
      CopyBounded(g_shortText, texts.shortText);
    }
    if (!window) window = GetClientWindow();
    if (window) WinPostMsg(window, UM_TIMETEXT, MPFROMP(g_longText), MPFROMP(g_shortText));
    // Multiplied in 64 bits: a wait of 31 days is 2,678,400,000 ms, more than a signed 32-bit
    // value holds.
    go = WaitForWake(d, static_cast<int64_t>(TimeDisplayWait(unit, now, snooze)) * 1000);
  }
  LogMessage("Time display shutdown!\n", 0);
}

}  // namespace

TimeDisplayTexts MakeTimeDisplayTexts(int unit, uint32_t now, uint16_t format, uint32_t snoozeUntil) {
  char text[kTimeTextSize];
  TimeDisplayTexts t;
  FormatTimeText(unit, now, format, text);
  t.longText = text;
  FormatTimeText(unit, now, static_cast<uint16_t>(format & ~0x60u), text);
  t.shortText = text;
  // Strictly later: a snooze ending at `now` is over, and 0 means none.
  if (snoozeUntil > now) {
    t.longText += " -- Reminders Snoozing";
    t.shortText += " -- Snoozing";
  }
  return t;
}

// With minutes and no snooze, `now` = 125 truncates to 120, the next boundary is 180 and the wait
// is 55 seconds.
uint32_t TimeDisplayWait(int unit, uint32_t now, uint32_t snoozeUntil) {
  const uint32_t step = GetUnitSeconds(unit, now);
  if (snoozeUntil > now && snoozeUntil < now + step) return snoozeUntil - now;
  const uint32_t next = TruncateToUnit(unit, now) + step;
  // At least one second, so that a clock standing on a boundary (or a unit
  // the arithmetic does not step) never spins.
  return next > now ? next - now : 1;
}

void SetTimeDisplayWindow(HWND client) {
  std::lock_guard<std::mutex> lock(Display().mu);
  Display().window = client;
}

TimeDisplayTexts LastTimeDisplayTexts() {
  sys::CriticalSection section;
  return TimeDisplayTexts{g_longText, g_shortText};
}

int GetTimeDisplayUnit() {
  std::lock_guard<std::mutex> lock(Display().mu);
  return Display().unit;
}

void SetTimeDisplayFormat(uint8_t unit, uint16_t format) {
  std::lock_guard<std::mutex> lock(Display().mu);
  // kUnitMinuteA leaves the unit in force and changes only the format.
  if (unit != kUnitMinuteA) Display().unit = unit;
  Display().format = format;
}

void SetTimeDisplaySnooze(uint32_t holdUntil, uint8_t, uint16_t) {
  std::lock_guard<std::mutex> lock(Display().mu);
  Display().snoozeUntil = holdUntil;
}

int StartTimeDisplayThread() {
  TimeDisplay& d = Display();
  std::lock_guard<std::mutex> lock(d.mu);
  if (d.running) return 0;
  // A previous stop leaves `stop` and `posted` set, so a restart must clear them. The new thread
  // blocks on the mutex until this function returns.
  d.posted = false;
  d.stop = false;
  d.paused = false;
  try {
    d.thread = std::thread(TimeDisplayThread);
  } catch (const std::system_error&) {
    LogWithValue("Time Display Thread creation error: %d\n", -1);
    return -1;
  }
  d.running = true;
  return 0;
}

void StopTimeDisplayThread() {
  TimeDisplay& d = Display();
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(d.mu);
    if (!d.running) return;
    LogMessage("Destroying time display thread\n", 0);
    d.stop = true;
    d.paused = false;
    d.posted = true;
    // The handle is moved out and joined after the mutex is released. The thread needs that mutex
    // to see `stop`, so joining while holding it would deadlock.
    thread = std::move(d.thread);
    d.running = false;
  }
  d.cv.notify_all();
  if (thread.joinable()) thread.join();
  LogMessage("Time display destroyed\n", 0);
}

void WakeTimeDisplay() {
  TimeDisplay& d = Display();
  {
    std::lock_guard<std::mutex> lock(d.mu);
    // Set under the mutex so that the thread cannot miss it between testing the flag and going to
    // sleep.
    d.posted = true;
  }
  d.cv.notify_all();
}

void SuspendTimeDisplay() {
  std::lock_guard<std::mutex> lock(Display().mu);
  // A pass already under way still finishes and posts; the thread pauses when its current wait
  // ends.
  if (Display().running) Display().paused = true;
}

void ResumeTimeDisplay() {
  TimeDisplay& d = Display();
  {
    std::lock_guard<std::mutex> lock(d.mu);
    if (!d.running) return;
    d.paused = false;
    d.posted = true;
  }
  d.cv.notify_all();
}

}  // namespace olm
