#include "service/monitor_pushes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "foundation/process_info.h"
#include "foundation/transport.h"
#include "service/tests/service_test_support.h"

namespace olm {
namespace {

using testing::IdleProcess;

struct Written {
  RequestId id;
  bool withBuffer;
  int pid;
};
std::vector<Written> g_written;

int KeepWritten(RequestId id, int, void* buffer, size_t, Role, int pid, uint8_t, const ElementOptions&) {
  g_written.push_back({id, buffer != nullptr, pid});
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
    for (int i = 0; i < BufferPool::ShareOf(pool_.Capacity()); ++i) {
      LentBuffer b;
      ASSERT_EQ(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, viewer_->id(), &b), 0);
      held_.push_back(b.number);
    }
  }
  void TearDown() override {
    SetElementWriter(previous_);
    ServiceLogTest::TearDown();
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

  int WrittenWith(RequestId id) const {
    int n = 0;
    for (const Written& w : g_written) n += w.id == id && w.pid == viewer_->id() ? 1 : 0;
    return n;
  }

  std::unique_ptr<IdleProcess> viewer_;
  BufferPool pool_;
  int64_t now_ = 100000;
  MonitorPushes pushes_{pool_, [this] { return now_; }};
  std::vector<int> held_;
  ElementWriter previous_ = nullptr;
};

TEST_F(MonitorPushesTest, PiecesWaitForAViewerThatReadsAndGoAsItGivesBuffersBack) {
  pushes_.HeardFrom(viewer_->id(), true);
  for (int i = 0; i < 3; ++i) pushes_.Push(Piece(i, 3));
  EXPECT_TRUE(g_written.empty());
  EXPECT_TRUE(pushes_.HasWaiting());
  EXPECT_FALSE(pushes_.KeeperMayBorrow());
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
  EXPECT_TRUE(pushes_.KeeperMayBorrow());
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
  LentBuffer b;
  ASSERT_EQ(pool_.FindAndGiveBuffer(kBufferTypeRecord, 1, viewer_->id(), &b), 0);
  pushes_.Push(Piece(0, 1));
  EXPECT_EQ(WrittenWith(kMonitorNotes) + WrittenWith(kMonitorNotesMore), 0);
  EXPECT_EQ(WrittenWith(kAskViewAgain), 1);
  EXPECT_EQ(pool_.CountHeldBy(viewer_->id()), BufferPool::ShareOf(pool_.Capacity()));
  // Reading again and asking for its view, it gets the next delivery.
  pool_.ReleaseBuffer(b.number);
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

}  // namespace
}  // namespace olm
