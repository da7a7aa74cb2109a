#include "service/monitor_pushes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/service_buffer.h"
#include "foundation/transport.h"
#include "service/tests/service_test_support.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::IdleProcess;

struct Written {
  RequestId id;
  bool withBuffer;
  int pid;
  std::string text;  // a message's text
};
std::vector<Written> g_written;

int KeepWritten(RequestId id, int, void* buffer, size_t, Role, int pid, uint8_t, const ElementOptions&) {
  char text[336] = {};
  if (id == kReporterMessage && buffer) CopyFromPayload(buffer, 144, text, sizeof text - 1);
  g_written.push_back({id, buffer != nullptr, pid, text});
  return 0;
}

// Pieces of a view's push for a viewer process that holds its share of the
// pool, on a clock the test moves.
class MonitorPushesTest : public testing::ServiceLogTest {
 protected:
  void SetUp() override {
    ServiceLogTest::SetUp();
    // Started here, in the test's runtime directory.
    viewer_ = std::make_unique<IdleProcess>();
    ASSERT_EQ(pool_.InitBufferList(kDefaultBufferCount), 0);
    g_written.clear();
    previous_ = SetElementWriter(KeepWritten);
    // The pieces it has been pushed take what pushes may hold.
    for (int i = 0; i < BufferPool::PushShareOf(pool_.Capacity()); ++i) held_.push_back(LendToViewer());
  }
  void TearDown() override {
    SetElementWriter(previous_);
    ServiceLogTest::TearDown();
  }

  int LendToViewer() {
    LentBuffer b;
    EXPECT_EQ(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, viewer_->id(), &b), 0);
    return b.number;
  }

  // An answer to a request of the viewer, in a buffer the keeper sent.
  PushPiece AnswerFor(RequestId id = kNoteReply) {
    LentBuffer b;
    EXPECT_EQ(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, static_cast<uint16_t>(GetOwnPid()), &b), 0);
    return PushPiece{.id = id,
                     .number = b.number,
                     .buffer = b.address,
                     .size = b.size,
                     .pid = viewer_->id(),
                     .role = kRoleClient,
                     .toResponseQueue = true};
  }

  // The i-th piece of a delivery of `pieces`, in a buffer the keeper sent.
  PushPiece Piece(int i, int pieces) {
    LentBuffer b;
    EXPECT_EQ(pool_.FindAndGiveBuffer(kBufferTypeNotes, 1, static_cast<uint16_t>(GetOwnPid()), &b), 0);
    return PushPiece{.id = i == 0 ? kMonitorNotes : kMonitorNotesMore,
                     .number = b.number,
                     .buffer = b.address,
                     .size = b.size,
                     .pid = viewer_->id(),
                     .role = kRoleClient,
                     .last = i == pieces - 1};
  }

  // A message about a change not stored, as the keeper words it.
  void Tell(const std::string& text) {
    uint8_t records[2 * kNoteRecordSize] = {};
    std::memcpy(records + 144, text.data(), text.size());
    pushes_.Tell(viewer_->id(), kRoleClient, records, sizeof records);
  }

  // The texts of the messages written to the viewer, in order.
  std::vector<std::string> MessagesWritten() const {
    std::vector<std::string> texts;
    for (const Written& w : g_written) {
      if (w.id == kReporterMessage && w.pid == viewer_->id()) texts.push_back(w.text);
    }
    return texts;
  }

  // The viewer gives back every buffer it holds.
  void ViewerGivesAllBack() {
    for (int i = 0; i < pool_.Capacity(); ++i) {
      if (pool_.Entry(i).holderPid == viewer_->id()) pool_.ReleaseBuffer(i);
    }
    pushes_.HeardFrom(viewer_->id(), false);
  }

  int WrittenWith(RequestId id) const {
    int n = 0;
    for (const Written& w : g_written) n += w.id == id && w.pid == viewer_->id() ? 1 : 0;
    return n;
  }

  std::unique_ptr<IdleProcess> viewer_;
  BufferPool pool_;
  int64_t now_ = 100000;
  bool stopped_ = false;  // whether the kernel holds the viewer stopped
  MonitorPushes pushes_{pool_, [this] { return now_; }, [this](uint16_t) { return stopped_; }};
  std::vector<int> held_;
  ElementWriter previous_ = nullptr;
};

TEST_F(MonitorPushesTest, PiecesWaitForAViewerThatReadsAndGoAsItGivesBuffersBack) {
  pushes_.HeardFrom(viewer_->id(), true);
  for (int i = 0; i < 3; ++i) pushes_.Push(Piece(i, 3));
  EXPECT_TRUE(g_written.empty());
  EXPECT_TRUE(pushes_.HasWaiting());
  EXPECT_EQ(pushes_.WaitedFor(), std::set<uint16_t>{viewer_->id()});
  // Each buffer it gives back lets one piece go, in order.
  for (int i = 0; i < 3; ++i) {
    now_ += kReadingMs / 2;
    pool_.ReleaseBuffer(held_[i]);
    pushes_.HeardFrom(viewer_->id(), false);
    ASSERT_EQ(g_written.size(), static_cast<size_t>(i + 1));
    EXPECT_EQ(g_written[i].id, i == 0 ? kMonitorNotes : kMonitorNotesMore);
    EXPECT_EQ(pool_.Entry(held_[i]).holderPid, 0);
  }
  EXPECT_FALSE(pushes_.HasWaiting());
  EXPECT_TRUE(pushes_.WaitedFor().empty());
  EXPECT_EQ(WrittenWith(kAskViewAgain), 0);
}

TEST_F(MonitorPushesTest, AViewerThatStopsReadingLosesWhatWaitsAndIsToldOnce) {
  pushes_.HeardFrom(viewer_->id(), true);
  const PushPiece first = Piece(0, 3), second = Piece(1, 3);
  pushes_.Push(first);
  pushes_.Push(second);
  now_ += kReadingMs;
  pushes_.Pump();
  EXPECT_FALSE(pushes_.HasWaiting());
  EXPECT_EQ(pool_.Entry(first.number).status, kBufferFree);
  EXPECT_EQ(pool_.Entry(second.number).status, kBufferFree);
  EXPECT_EQ(WrittenWith(kAskViewAgain), 1);
  // The rest of that delivery goes no further, even with room; nor does
  // a new delivery while the viewer reads nothing and holds its share.
  pool_.ReleaseBuffer(held_[0]);
  const PushPiece third = Piece(2, 3);
  pushes_.Push(third);
  EXPECT_EQ(pool_.Entry(third.number).status, kBufferFree);
  const int b = LendToViewer();
  pushes_.Push(Piece(0, 1));
  EXPECT_EQ(WrittenWith(kMonitorNotes) + WrittenWith(kMonitorNotesMore), 0);
  EXPECT_EQ(WrittenWith(kAskViewAgain), 1);
  EXPECT_EQ(pool_.CountHeldBy(viewer_->id()), BufferPool::PushShareOf(pool_.Capacity()));
  // Reading again and asking for its view, it gets the next delivery.
  pool_.ReleaseBuffer(b);
  pushes_.HeardFrom(viewer_->id(), true);
  pushes_.Push(Piece(0, 1));
  EXPECT_EQ(WrittenWith(kMonitorNotes), 1);
}

// A viewer the kernel holds stopped (a stop signal) reads nothing until it
// is continued: what waits for it is dropped at once, not after
// kReadingMs, so the keeper is held back for it no longer.
TEST_F(MonitorPushesTest, AViewerHeldStoppedLosesWhatWaitsAtOnce) {
  pushes_.HeardFrom(viewer_->id(), true);
  const PushPiece first = Piece(0, 2);
  pushes_.Push(first);
  ASSERT_EQ(pushes_.WaitedFor(), std::set<uint16_t>{viewer_->id()});
  stopped_ = true;
  pushes_.Pump();
  EXPECT_TRUE(pushes_.WaitedFor().empty());
  EXPECT_EQ(pool_.Entry(first.number).status, kBufferFree);
  EXPECT_EQ(WrittenWith(kAskViewAgain), 1);
  const PushPiece next = Piece(0, 1);
  pushes_.Push(next);
  EXPECT_EQ(pool_.Entry(next.number).status, kBufferFree);
  EXPECT_TRUE(pushes_.WaitedFor().empty());
  // Continued and asking for its view again, it is sent the next one.
  stopped_ = false;
  pool_.ReleaseBuffer(held_[0]);
  pushes_.HeardFrom(viewer_->id(), true);
  pushes_.Push(Piece(0, 1));
  EXPECT_EQ(WrittenWith(kMonitorNotes), 1);
}

TEST_F(MonitorPushesTest, WhatWaitsForAViewerThatLeftGoesBackToThePool) {
  pushes_.HeardFrom(viewer_->id(), true);
  const PushPiece piece = Piece(0, 1);
  pushes_.Push(piece);
  ASSERT_TRUE(pushes_.HasWaiting());
  pushes_.Forget(viewer_->id());
  EXPECT_FALSE(pushes_.HasWaiting());
  EXPECT_EQ(pool_.Entry(piece.number).status, kBufferFree);
  EXPECT_TRUE(g_written.empty());
}

// A window that waits for an answer while pieces of its view wait for it
// (it reads them on another thread, slowly): the answer goes into the part
// of its share that pushes leave free, at once.
TEST_F(MonitorPushesTest, AnAnswerGoesAtOnceWhilePiecesWaitForItsProcess) {
  pushes_.HeardFrom(viewer_->id(), true);
  pushes_.Push(Piece(0, 2));
  ASSERT_TRUE(pushes_.HasWaiting());
  const PushPiece answer = AnswerFor();
  pushes_.Answer(answer);
  EXPECT_EQ(WrittenWith(kNoteReply), 1);
  EXPECT_EQ(pool_.Entry(answer.number).holderPid, viewer_->id());
  EXPECT_EQ(WrittenWith(kMonitorNotes), 0);
}

// A process with more requests under way than the reserve holds: its
// answer waits (it was dropped, and its asker waited out its whole
// response wait), goes before any piece once a buffer comes back, and
// pieces go only below what pushes may hold.
TEST_F(MonitorPushesTest, AnAnswerToAProcessAtItsWholeShareWaitsAndGoesBeforeThePieces) {
  pushes_.HeardFrom(viewer_->id(), true);
  std::vector<int> own;
  while (pool_.HasShareLeft(viewer_->id())) own.push_back(LendToViewer());
  pushes_.Push(Piece(0, 1));
  const PushPiece first = AnswerFor(), second = AnswerFor(kItemReply);
  pushes_.Answer(first);
  pushes_.Answer(second);
  EXPECT_TRUE(g_written.empty());
  EXPECT_EQ(pool_.Entry(first.number).holderPid, GetOwnPid());
  // Each buffer given back lets one answer go, in order.
  pool_.ReleaseBuffer(own[0]);
  pushes_.HeardFrom(viewer_->id(), false);
  ASSERT_EQ(g_written.size(), 1u);
  EXPECT_EQ(g_written[0].id, kNoteReply);
  pool_.ReleaseBuffer(own[1]);
  pushes_.HeardFrom(viewer_->id(), false);
  ASSERT_EQ(g_written.size(), 2u);
  EXPECT_EQ(g_written[1].id, kItemReply);
  // The piece waits until the viewer holds less than pushes may (it has
  // read its answers and gave them back).
  pool_.ReleaseBuffer(first.number);
  pool_.ReleaseBuffer(second.number);
  for (size_t i = 2; i < own.size(); ++i) {
    pool_.ReleaseBuffer(own[i]);
    pushes_.HeardFrom(viewer_->id(), false);
  }
  EXPECT_EQ(WrittenWith(kMonitorNotes), 0);
  pool_.ReleaseBuffer(held_[0]);
  pushes_.HeardFrom(viewer_->id(), false);
  EXPECT_EQ(WrittenWith(kMonitorNotes), 1);
  EXPECT_FALSE(pushes_.HasWaiting());
}

// An answer waits no longer than its asker can be waiting for it, and
// none is kept for a process that left.
TEST_F(MonitorPushesTest, AnAnswerIsGivenUpAfterItsWaitOrWhenItsProcessLeaves) {
  while (pool_.HasShareLeft(viewer_->id())) LendToViewer();
  const PushPiece late = AnswerFor();
  pushes_.Answer(late);
  ASSERT_TRUE(pushes_.HasWaiting());
  now_ += kAnswerWaitMs - 1;
  pushes_.Pump();
  EXPECT_TRUE(pushes_.HasWaiting());
  now_ += 1;
  pushes_.Pump();
  EXPECT_FALSE(pushes_.HasWaiting());
  EXPECT_EQ(pool_.Entry(late.number).status, kBufferFree);
  EXPECT_TRUE(HasLogEntry(Log(), "Can't assign buffer to returnee: %d ", kErrorShareUsed));
  const PushPiece left = AnswerFor();
  pushes_.Answer(left);
  pushes_.Forget(viewer_->id());
  EXPECT_FALSE(pushes_.HasWaiting());
  EXPECT_EQ(pool_.Entry(left.number).status, kBufferFree);
  EXPECT_TRUE(g_written.empty());
}

// A window told of its changes not stored while the pushes' part of its
// share is used: the messages are kept, however long it reads nothing,
// and hold neither a buffer nor the keeper; they go in order as it gives
// buffers back. Before, such a message went to the reporter, which had
// said the same cause already and dropped it without a word.
TEST_F(MonitorPushesTest, MessagesWaitForRoomWithoutAnEndAndGoInOrder) {
  const int freeBefore = pool_.Capacity() - static_cast<int>(held_.size());
  for (int i = 0; i < 3; ++i) Tell("A change could not be stored: " + std::to_string(i));
  EXPECT_TRUE(MessagesWritten().empty());
  EXPECT_EQ(pushes_.MessagesKept(viewer_->id()), 3u);
  // Messages kept hold the keeper's pushes to nobody.
  EXPECT_TRUE(pushes_.WaitedFor().empty());
  int free = 0;
  for (int i = 0; i < pool_.Capacity(); ++i) free += pool_.Entry(i).status == kBufferFree ? 1 : 0;
  EXPECT_EQ(free, freeBefore);
  // Stopped, reading nothing for long: still kept.
  stopped_ = true;
  now_ += 100 * kReadingMs;
  pushes_.Pump();
  EXPECT_EQ(pushes_.MessagesKept(viewer_->id()), 3u);
  stopped_ = false;
  // One buffer back: one message, the first.
  pool_.ReleaseBuffer(held_[0]);
  pushes_.HeardFrom(viewer_->id(), false);
  ASSERT_EQ(MessagesWritten(), std::vector<std::string>{"A change could not be stored: 0"});
  ViewerGivesAllBack();
  EXPECT_EQ(MessagesWritten(), (std::vector<std::string>{"A change could not be stored: 0",
                                                         "A change could not be stored: 1",
                                                         "A change could not be stored: 2"}));
  EXPECT_EQ(pushes_.MessagesKept(viewer_->id()), 0u);
  // With room and nothing kept, the next one goes at once.
  Tell("A change could not be stored: 3");
  EXPECT_EQ(MessagesWritten().size(), 4u);
}

// A window that never reads costs a bounded few: beyond kMessagesKept the
// messages are one line that counts them and says the latest cause; one
// for a window that has gone is dropped with what else waits for it.
TEST_F(MonitorPushesTest, MessagesBeyondTheBoundAreOneLineAndGoWithTheirProcess) {
  const int beyond = 10;
  for (size_t i = 0; i < kMessagesKept + beyond; ++i) {
    Tell("A change could not be stored: cause " + std::to_string(i) + " (database directory /d)");
  }
  EXPECT_EQ(pushes_.MessagesKept(viewer_->id()), kMessagesKept + 1);
  for (int round = 0; round < 100 && pushes_.MessagesKept(viewer_->id()) != 0; ++round) ViewerGivesAllBack();
  const std::vector<std::string> told = MessagesWritten();
  ASSERT_EQ(told.size(), kMessagesKept + 1);
  for (size_t i = 0; i < kMessagesKept; ++i) {
    EXPECT_EQ(told[i], "A change could not be stored: cause " + std::to_string(i) + " (database directory /d)");
  }
  EXPECT_EQ(told.back(), "10 more changes could not be stored: cause " + std::to_string(kMessagesKept + beyond - 1) +
                             " (database directory /d)");

  g_written.clear();
  for (int i = 0; i < BufferPool::PushShareOf(pool_.Capacity()); ++i) LendToViewer();
  Tell("A change could not be stored: gone");
  EXPECT_EQ(pushes_.MessagesKept(viewer_->id()), 1u);
  pushes_.Forget(viewer_->id());
  EXPECT_EQ(pushes_.MessagesKept(viewer_->id()), 0u);
  ViewerGivesAllBack();
  EXPECT_TRUE(MessagesWritten().empty());
}

}  // namespace
}  // namespace olm
