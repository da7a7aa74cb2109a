// A text file dropped from another program, against olmprobe standing in
// for the service: what the client sends when a store fails half way.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "client/views/client_views.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "platform/gui/pm.h"

namespace olm {
namespace {

using testing::PollUntil;

class DroppedFileProbeTest : public testing::ProbeRig {
 protected:
  void TearDown() override {
    CloseServiceConnection();
    ProbeRig::TearDown();
  }
};

// The memo is stored; then no buffer comes for the note (the service
// leaves the second buffer request unanswered). The memo that no note
// names is deleted again, and the drop is reported as failed.
TEST_F(DroppedFileProbeTest, AMemoWhoseNoteCouldNotBeStoredIsDeletedAgain) {
  const std::string script = ProgramDir() + "/service.script";
  std::ofstream(script) << "6 ignore nth 2\n";
  InstallProbe("olmprobe");
  StartProbe("olmprobe", {"--role", "1", "--stand-in", "--script", script});
  ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  SetResponseWait(1);

  const std::string file = ProgramDir() + "/minutes.txt";
  std::ofstream(file) << "Minutes of the board\nApproved: the budget.\n";
  EXPECT_NE(AddNoteFromDroppedFile(0, file, false), 0);

  ASSERT_TRUE(PollUntil([&] { return !ProbeElements("olmprobe", kDeleteItem).empty(); })) << LogText();
  const auto stored = ProbeElements("olmprobe", kUpdateItem);
  const auto deleted = ProbeElements("olmprobe", kDeleteItem);
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_NE(stored[0].Item().controlNumber, 0u);
  EXPECT_EQ(deleted[0].Item().controlNumber, stored[0].Item().controlNumber);
  EXPECT_TRUE(ProbeElements("olmprobe", kScheduleNote).empty());
  // The user's own file stays where it was.
  EXPECT_TRUE(std::ifstream(file).good());
}

}  // namespace
}  // namespace olm
