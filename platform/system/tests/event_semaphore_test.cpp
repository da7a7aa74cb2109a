/*
 * Drives event semaphores first as plain objects of one process, then as partners of a message
 * queue. A semaphore named \SEM32 followed by a queue's name is paired with that queue, so an
 * element arriving there posts it. Posts come from the test's own thread, from helper threads and
 * from Peer child processes, and the waits must end by the post and not by their deadline. A post
 * stays in force until a reset, so the tests hold whether it lands before or during the wait.
 */
#include "platform/system/event_semaphore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/system/clock.h"
#include "platform/system/queue.h"
#include "platform/system/tests/ipc_fixture.h"
#include "platform/system/tests/peer/ipc_test_peer.h"
#include "tests/support/polling.h"

namespace sys::testing {
namespace {

class EventSemaphoreTest : public IpcTest {};

TEST_F(EventSemaphoreTest, PostAndResetAnswerAsThePlatformDid) {
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("", false, &s), kOk);
  // A timeout of 0 makes the wait a poll: it reports the state at once.
  EXPECT_EQ(WaitEventSemaphore(s, 0), kErrorSemTimeout);
  EXPECT_EQ(PostEventSemaphore(s), kOk);
  // The second post returns an error but still counts, which is why the query below finds 2.
  EXPECT_EQ(PostEventSemaphore(s), kErrorAlreadyPosted);
  uint32_t count = 0;
  EXPECT_EQ(QueryEventSemaphore(s, &count), kOk);
  EXPECT_EQ(count, 2u);
  // Waiting does not reset it.
  EXPECT_EQ(WaitEventSemaphore(s, 0), kOk);
  // Had the wait above consumed the post, this one would never return.
  EXPECT_EQ(WaitEventSemaphore(s, kWaitForever), kOk);
  // Reset hands back the posts counted since the last reset and clears them, so the first call
  // gives 2 and the second gives 0 with an error code.
  EXPECT_EQ(ResetEventSemaphore(s, &count), kOk);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ResetEventSemaphore(s, &count), kErrorAlreadyReset);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(CloseEventSemaphore(s), kOk);

  // Created already posted, so the poll succeeds although nobody called PostEventSemaphore.
  ASSERT_EQ(CreateEventSemaphore("", true, &s), kOk);
  EXPECT_EQ(WaitEventSemaphore(s, 0), kOk);
  EXPECT_EQ(CloseEventSemaphore(s), kOk);
}

TEST_F(EventSemaphoreTest, ClosedHandlesAreRefused) {
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("", false, &s), kOk);
  ASSERT_EQ(CloseEventSemaphore(s), kOk);
  uint32_t count = 0;
  // s keeps its old value after the close, so each call has to recognise a stale handle by itself.
  EXPECT_EQ(PostEventSemaphore(s), kErrorInvalidHandle);
  EXPECT_EQ(ResetEventSemaphore(s, &count), kErrorInvalidHandle);
  EXPECT_EQ(WaitEventSemaphore(s, 0), kErrorInvalidHandle);
  EXPECT_EQ(CloseEventSemaphore(s), kErrorInvalidHandle);
  EventSemaphoreHandle fresh = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("", false, &fresh), kOk);
  // A new semaphore must not take over the handle value just closed, or a stale copy of it would
  // act on a stranger's semaphore.
  EXPECT_NE(fresh, s);
  CloseEventSemaphore(fresh);
}

TEST_F(EventSemaphoreTest, TimedWaitGives640AfterItsWait) {
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("", false, &s), kOk);
  const int64_t start = MonotonicMilliseconds();
  EXPECT_EQ(WaitEventSemaphore(s, 200), kErrorSemTimeout);
  // The clock was read before the call, so the difference may exceed 200 but must not fall short
  // of it.
  EXPECT_GE(MonotonicMilliseconds() - start, 200);
  CloseEventSemaphore(s);
}

TEST_F(EventSemaphoreTest, PostFromAnotherThreadEndsAWaitWithoutLimit) {
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("", false, &s), kOk);
  std::thread poster([s] { EXPECT_EQ(PostEventSemaphore(s), kOk); });
  EXPECT_EQ(WaitEventSemaphore(s, kWaitForever), kOk);
  // Joined before the close, so that the poster cannot meet a closed handle.
  poster.join();
  CloseEventSemaphore(s);
}

TEST_F(EventSemaphoreTest, NamesBelongToOneHolderAtATime) {
  const std::string name = "\\SEM32\\QUEUES\\NAMED";
  EventSemaphoreHandle created = kNoSemaphore, again = kNoSemaphore, opened = kNoSemaphore;
  // Opening does not create: the name is unknown until the create below.
  EXPECT_EQ(OpenEventSemaphore(name, &opened), kErrorSemNotFound);
  ASSERT_EQ(CreateEventSemaphore(name, false, &created), kOk);
  EXPECT_EQ(CreateEventSemaphore(name, false, &again), kErrorDuplicateName);
  {
    // The expected code goes to the peer as its last argument: the duplicate-name error while this
    // process holds the name, and 0 further down once it is released.
    Peer peer({"try-semaphore", name, std::to_string(kErrorDuplicateName)});
    EXPECT_EQ(peer.Wait(), 0);
  }
  // An open handle in the creating process is the same semaphore.
  ASSERT_EQ(OpenEventSemaphore(name, &opened), kOk);
  EXPECT_EQ(PostEventSemaphore(opened), kOk);
  EXPECT_EQ(WaitEventSemaphore(created, 0), kOk);
  EXPECT_EQ(CloseEventSemaphore(opened), kOk);
  EXPECT_EQ(CloseEventSemaphore(created), kOk);
  // With both handles closed the name is gone, so this open fails and the peer below can take the
  // name.
  EXPECT_EQ(OpenEventSemaphore(name, &opened), kErrorSemNotFound);
  Peer peer({"try-semaphore", name, "0"});
  EXPECT_EQ(peer.Wait(), 0);
  EventSemaphoreHandle bad = kNoSemaphore;
  EXPECT_EQ(CreateEventSemaphore("\\SEM32\\A.B", false, &bad), kErrorInvalidName);
}

// The timed read of the design: reset the paired semaphore, read without
// waiting with the semaphore attached, and when the queue is empty wait on
// the semaphore; a write from another process posts it, although the
// writer never opened the semaphore.
TEST_F(EventSemaphoreTest, WritesFromAnotherProcessPostThePairedSemaphore) {
  // The pairing has to come about whichever of the two is created first. Each round has its own
  // queue name, so the second cannot meet remains of the first.
  for (bool semaphoreFirst : {true, false}) {
    SCOPED_TRACE(semaphoreFirst ? "semaphore created before the queue" : "queue created first");
    const std::string queueName = semaphoreFirst ? "\\QUEUES\\PAIRED1" : "\\QUEUES\\PAIRED2";
    EventSemaphoreHandle s = kNoSemaphore;
    QueueHandle q = kNoQueue;
    if (semaphoreFirst) {
      ASSERT_EQ(CreateEventSemaphore("\\SEM32" + queueName, false, &s), kOk);
    }
    ASSERT_EQ(CreateQueue(queueName, &q), kOk);
    if (!semaphoreFirst) {
      ASSERT_EQ(CreateEventSemaphore("\\SEM32" + queueName, false, &s), kOk);
    }

    // Pairing counts as no post: the semaphore is still in its reset state.
    EXPECT_EQ(ResetEventSemaphore(s), kErrorAlreadyReset);
    QueueElement e;
    EXPECT_EQ(ReadQueue(q, &e, 0, s), kErrorQueueEmpty);
    // The empty read must leave no post behind, so this wait runs its full time.
    EXPECT_EQ(WaitEventSemaphore(s, 100), kErrorSemTimeout);

    // The peer is given the queue's name only, so the post awaited next comes from its write.
    Peer peer({"report-id", queueName});
    EXPECT_EQ(WaitEventSemaphore(s, olm::testing::kWaitMilliseconds), kOk);
    // The wait reported the arrival but left the element in the queue for this read.
    ASSERT_EQ(ReadQueue(q, &e, kWaitForever), kOk);
    EXPECT_EQ(e.requestId, kReady);
    EXPECT_EQ(e.writerRealPid, peer.pid());
    peer.Kill();
    CloseQueue(q);
    CloseEventSemaphore(s);
  }
}

TEST_F(EventSemaphoreTest, AnotherProcessPostsAPairedSemaphoreThroughItsQueue) {
  const std::string queueName = "\\QUEUES\\REMOTE";
  QueueHandle q = Listen(queueName);
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("\\SEM32" + queueName, false, &s), kOk);
  Peer peer({"post-semaphore", "\\SEM32" + queueName});
  EXPECT_EQ(WaitEventSemaphore(s, olm::testing::kWaitMilliseconds), kOk);
  EXPECT_EQ(peer.Wait(), 0);
  // A post adds no element.
  uint32_t count = 7;
  // count starts at 7, so a query that left it untouched would not pass for an empty queue.
  ASSERT_EQ(QueryQueue(q, &count), kOk);
  EXPECT_EQ(count, 0u);
  CloseEventSemaphore(s);
  CloseQueue(q);
}

TEST_F(EventSemaphoreTest, ThreadPostEndsAWaitOnAPairedSemaphore) {
  const std::string queueName = "\\QUEUES\\THREADPOST";
  QueueHandle q = Listen(queueName);
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("\\SEM32" + queueName, false, &s), kOk);
  std::atomic<int> result{-1};
  std::thread waiter([&] { result = WaitEventSemaphore(s, olm::testing::kWaitMilliseconds); });
  // The post may come before the waiter blocks or while it does; both orders must give kOk.
  EXPECT_EQ(PostEventSemaphore(s), kOk);
  waiter.join();
  EXPECT_EQ(result.load(), kOk);  // the post ended it, not the deadline
  CloseEventSemaphore(s);
  CloseQueue(q);
}

// The waiter of a paired semaphore receives the queue's arrivals itself;
// posts from other threads reach it another way. Either must end each of
// many waits, whenever it comes, and neither may leave anything behind
// that ends a later wait without a post.
TEST_F(EventSemaphoreTest, ArrivalsAndThreadPostsEachEndAWaitAndLeaveNoStaleWake) {
  const std::string queueName = "\\QUEUES\\MANYWAITS";
  QueueHandle q = Listen(queueName);
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("\\SEM32" + queueName, false, &s), kOk);
  QueueHandle writer = kNoQueue;
  ASSERT_EQ(OpenQueue(queueName, &writer, nullptr), kOk);
  for (int i = 0; i < 300; ++i) {
    // Clears the post of the round before. The result is not checked because the first round has
    // nothing to clear.
    ResetEventSemaphore(s);
    const bool arrival = i % 2 == 0;
    std::thread other([&, i] {
      // 37 and 300 share no factor, so the 300 rounds use each delay from 0 to 299 microseconds
      // once: round 1 sleeps 37, round 9 sleeps 333 % 300 = 33. Even rounds, the arrivals, get the
      // even delays and posts the odd ones.
      std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 300));
      if (arrival) {
        EXPECT_EQ(WriteQueue(writer, static_cast<uint32_t>(i), 0, nullptr, 15), kOk);
      } else {
        EXPECT_EQ(PostEventSemaphore(s), kOk);
      }
    });
    ASSERT_EQ(WaitEventSemaphore(s, olm::testing::kWaitMilliseconds), kOk) << i;
    other.join();
    if (arrival) {
      QueueElement e;
      // Takes the round's element without waiting. Its id must be this round's, which shows that
      // no earlier element was left queued.
      ASSERT_EQ(ReadQueue(q, &e, 0, s), kOk) << i;
      EXPECT_EQ(e.requestId, static_cast<uint32_t>(i));
    }
  }
  // Round 299 ended with a thread post, which has to be cleared before the quiet wait below.
  ResetEventSemaphore(s);
  const int64_t start = MonotonicMilliseconds();
  // A wake left over from the 300 rounds would end this wait before its 100 ms are up.
  EXPECT_EQ(WaitEventSemaphore(s, 100), kErrorSemTimeout);
  EXPECT_GE(MonotonicMilliseconds() - start, 100);
  QueueElement e;
  EXPECT_EQ(ReadQueue(q, &e, 0, s), kErrorQueueEmpty);
  CloseQueue(writer);
  CloseEventSemaphore(s);
  CloseQueue(q);
}

TEST_F(EventSemaphoreTest, WaitOnAPairedSemaphoreOutlivesItsQueue) {
  const std::string queueName = "\\QUEUES\\GONE";
  QueueHandle q = Listen(queueName);
  EventSemaphoreHandle s = kNoSemaphore;
  ASSERT_EQ(CreateEventSemaphore("\\SEM32" + queueName, false, &s), kOk);
  ASSERT_EQ(CloseQueue(q), kOk);
  // Losing the queue must neither fail the wait nor end it early, and posts from this process
  // still work afterwards.
  EXPECT_EQ(WaitEventSemaphore(s, 50), kErrorSemTimeout);
  EXPECT_EQ(PostEventSemaphore(s), kOk);
  EXPECT_EQ(WaitEventSemaphore(s, 0), kOk);
  CloseEventSemaphore(s);
}

}  // namespace
}  // namespace sys::testing
