/*
 * Checks the record that tells a starter which process ended and with what exit code, first as
 * plain bytes and then on its way from a finished child through a named queue. The queue must
 * exist before the child starts, because the notice is sent to it by name. The element read back
 * carries a shared buffer, which the test decodes and then has to free.
 */
#include "platform/system/session_end_notice.h"

#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "gtest/gtest.h"
#include "platform/system/file.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"
#include "platform/system/tests/scratch_directory.h"
#include "platform/system/tests/test_child.h"
#include "tests/support/polling.h"

namespace sys {
namespace {

TEST(SessionEndNoticeTest, EncodingIsLittleEndianAndChecked) {
  uint8_t bytes[kSessionEndNoticeSize];
  EncodeSessionEndNotice({0x01020304, -99}, bytes);
  // In two's complement -99 is 0xFFFFFF9D, so its lowest byte, 0x9D, comes first. The four
  // different bytes of the pid would expose any other order.
  const uint8_t expected[kSessionEndNoticeSize] = {0x04, 0x03, 0x02, 0x01, 0x9D, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::string(bytes, bytes + 8), std::string(expected, expected + 8));
  SessionEndNotice notice;
  ASSERT_TRUE(DecodeSessionEndNotice(bytes, sizeof bytes, &notice));
  EXPECT_EQ(notice.pid, 0x01020304);
  EXPECT_EQ(notice.exitCode, -99);
  EXPECT_FALSE(DecodeSessionEndNotice(bytes, kSessionEndNoticeSize - 1, &notice));
  EXPECT_FALSE(DecodeSessionEndNotice(nullptr, 8, &notice));
}

// The end of a session reaches the starter's termination queue.
TEST(SessionEndNoticeTest, SessionEndArrivesOnTheTerminationQueue) {
  testing::ScratchDirectory runtime;
  // mkdtemp creates the directory with mode 0700, which the runtime directory check demands.
  setenv("ZORVEL_RUNTIME", runtime.path().c_str(), 1);
  // The remainder keeps the suffix to three digits at most: pid 12345 gives TERMQ345.
  const std::string name = "\\QUEUES\\TERMQ" + std::to_string(getpid() % 1000);
  QueueHandle queue = kNoQueue;
  ASSERT_EQ(CreateQueue(name, &queue), kOk);

  ChildProcess child;
  ASSERT_EQ(StartSessionProgram(testing::TestChildPath(), {"exit", "-99"}, NotifyQueueOnEnd(name), &child), kOk);
  QueueElement element;
  ASSERT_EQ(ReadQueue(queue, &element, olm::testing::kWaitMilliseconds), kOk);
  EXPECT_EQ(element.requestId, kSessionEndedRequest);
  EXPECT_EQ(element.length, kSessionEndNoticeSize);
  SessionEndNotice notice;
  ASSERT_TRUE(DecodeSessionEndNotice(element.buffer, element.bufferSize, &notice));
  EXPECT_EQ(notice.pid, child.pid());
  EXPECT_EQ(notice.exitCode, -99);
  EXPECT_EQ(FreeSharedBuffer(element.buffer), kOk);

  // A queue that has gone by the time the session ends is no failure of the starter.
  ASSERT_EQ(CloseQueue(queue), kOk);
  EXPECT_EQ(SendSessionEndNotice(name, notice), kErrorQueueNameNotExist);
  unsetenv("ZORVEL_RUNTIME");
}

}  // namespace
}  // namespace sys
