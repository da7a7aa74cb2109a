#include "platform/system/critical_section.h"

#include <atomic>
#include <thread>

#include "gtest/gtest.h"
#include "platform/system/tests/test_child.h"

namespace sys {
namespace {

TEST(CriticalSectionTest, NestsAndKeepsOtherThreadsOut) {
  std::atomic<bool> entered{false};
  std::atomic<bool> started{false};
  std::thread other;
  {
    CriticalSection outer;
    {
      CriticalSection inner;  // nesting on one thread does not deadlock
    }
    other = std::thread([&] {
      started = true;
      CriticalSection mine;
      entered = true;
    });
    ASSERT_TRUE(testing::PollUntil([&] { return started.load(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // to show it stays out, not to wait
    EXPECT_FALSE(entered);
  }
  other.join();
  EXPECT_TRUE(entered);
}

}  // namespace
}  // namespace sys
