// A test with a runtime directory of its own: queues, semaphores, markers
// and process ids of one test never meet those of another, so tests run in
// parallel. Peers started by the test inherit the directory.
#ifndef PLATFORM_SYSTEM_TESTS_IPC_FIXTURE_H_
#define PLATFORM_SYSTEM_TESTS_IPC_FIXTURE_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/polling.h"

namespace sys::testing {

class IpcTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZORVEL_RUNTIME", scratch_.path().c_str(), 1); }
  void TearDown() override { unsetenv("ZORVEL_RUNTIME"); }

  const std::string& RuntimePath() const { return scratch_.path(); }

  // Creates a queue for the test to hear its peers on.
  QueueHandle Listen(const std::string& name) {
    QueueHandle queue = kNoQueue;
    EXPECT_EQ(CreateQueue(name, &queue), kOk) << name;
    return queue;
  }

  // The next element on `queue` (a failed read fails the test).
  QueueElement Next(QueueHandle queue) {
    QueueElement e;
    EXPECT_EQ(ReadQueue(queue, &e, olm::testing::kWaitMilliseconds), kOk);
    return e;
  }

 private:
  ScratchDirectory scratch_;
};

}  // namespace sys::testing

#endif  // PLATFORM_SYSTEM_TESTS_IPC_FIXTURE_H_
