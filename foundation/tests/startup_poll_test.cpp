#include "foundation/startup_poll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/system/result_codes.h"

namespace olm {
namespace {

struct Recorder {
  std::vector<int64_t> sleeps;
  int opens = 0;
  int succeed_at = -1;  // open number (1-based) that finds the queue
  int fail_with = 0;
  std::function<int()> Open() {
    return [this] {
      ++opens;
      if (opens == succeed_at) return fail_with;
      return static_cast<int>(sys::kErrorQueueNameNotExist);
    };
  }
  // Naps that last as long as asked, except the ones listed in
  // `early_wakes` (by nap number, 1-based), which end after 10 ms, as a
  // nap does when the runtime directory changes.
  std::vector<int> early_wakes;
  std::function<int64_t(int64_t)> Sleep() {
    return [this](int64_t ms) {
      sleeps.push_back(ms);
      const int number = static_cast<int>(sleeps.size());
      for (int wake : early_wakes)
        if (wake == number) return std::min<int64_t>(ms, 10);
      return ms;
    };
  }
};

TEST(StartupPoll, DefaultWaitMakesTwentyThreeAttempts) {
  Recorder r;
  StartupPollResult p = PollForStartedQueue(30, false, r.Open(), r.Sleep());
  EXPECT_EQ(p.result, sys::kErrorQueueNameNotExist);
  EXPECT_EQ(p.attempts, 23);
  ASSERT_EQ(r.sleeps.size(), 23u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(r.sleeps[i], 1000) << i;
  for (int i = 15; i < 23; ++i) EXPECT_EQ(r.sleeps[i], 2000) << i;
  EXPECT_EQ(p.slept_ms, 31000);
}

TEST(StartupPoll, ExtendedPassPollsEveryFourSeconds) {
  Recorder r;
  StartupPollResult p = PollForStartedQueue(30, true, r.Open(), r.Sleep());
  EXPECT_EQ(p.attempts, 23 + 8);
  EXPECT_EQ(p.slept_ms, 31000 + 32000);
  for (size_t i = 23; i < r.sleeps.size(); ++i) EXPECT_EQ(r.sleeps[i], 4000);
}

TEST(StartupPoll, ShortWaitsFromTheEnvironment) {
  struct {
    int wait;
    bool extended;
    std::vector<int64_t> sleeps;
  } cases[] = {
      {1, false, {1000}},
      {2, false, {1000, 2000}},
      {3, false, {1000, 1000, 2000}},
      {1, true, {1000, 4000}},
      {2, true, {1000, 2000, 4000}},
      {9, true, {1000, 1000, 1000, 1000, 1000, 2000, 2000, 4000, 4000, 4000}},
  };
  for (const auto& c : cases) {
    Recorder r;
    StartupPollResult p = PollForStartedQueue(c.wait, c.extended, r.Open(), r.Sleep());
    EXPECT_EQ(r.sleeps, c.sleeps) << "wait " << c.wait << " extended " << c.extended;
    EXPECT_EQ(p.attempts, static_cast<int>(c.sleeps.size()));
  }
}

TEST(StartupPoll, TheSpanIsWhatAPollForAQueueThatNeverAppearsSleeps) {
  EXPECT_EQ(StartupPollSpanMs(30, false), 31000);
  EXPECT_EQ(StartupPollSpanMs(30, true), 31000 + 32000);
  EXPECT_EQ(StartupPollSpanMs(9, true), 5000 + 4000 + 12000);
}

TEST(StartupPoll, StopsAtTheFirstAnswerOtherThanMissing) {
  Recorder found;
  found.succeed_at = 4;
  StartupPollResult p = PollForStartedQueue(30, true, found.Open(), found.Sleep());
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.attempts, 4);
  EXPECT_EQ(found.sleeps.size(), 3u);

  Recorder broken;
  broken.succeed_at = 1;
  broken.fail_with = sys::kErrorAccessDenied;
  p = PollForStartedQueue(30, true, broken.Open(), broken.Sleep());
  EXPECT_EQ(p.result, sys::kErrorAccessDenied);
  EXPECT_EQ(p.attempts, 1);
  EXPECT_TRUE(broken.sleeps.empty());

  Recorder late;  // found during the extended pass
  late.succeed_at = 25;
  p = PollForStartedQueue(30, true, late.Open(), late.Sleep());
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(late.sleeps.back(), 4000);
}

TEST(StartupPoll, ANapThatEndsEarlyOpensAtOnceAndKeepsTheSchedule) {
  // The queue appears 10 ms into the third nap: it is opened then, not a
  // second later.
  Recorder r;
  r.succeed_at = 4;
  r.early_wakes = {3};
  StartupPollResult p = PollForStartedQueue(30, false, r.Open(), r.Sleep());
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.attempts, 4);
  EXPECT_EQ(r.sleeps, (std::vector<int64_t>{1000, 1000, 1000}));
  EXPECT_EQ(p.slept_ms, 2010);

  // Changes that are not yet the queue: the rest of each nap follows, and
  // the wait as a whole is as long as before.
  Recorder missing;
  missing.early_wakes = {1, 2, 3};
  p = PollForStartedQueue(2, false, missing.Open(), missing.Sleep());
  EXPECT_EQ(p.result, sys::kErrorQueueNameNotExist);
  EXPECT_EQ(missing.sleeps, (std::vector<int64_t>{1000, 990, 980, 970, 2000}));
  EXPECT_EQ(p.slept_ms, 3000);
  EXPECT_EQ(p.attempts, 5);
}

}  // namespace
}  // namespace olm
