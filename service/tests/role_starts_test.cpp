/*
 * Drives RoleStarts without a real process, queue or clock: its ports are lambdas over the
 * fixture's members. A test sets what the ports will answer, calls WhenRunning, Pump or Clear,
 * then reads started_ for the starts that were asked for and done_ for the callbacks in the order
 * they ran. What RoleStarts logs is read back through ServiceLogTest.
 */
#include "service/role_starts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/tests/service_test_support.h"

namespace olm {
namespace {

using testing::CountLogEntries;

// A program started by role whose queue appears when the test says, on a
// clock the test moves.
class RoleStartsTest : public testing::ServiceLogTest {
 protected:
  // The lambdas hold the fixture, not copies of its members, so a change to runningPid_ or now_
  // counts from the next call on. The object must not outlive the fixture.
  RoleStarts Make() {
    return RoleStarts(RoleStarts::Ports{
        .start =
            [this](Role role) {
              started_.push_back(role);
              return startResult_;
            },
        .running = [this](Role) { return runningPid_; },
        .nowMs = [this] { return now_; },
        .spanMs = [] { return int64_t{63000}; },
    });
  }

  // Copies the text, because the callback may run in a later Pump, when the caller's string has
  // gone. "job" served by pid 40 is recorded as "job@40".
  RoleStarts::Ready Note(const std::string& what) {
    return [this, what](uint16_t pid) { done_.push_back(what + "@" + std::to_string(pid)); };
  }
  RoleStarts::GiveUp NoteGivenUp(const std::string& what) {
    return [this, what] { done_.push_back(what + " given up"); };
  }

  std::vector<Role> started_;
  std::vector<std::string> done_;
  int startResult_ = 0;
  // 0 means that no queue is open yet; another value is handed to the waiting callbacks as the
  // pid.
  int runningPid_ = 0;
  int64_t now_ = 1000;
};

TEST_F(RoleStartsTest, ARunningProgramIsServedAtOnceAndNothingIsStarted) {
  RoleStarts starts = Make();
  runningPid_ = 40;
  starts.WhenRunning(kRolePrinter, Note("job"), NoteGivenUp("job"));
  EXPECT_EQ(done_, std::vector<std::string>{"job@40"});
  EXPECT_TRUE(started_.empty());
  EXPECT_FALSE(starts.HasWaiting());
}

TEST_F(RoleStartsTest, WhatComesWhileAProgramStartsWaitsInOrderAndStartsNoSecondOne) {
  RoleStarts starts = Make();
  starts.WhenRunning(kRolePrinter, Note("first"), NoteGivenUp("first"));
  starts.WhenRunning(kRolePrinter, Note("second"), NoteGivenUp("second"));
  EXPECT_EQ(started_, std::vector<Role>{kRolePrinter});
  EXPECT_TRUE(done_.empty());
  EXPECT_TRUE(starts.HasWaiting());
  // Its queue opens: looked for on the next look, or at once when told.
  runningPid_ = 41;
  // The clock still stands where the start was made, so this Pump does not look for the queue yet,
  // though it is open.
  starts.Pump();
  EXPECT_TRUE(done_.empty());
  now_ += kRoleStartLookMs;
  starts.WhenRunning(kRolePrinter, Note("third"), NoteGivenUp("third"));  // behind the others
  starts.Pump();
  EXPECT_EQ(done_, (std::vector<std::string>{"first@41", "second@41", "third@41"}));
  EXPECT_FALSE(starts.HasWaiting());
  // Nothing waits any more, so this one is served within the call, without a Pump.
  starts.WhenRunning(kRolePrinter, Note("fourth"), NoteGivenUp("fourth"));
  EXPECT_EQ(done_.back(), "fourth@41");
}

TEST_F(RoleStartsTest, AProgramThatNeverOpensItsQueueIsGivenUpOnceWhenThePollWouldHave) {
  RoleStarts starts = Make();
  starts.WhenRunning(kRolePrinter, Note("first"), NoteGivenUp("first"));
  starts.WhenRunning(kRolePrinter, Note("second"), NoteGivenUp("second"));
  // The start is made at 1000 and the span is 63000, so each look in this loop falls before 64000
  // and both requests must still wait.
  for (int64_t t = 0; t < 63000; t += kRoleStartLookMs) {
    now_ = 1000 + t;
    starts.Pump();
  }
  EXPECT_TRUE(done_.empty());
  now_ = 1000 + 63000;
  starts.Pump();
  EXPECT_EQ(done_, (std::vector<std::string>{"first given up", "second given up"}));
  // Two requests waited on one start, so the failure is logged once, not once for each of them.
  EXPECT_EQ(CountLogEntries(Log(), "Can't open connection -- queue open error: %d"), 1);
  EXPECT_EQ(CountLogEntries(Log(), "Connection not responding, Role: %d"), 1);
  // The next request starts it again.
  starts.WhenRunning(kRolePrinter, Note("third"), NoteGivenUp("third"));
  EXPECT_EQ(started_.size(), 2u);
}

TEST_F(RoleStartsTest, AProgramThatCannotBeStartedIsGivenUpAtOnceAndClearGivesUpTheRest) {
  RoleStarts starts = Make();
  startResult_ = 2;  // no such file
  starts.WhenRunning(kRolePrinter, Note("job"), NoteGivenUp("job"));
  EXPECT_EQ(done_, std::vector<std::string>{"job given up"});
  EXPECT_EQ(CountLogEntries(Log(), "Can't open connection -- spawn: %d"), 1);
  EXPECT_FALSE(starts.HasWaiting());

  startResult_ = 0;
  // This start succeeds but no queue appears, so the request is still waiting when Clear is
  // called.
  starts.WhenRunning(kRoleAgent, Note("info"), NoteGivenUp("info"));
  starts.Clear();
  EXPECT_EQ(done_.back(), "info given up");
  EXPECT_FALSE(starts.HasWaiting());
}

}  // namespace
}  // namespace olm
