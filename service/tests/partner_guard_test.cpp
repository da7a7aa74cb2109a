// The partner guard's count of failing partners: how many may fail in a
// row before no new one is started, and what does not count.
#include <gtest/gtest.h>

#include "service/partner_guard.h"

namespace olm {
namespace {

TEST(PartnerGuardTest, RestartsAreSpentOnlyByPartnersFailingInARow) {
  for (Role role : {kRoleKeeper, kRoleReporter}) {
    PartnerGuard guard(role);
    for (int i = 0; i < kMostPartnerRestarts; ++i) EXPECT_TRUE(guard.MayRestart(true)) << role << " " << i;
    // One that ends without failing (killed idle, or after answering)
    // starts the count again.
    EXPECT_TRUE(guard.MayRestart(false)) << role;
    for (int i = 0; i < kMostPartnerRestarts; ++i) EXPECT_TRUE(guard.MayRestart(true)) << role << " " << i;
    EXPECT_FALSE(guard.MayRestart(true)) << role;
    EXPECT_EQ(guard.Restart(true), kPartnerRestartsSpent) << role;
  }
}

TEST(PartnerGuardTest, NothingFollowedHasNotEnded) {
  PartnerGuard guard(kRoleReporter);
  EXPECT_FALSE(guard.HasEnded());
  EXPECT_EQ(guard.Pid(), 0);
  EXPECT_FALSE(guard.TakeUp(0));
}

}  // namespace
}  // namespace olm
