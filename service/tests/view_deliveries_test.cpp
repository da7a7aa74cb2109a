#include "service/view_deliveries.h"

#include <gtest/gtest.h>

namespace olm {
namespace {

constexpr uint16_t kPid = 300;
constexpr uint16_t kView = 0;

TEST(ViewDeliveriesTest, ADeliveryThatLostAPieceGoesNoFurtherAndTheProcessIsToldOnce) {
  ViewDeliveries views;
  EXPECT_TRUE(views.MayPass(kPid, kView, true));
  views.Passed(kPid, kView, false);
  EXPECT_TRUE(views.MayPass(kPid, kView, false));
  EXPECT_TRUE(views.Lost(kPid, kView));
  // Its last piece would publish a view without the lost notes.
  EXPECT_FALSE(views.MayPass(kPid, kView, false));
  // Deliveries that lose their first piece as well: told only once.
  EXPECT_TRUE(views.MayPass(kPid, kView, true));
  EXPECT_FALSE(views.Lost(kPid, kView));
  EXPECT_FALSE(views.MayPass(kPid, kView, false));
  EXPECT_EQ(views.Behind(), 1u);
  // Other views and processes go on as before.
  EXPECT_TRUE(views.MayPass(kPid + 1, kView, false));
  EXPECT_TRUE(views.MayPass(kPid, kView + 1, false));
}

TEST(ViewDeliveriesTest, AWholeDeliveryOrARegistrationMakesTheViewCurrent) {
  ViewDeliveries views;
  ASSERT_TRUE(views.Lost(kPid, kView));
  // A whole delivery reached it: a later loss is told again.
  EXPECT_TRUE(views.MayPass(kPid, kView, true));
  views.Passed(kPid, kView, false);
  views.Passed(kPid, kView, true);
  EXPECT_EQ(views.Behind(), 0u);
  EXPECT_TRUE(views.Lost(kPid, kView));
  // The process registered its view again: the rest of the broken
  // delivery still goes no further, the next one does, and a later loss is
  // told again.
  views.Asked(kPid);
  EXPECT_FALSE(views.MayPass(kPid, kView, false));
  EXPECT_TRUE(views.MayPass(kPid, kView, true));
  EXPECT_TRUE(views.Lost(kPid, kView));
  // Once it left, nothing is kept for it.
  views.Forget(kPid);
  EXPECT_EQ(views.Behind(), 0u);
  EXPECT_TRUE(views.MayPass(kPid, kView, false));
}

TEST(ViewDeliveriesTest, ANoticeThatCouldNotBeWrittenIsAskedForAgain) {
  ViewDeliveries views;
  ASSERT_TRUE(views.Lost(kPid, kView));
  views.Untold(kPid, kView);
  EXPECT_TRUE(views.Lost(kPid, kView));
  EXPECT_FALSE(views.Lost(kPid, kView));
}

}  // namespace
}  // namespace olm
