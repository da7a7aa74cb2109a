/*
 * Now() calls the function in g_source, or reads the machine's clock when that is null.
 * SetFixedNow installs FixedSource there, which works from two more atomics and, when running,
 * advances by the monotonic clock.
 */
#include "platform/system/clock.h"

#include <time.h>

#include <atomic>

#include "platform/system/fixed_zone.h"

namespace sys {
namespace {

int64_t MachineWallClockInFixedZone() {
  const time_t raw = time(nullptr);
  struct tm local;
  localtime_r(&raw, &local);
  LocalTime lt;
  lt.second = local.tm_sec;
  lt.minute = local.tm_min;
  lt.hour = local.tm_hour;
  lt.day = local.tm_mday;
  lt.month = local.tm_mon;
  lt.year = local.tm_year;
  return FixedZoneMakeTime(&lt);
}

std::atomic<NowSource> g_source{nullptr};
std::atomic<int64_t> g_fixedNow{0};
std::atomic<int64_t> g_fixedSince{0};  // monotonic ms when fixed, or -1 if frozen

int64_t FixedSource() {
  const int64_t since = g_fixedSince.load();
  if (since < 0) return g_fixedNow.load();
  return g_fixedNow.load() + (MonotonicMilliseconds() - since) / 1000;
}

}  // namespace

int64_t Now() {
  const NowSource source = g_source.load();
  return source ? source() : MachineWallClockInFixedZone();
}

NowSource SetNowSource(NowSource source) { return g_source.exchange(source); }

void SetFixedNow(int64_t t, bool running) {
  // The source is stored last, so a thread that finds FixedSource newly installed also finds the
  // values it reads.
  g_fixedNow.store(t);
  g_fixedSince.store(running ? MonotonicMilliseconds() : -1);
  g_source.store(&FixedSource);
}

int64_t MonotonicMilliseconds() {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int64_t DeadlineAfter(int64_t ms) {
  if (ms <= 0) return MonotonicMilliseconds();  // already reached: no wait at all
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // At 5 s and 400 ns with ms = 10 this gives 5000 + 1 + 10 = 5011; the truncated reading would
  // give 5010.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + (ts.tv_nsec + 999999) / 1000000 + ms;
}

void SleepMilliseconds(int64_t ms) {
  if (ms <= 0) return;
  struct timespec ts;
  ts.tv_sec = ms / 1000;
  ts.tv_nsec = (ms % 1000) * 1000000;
  // An interrupted nanosleep writes the unslept rest back into ts, so the loop sleeps only that.
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace sys
