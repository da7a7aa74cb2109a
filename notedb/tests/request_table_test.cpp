// The keeper's request table: which ids reopen a suspended database, which
// need a buffer, and which hand their buffer on as the reply.
#include "notedb/request_table.h"

#include <gtest/gtest.h>

#include <set>

namespace notedb {
namespace {

TEST(RequestTableTest, OnlyTheseIdsLeaveASuspendedDatabaseClosed) {
  // ShutServer, GetContext, ForceContext, DeRegisterMonitor, PrintJob,
  // SystemSave, 59, 87, HoldStarted, 108, 114, the service's word to hold
  // back or go on with the pushes to a slow reader, and the logging
  // requests.
  const std::set<int> withoutDatabase = {4, 18, 20, 28, 29, 50, 59, 87, 64, 108, 114, 243, 244, 250, 251, 255};
  for (int id = 0; id < 256; ++id) {
    const KeeperRequestEntry e = LookUpKeeperRequest(static_cast<olm::RequestId>(id));
    EXPECT_EQ(e.id, id);
    EXPECT_EQ(e.needsDatabase, withoutDatabase.count(id) == 0) << "id " << id;
  }
}

TEST(RequestTableTest, UnknownIdsHaveNoHandlerAndGiveTheirBufferBack) {
  for (int id : {0, 1, 12, 29, 59, 87, 114, 200}) {
    const KeeperRequestEntry e = LookUpKeeperRequest(static_cast<olm::RequestId>(id));
    EXPECT_EQ(e.handle, nullptr) << "id " << id;
    EXPECT_TRUE(e.released) << "id " << id;
  }
}

TEST(RequestTableTest, OnlyTheAnsweringIdsHandTheirBufferOn) {
  const std::set<int> handedOn = {21, 35, 36, 37, 38};  // FetchNote and the item queries
  for (int id = 0; id < 256; ++id) {
    const KeeperRequestEntry e = LookUpKeeperRequest(static_cast<olm::RequestId>(id));
    EXPECT_EQ(!e.released, handedOn.count(id) == 1) << "id " << id;
    if (!e.released) EXPECT_TRUE(e.needsBuffer) << "id " << id;
  }
}

}  // namespace
}  // namespace notedb
