/*
 * Checks that a marker name has one holder at a time: a second create is refused while the first
 * handle is open, and the name is free again once it is closed or the process holding it is
 * killed. In the second test a peer process is the holder.
 */
#include "platform/system/mutex_marker.h"

#include <gtest/gtest.h>

#include "platform/system/tests/ipc_fixture.h"
#include "platform/system/tests/peer/ipc_test_peer.h"

namespace sys::testing {
namespace {

class MutexMarkerTest : public IpcTest {};

const char kStartup[] = "\\SEM32\\OLMSERVE\\STARTUP";

TEST_F(MutexMarkerTest, CreatingAHeldNameFailsUntilItIsClosed) {
  MarkerHandle first = kNoMarker, second = kNoMarker;
  ASSERT_EQ(CreateMutexMarker(kStartup, &first), kOk);
  EXPECT_EQ(CreateMutexMarker(kStartup, &second), kErrorDuplicateName);
  EXPECT_EQ(second, kNoMarker);
  EXPECT_EQ(CloseMutexMarker(first), kOk);
  EXPECT_EQ(CloseMutexMarker(first), kErrorInvalidHandle);
  ASSERT_EQ(CreateMutexMarker(kStartup, &second), kOk);
  EXPECT_EQ(CloseMutexMarker(second), kOk);
  MarkerHandle bad = kNoMarker;
  EXPECT_EQ(CreateMutexMarker("SEM32", &bad), kErrorInvalidName);
}

TEST_F(MutexMarkerTest, MarkerOfAKilledProcessIsFree) {
  QueueHandle tell = Listen("\\QUEUES\\TELL");
  Peer peer({"hold-marker", kStartup, "\\QUEUES\\TELL"});
  // The peer sends this only after its own create succeeded; without the wait, the create below
  // could come first and take the name.
  ASSERT_EQ(Next(tell).requestId, kReady);
  MarkerHandle marker = kNoMarker;
  EXPECT_EQ(CreateMutexMarker(kStartup, &marker), kErrorDuplicateName);
  peer.Kill();
  ASSERT_EQ(CreateMutexMarker(kStartup, &marker), kOk);
  CloseMutexMarker(marker);
  CloseQueue(tell);
}

}  // namespace
}  // namespace sys::testing
