// A client that stops taking what the service writes to it (stopped with
// SIGSTOP, as a debugger or the shell's Ctrl+Z does): with the real
// service and keeper, olmtestclient as a client with a view, and the test
// process as another client that stores notes into that view.
//
// Every store makes the keeper push the view to the stopped client, and
// its queue fills. The service must not wait for room there (its one
// request thread would hold up every other client for seconds per push),
// and what waits for the client takes no more than its share of the
// buffers: once the client goes on, it gets what was kept for it, in
// order, is told that later pushes were dropped, asks for its view again,
// and its view shows every note.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>
#include <string>

#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::FetchStoredNote;
using testing::PollUntil;

class StoppedClientTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "olmtestclient"});
    Install("olmprobe", "zorvel");
  }

  void TearDown() override {
    if (viewer_.valid()) {
      kill(viewer_.pid(), SIGCONT);
      viewer_.Kill();
      int code = 0;
      viewer_.Wait(&code, 5000);
    }
    BackEndRig::TearDown();
  }

  // The notes the viewer's last complete view showed.
  std::set<uint32_t> Viewed() const {
    std::set<uint32_t> numbers;
    std::ifstream in(view_);
    for (uint32_t n; in >> n;) numbers.insert(n);
    return numbers;
  }

  sys::ChildProcess viewer_;
  std::string view_;
};

TEST_F(StoppedClientTest, PushesToAStoppedClientHoldNobodyUpAndReachItOnceItGoesOn) {
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_EQ(ConnectAsClient(), 0);
  // Far enough ahead that nothing is due while the test runs.
  const uint32_t from = Now() + 60 * 86400;
  const uint32_t base = Now() + 1000000;
  const std::string ready = Records() / "viewer.ready";
  view_ = ready + ".view";
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmtestclient",
                              {"--ready", ready, "--lifetime", "300", "--view", std::to_string(from),
                               std::to_string(from + 30 * 86400)},
                              &viewer_),
            0);
  // The first push: the view is empty.
  ASSERT_TRUE(PollUntil([&] { return sys::PathExists(view_); }));
  EXPECT_TRUE(Viewed().empty());

  ASSERT_EQ(kill(viewer_.pid(), SIGSTOP), 0);
  // Three times as many pushes as its queue holds.
  constexpr uint32_t kNotes = 30;
  std::set<uint32_t> stored;
  for (uint32_t i = 1; i <= kNotes; ++i) {
    NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, from + i * 3600, 1800, "Stopped", "viewed");
    n.controlNumber = base + i;
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
    stored.insert(n.controlNumber);
  }
  // Answered while the viewer is stopped: the service serves on.
  NoteRecord last;
  EXPECT_TRUE(FetchStoredNote(base + kNotes, &last));

  ASSERT_EQ(kill(viewer_.pid(), SIGCONT), 0);
  EXPECT_TRUE(PollUntil([&] { return Viewed() == stored; })) << Viewed().size() << " of " << kNotes;
  // No failure of the stop was logged over and over.
  EXPECT_LT(LogBytes(), testing::kMostLogBytesOfAStop);
}

}  // namespace
}  // namespace olm
