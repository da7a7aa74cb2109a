// The database's turn: a build alone, keepers together but never beside a
// build; whoever finds a build under way waits until it ends, and is told
// once; a build that finds a keeper's files open is told so at once. The
// turn is the database directory's, whatever the runtime directory, and
// every path to that directory reaches the same turn.
#include "foundation/database_turn.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <thread>

#include "platform/system/lock_file.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using Kind = DatabaseTurn::Kind;

class DatabaseTurnTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZORVEL_RUNTIME", testing::ProcessRuntimeDirectory().c_str(), 1); }

  // Whether a build could take the turn of `directory` now (looked at
  // without waiting).
  static bool BuildCouldStart(const std::string& directory) {
    int fd = -1;
    if (sys::LockLastingFile(directory + "/" + kDatabaseTurnFileName, sys::LockKind::kExclusive, &fd, nullptr) != 0) {
      return false;
    }
    sys::UnlockLastingFile(fd);
    return true;
  }

  sys::testing::ScratchDirectory db_;
};

TEST_F(DatabaseTurnTest, AFreeTurnIsTakenAtOnceAndGivenBack) {
  for (Kind kind : {Kind::kBuild, Kind::kOpen}) {
    {
      bool told = false;
      const DatabaseTurn turn(db_.path(), kind, [&] { told = true; });
      EXPECT_EQ(turn.markerError(), 0);
      EXPECT_EQ(turn.waitedMs(), 0);
      EXPECT_FALSE(turn.keeperHoldsFiles());
      EXPECT_FALSE(told);
      EXPECT_TRUE(std::filesystem::exists(db_ / kDatabaseTurnFileName));
    }
    EXPECT_TRUE(BuildCouldStart(db_.path()));
  }
}

// A build under way is waited for, by a build as by a keeper's open.
TEST_F(DatabaseTurnTest, ABuildUnderWayIsWaitedForUntilItEnds) {
  for (Kind waiting : {Kind::kBuild, Kind::kOpen}) {
    std::optional<DatabaseTurn> first(std::in_place, db_.path(), Kind::kBuild);
    std::atomic<int> told{0};
    std::atomic<bool> taken{false};
    std::optional<DatabaseTurn> second;
    std::thread waiter([&] {
      second.emplace(db_.path(), waiting, [&] { ++told; });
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
    EXPECT_FALSE(second->keeperHoldsFiles());
    second.reset();
  }
}

// Keepers share the turn; a build that finds one does not wait (a keeper
// may keep its files open as long as the organizer runs) and holds nothing.
TEST_F(DatabaseTurnTest, KeepersShareTheTurnAndABuildIsToldOfThem) {
  std::optional<DatabaseTurn> keeper(std::in_place, db_.path(), Kind::kOpen);
  {
    bool told = false;
    const DatabaseTurn other(db_.path(), Kind::kOpen, [&] { told = true; });
    EXPECT_FALSE(told);
    EXPECT_EQ(other.waitedMs(), 0);
  }
  bool told = false;
  std::optional<DatabaseTurn> build(std::in_place, db_.path(), Kind::kBuild, [&] { told = true; });
  EXPECT_TRUE(build->keeperHoldsFiles());
  EXPECT_FALSE(told);
  EXPECT_EQ(build->waitedMs(), 0);
  // The refused build holds nothing: another keeper still opens at once.
  { const DatabaseTurn other(db_.path(), Kind::kOpen, [&] { told = true; }); }
  EXPECT_FALSE(told);
  build.reset();
  keeper.reset();
  EXPECT_TRUE(BuildCouldStart(db_.path()));
}

// The turn is the database's: another runtime directory (another session)
// meets it, a link to the directory reaches it, and another database's
// turn is another.
TEST_F(DatabaseTurnTest, TheTurnIsTheDatabasesNotTheSessions) {
  const DatabaseTurn build(db_.path(), Kind::kBuild);
  sys::testing::ScratchDirectory elsewhere;
  setenv("ZORVEL_RUNTIME", elsewhere.path().c_str(), 1);
  EXPECT_FALSE(BuildCouldStart(db_.path()));
  const std::string link = elsewhere / "db";
  ASSERT_EQ(symlink(db_.path().c_str(), link.c_str()), 0);
  EXPECT_FALSE(BuildCouldStart(link));
  sys::testing::ScratchDirectory otherDb;
  EXPECT_TRUE(BuildCouldStart(otherDb.path()));
}

// Where the lock cannot be had at all (a directory that is not there, or
// may not be written), the holder goes on unguarded and is told why.
TEST_F(DatabaseTurnTest, ATurnThatCannotBeHadLeavesItsHolderUnguarded) {
  for (Kind kind : {Kind::kBuild, Kind::kOpen}) {
    bool told = false;
    const DatabaseTurn turn(db_ / "missing", kind, [&] { told = true; });
    EXPECT_NE(turn.markerError(), 0);
    EXPECT_FALSE(turn.keeperHoldsFiles());
    EXPECT_FALSE(told);
  }
}

// A keeper asks, with its own turn let go, whether another keeper has the
// files open: only a keeper's shared hold answers yes, and the question
// holds nothing afterwards.
TEST_F(DatabaseTurnTest, AKeeperIsFoundByItsSharedHoldOnly) {
  EXPECT_FALSE(DatabaseOpenInAKeeper(db_.path()));
  EXPECT_TRUE(BuildCouldStart(db_.path()));
  {
    const DatabaseTurn keeper(db_.path(), Kind::kOpen);
    EXPECT_TRUE(DatabaseOpenInAKeeper(db_.path()));
    const DatabaseTurn other(db_.path(), Kind::kOpen);
  }
  {
    const DatabaseTurn build(db_.path(), Kind::kBuild);
    EXPECT_FALSE(DatabaseOpenInAKeeper(db_.path()));
  }
  EXPECT_FALSE(DatabaseOpenInAKeeper(db_ / "missing"));
  EXPECT_TRUE(BuildCouldStart(db_.path()));
}

}  // namespace
}  // namespace olm
