// The back end killed outright while a person adds notes: the keeper and
// the service end by SIGKILL in the middle of adding notes from the client
// window. After startolm the builder repairs what it must, every note the
// client saw stored (listed in its pane, which only the keeper's pushes
// fill) is in the keeper, and the client either takes up its work with the
// new service or says plainly that it must be started again.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "tests/e2e/scenario_rig.h"
#include "tests/support/test_notes.h"

namespace olm {
namespace {

using testing::PollUntil;

class CrashScenarioTest : public testing::ScenarioRig {};

TEST_F(CrashScenarioTest, KilledBackEndKeepsEveryNoteTheClientSawStored) {
  InstallFromBuild();
  StartOrganizer();

  // Three appointments added one after the other; each is seen stored when
  // the pane lists it.
  std::vector<uint32_t> seen;
  for (int i = 1; i <= 3; ++i) {
    ASSERT_TRUE(AddAppointment("Crash " + std::to_string(i), "now")) << i;
    // Starting now, it is due at once: its reminder is answered with OK.
    ASSERT_NE(x_.WaitForWindow("Reminder", 60), 0u) << i;
    ASSERT_TRUE(x_.KeysTo("Reminder", {"Return"})) << i;
    ASSERT_TRUE(x_.WaitForNoWindow("Reminder")) << i;
    ASSERT_TRUE(PaneShows([&](const testing::ShownView& v) { return v.notes.size() == static_cast<size_t>(i); }))
        << "note " << i << " never showed in the pane; the view record:\n" << ViewRecordText();
  }
  seen = LastView().notes;
  Shot("01-three-stored");

  // The fourth is on its way when the keeper and the service are killed.
  const int keeper = QueueOwnerRealPid("\\QUEUES\\OLMKEEP");
  const int service = QueueOwnerRealPid("\\QUEUES\\OLMSERVE");
  ASSERT_GT(keeper, 0);
  ASSERT_GT(service, 0);
  ASSERT_TRUE(MenuItem(2, 2));
  ASSERT_NE(x_.WaitForWindow("^Add Appointment$"), 0u);
  ASSERT_TRUE(x_.TypeTo("^Add Appointment$", "Crash 4"));
  ASSERT_TRUE(x_.Xdo({"key", "--delay", "100", "Tab", "Tab", "Tab"}));
  ASSERT_TRUE(x_.Xdo({"type", "--delay", "50", "now"}));
  ASSERT_TRUE(x_.Xdo({"key", "Tab", "Return"}));
  ASSERT_EQ(::kill(keeper, SIGKILL), 0);
  ASSERT_EQ(::kill(service, SIGKILL), 0);
  EXPECT_TRUE(PollUntil([&] { return ::kill(keeper, 0) != 0 && ::kill(service, 0) != 0; }));
  Shot("02-killed");

  // Started again the way a person would; the builder repairs what the
  // kill left behind.
  ASSERT_EQ(Run("startolm", {}), 0);
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMKEEP"); })) << [&] {
    std::string all;
    for (const char* log : {"OLMStart.LOG", "OLMServe.LOG", "OLMKeep.LOG"}) {
      std::ifstream in(Logs() / log);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      all += std::string("--- ") + log + "\n" + text.substr(text.size() > 3000 ? text.size() - 3000 : 0);
    }
    return all;
  }();
  ASSERT_EQ(ConnectAsClient(), 0);
  for (uint32_t id : seen) {
    int found = 0;
    const NoteRecord n = Fetch(id, &found);
    EXPECT_EQ(found, 1) << "note " << id << " was seen stored and is gone";
    if (found == 1) EXPECT_EQ(FieldText(n.who).substr(0, 6), "Crash ");
  }

  // The client goes on with the new service or says plainly that it must
  // be started again. Going on, it has registered its view with the new
  // keeper, which pushes it what is stored now: a note of the day the pane
  // shows appears there. Counting the pane's refills from a moment after
  // the kill cannot tell: the back end may be up before that moment, and
  // the client with it (the service starts a keeper again when its keeper
  // ends; one that comes up after the service's own end starts a service).
  NoteRecord later = testing::ScheduledTestNote(kNoteAppointment, LastView().start + 12 * 3600, 1800,
                                                "Stored after the restart", "");
  later.controlNumber = Now() + 5000000;
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &later), 0);
  const bool reconnected = PaneShows([&](const testing::ShownView& v) {
    return std::find(v.notes.begin(), v.notes.end(), later.controlNumber) != v.notes.end();
  });
  const bool toldToRestart = x_.WaitForWindow("Zorvel", 1) != 0 && x_.Xdo({"search", "--onlyvisible", "--name",
                                                                          "restart|start .* again|Cannot communicate"});
  Shot("03-after-restart");
  EXPECT_TRUE(reconnected || toldToRestart) << "the client neither took up its work nor said it must be restarted";
}

}  // namespace
}  // namespace olm
