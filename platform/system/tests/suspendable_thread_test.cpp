#include "platform/system/suspendable_thread.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "gtest/gtest.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/test_child.h"

namespace sys {
namespace {

using testing::PollUntil;

// A worker that counts its passes, holding `lock` for each pass and
// passing a wait point between passes.
struct Worker {
  std::atomic<bool> stop{false};
  std::atomic<long> passes{0};
  std::mutex lock;
  SuspendableThread thread;

  void Start() {
    ASSERT_EQ(thread.Start([this] {
      while (!stop) {
        {
          std::lock_guard<std::mutex> held(lock);
          passes++;
        }
        SuspensionPoint();
      }
    }),
              kOk);
  }
  ~Worker() {
    stop = true;
    thread.Join();
  }
};

TEST(SuspendableThreadTest, StopsAtAWaitPointOutsideItsLockAndGoesOnWhenResumed) {
  Worker w;
  w.Start();
  ASSERT_TRUE(PollUntil([&] { return w.passes > 0; }));
  w.thread.Suspend();
  ASSERT_TRUE(w.thread.WaitUntilStopped(10000));
  // Stopped, and not inside its lock: we can take it.
  ASSERT_TRUE(w.lock.try_lock());
  const long frozen = w.passes;
  w.lock.unlock();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // to show no progress, not to wait
  EXPECT_EQ(w.passes, frozen);
  EXPECT_TRUE(w.thread.IsStopped());

  w.thread.Resume();
  EXPECT_TRUE(PollUntil([&] { return w.passes > frozen + 10; }));
  EXPECT_FALSE(w.thread.IsStopped());
}

TEST(SuspendableThreadTest, SuspensionsNestAndResumeNeverGoesBelowZero) {
  Worker w;
  w.Start();
  w.thread.Resume();  // nothing to resume
  EXPECT_EQ(w.thread.SuspendCount(), 0);
  w.thread.Suspend();
  w.thread.Suspend();
  ASSERT_TRUE(w.thread.WaitUntilStopped(10000));
  w.thread.Resume();
  EXPECT_EQ(w.thread.SuspendCount(), 1);
  EXPECT_TRUE(w.thread.IsStopped());
  w.thread.Resume();
  const long at = w.passes;
  EXPECT_TRUE(PollUntil([&] { return w.passes > at; }));
}

TEST(SuspendableThreadTest, AThreadThatSuspendsItselfStopsAtOnce) {
  std::atomic<int> stage{0};
  SuspendableThread t;
  ASSERT_EQ(t.Start([&] {
    stage = 1;
    t.Suspend();  // as the reporter's thread does after posting a notice
    stage = 2;
  }),
            kOk);
  ASSERT_TRUE(t.WaitUntilStopped(10000));
  EXPECT_EQ(stage, 1);
  EXPECT_EQ(t.Start([] {}), kErrorSemBusy);
  t.Resume();
  t.Join();
  EXPECT_EQ(stage, 2);
  EXPECT_FALSE(t.Running());
}

TEST(SuspendableThreadTest, JoinEndsASuspendedThread) {
  Worker w;
  w.Start();
  w.thread.Suspend();
  ASSERT_TRUE(w.thread.WaitUntilStopped(10000));
  w.stop = true;
  w.thread.Join();  // resumes it; the body sees the stop flag
  EXPECT_FALSE(w.thread.Running());
}

TEST(SuspendableThreadTest, WaitPointOutsideASuspendableThreadReturns) {
  SuspensionPoint();  // the test's own thread: nothing happens
}

}  // namespace
}  // namespace sys
