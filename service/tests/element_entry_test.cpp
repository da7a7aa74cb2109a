// The request loop's entry for one element and the replaceable writer under
// every send: what fuzz targets and tests without partners drive the service
// through.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/transport.h"
#include "service/request_loop.h"
#include "service/tests/in_process_service.h"

namespace olm::testing {
namespace {

struct Written {
  RequestId id;
  int kind;
  bool withBuffer;
  Role role;
  int pid;
  uint32_t tag;
};
std::vector<Written> g_written;

int KeepWritten(RequestId id, int kind, void* buffer, size_t, Role role, int pid, uint8_t,
                const ElementOptions& options) {
  g_written.push_back({id, kind, buffer != nullptr, role, pid, options.tag});
  return 0;
}

class ElementEntryTest : public InProcessService {
 protected:
  void SetUp() override {
    InProcessService::SetUp();
    g_written.clear();
    previous_ = SetElementWriter(KeepWritten);
  }
  void TearDown() override {
    SetElementWriter(previous_);
    InProcessService::TearDown();
  }
  ElementWriter previous_ = nullptr;
};

TEST_F(ElementEntryTest, OneElementIsHandledAndWhatItSendsReachesTheWriter) {
  RequestLoop loop(*state_);
  ReceivedElement asked;
  asked.id = kServerInfo;
  asked.tag = 0x123456;
  asked.sender_pid = own_;
  EXPECT_TRUE(loop.HandleElement(asked));
  ASSERT_EQ(g_written.size(), 1u);
  EXPECT_EQ(g_written[0].id, kServerInfo);
  // The answer carries the request's tag, so that its asker knows it.
  EXPECT_EQ(g_written[0].tag, 0x123456u);
  EXPECT_EQ(g_written[0].kind, kResponseQueue);
  EXPECT_TRUE(g_written[0].withBuffer);
  EXPECT_EQ(g_written[0].pid, own_);

  // A KeeperFailed ends the loop; the entry says so.
  ReceivedElement failed;
  failed.id = kKeeperFailed;
  failed.sender_pid = own_;
  EXPECT_FALSE(loop.HandleElement(failed));
}

}  // namespace
}  // namespace olm::testing
