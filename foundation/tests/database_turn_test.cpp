// The database's turn: one holder at a time; whoever finds it held waits
// until it is free, and is told once.
#include "foundation/database_turn.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/system/mutex_marker.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

class DatabaseTurnTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1); }

  static bool TurnIsFree() {
    sys::MarkerHandle probe = sys::kNoMarker;
    if (sys::CreateMutexMarker(kDatabaseTurnMarkerName, &probe) != 0) return false;
    sys::CloseMutexMarker(probe);
    return true;
  }
};

TEST_F(DatabaseTurnTest, AFreeTurnIsTakenAtOnceAndGivenBack) {
  {
    bool told = false;
    const DatabaseTurn turn([&] { told = true; });
    EXPECT_EQ(turn.markerError(), 0);
    EXPECT_EQ(turn.waitedMs(), 0);
    EXPECT_FALSE(told);
    EXPECT_FALSE(TurnIsFree());
  }
  EXPECT_TRUE(TurnIsFree());
}

TEST_F(DatabaseTurnTest, AHeldTurnIsWaitedForUntilItsHolderLetsGo) {
  std::optional<DatabaseTurn> first(std::in_place);
  std::atomic<int> told{0};
  std::atomic<bool> taken{false};
  std::optional<DatabaseTurn> second;
  std::thread waiter([&] {
    second.emplace([&] { ++told; });
    taken = true;
  });

  // The waiter is told, and does not go on while the first holds the turn.
  ASSERT_TRUE(testing::PollUntil([&] { return told.load() == 1; }));
  EXPECT_FALSE(taken.load());

  first.reset();
  waiter.join();
  EXPECT_EQ(told.load(), 1);
  EXPECT_GT(second->waitedMs(), 0);
  EXPECT_EQ(second->markerError(), 0);
  EXPECT_FALSE(TurnIsFree());
  second.reset();
  EXPECT_TRUE(TurnIsFree());
}

}  // namespace
}  // namespace olm
