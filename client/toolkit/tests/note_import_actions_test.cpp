// Which request an imported note is stored with, against olmprobe standing
// in for the service: a reset becomes a deferral or a close by the note's
// state, a note that travels with its items goes out with them, and the
// action that stores nothing sends nothing.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/toolkit/client_state.h"
#include "client/toolkit/note_review.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

using testing::PollUntil;

class ImportActionsTest : public testing::ProbeRig {
 protected:
  void SetUp() override {
    ProbeRig::SetUp();
    const std::string path = ProgramDir() + "/service.script";
    std::ofstream(path) << "21 reply 24 count 0\n";  // no note has a memo yet
    InstallProbe("olmprobe");
    StartProbe("olmprobe", {"--role", "1", "--stand-in", "--script", path});
    ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    SetResponseWait(10);
  }
  void TearDown() override {
    CloseServiceConnection();
    ProbeRig::TearDown();
  }

  NoteRecord Note(uint32_t controlNumber, int16_t status, uint32_t start, uint32_t deferTime = 0) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = controlNumber;
    note.type = kNoteAppointment;
    note.status = status;
    note.startTime = note.endTime = start;
    note.granularity = 4;
    note.backoff = 600;
    note.alarmTime = start - 600;
    note.deferTime = deferTime;
    return note;
  }

  // (request id, control number) of the notes the service got to store.
  std::vector<std::pair<int, uint32_t>> Stored() const {
    std::vector<std::pair<int, uint32_t>> out;
    for (const testing::ProbeElement& e : ProbeElements("olmprobe")) {
      if (e.id == kScheduleNote || (e.id >= kCloseNote && e.id <= kKillNote)) out.emplace_back(e.id, e.Note().controlNumber);
    }
    return out;
  }
};

TEST_F(ImportActionsTest, TheActionFollowsTheNotesState) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  struct Case {
    NoteRecord note;
    int action;
    int sent;  // 0: nothing
  } cases[] = {
      {Note(901, 7, now + 7200, now + 7000), kResetNote, kDeferNote},  // deferred past its alarm
      {Note(902, 2, now + 7200, now + 6000), kResetNote, kResetNote},  // deferral before the alarm: dropped
      {Note(903, 1, now - 7200), kResetNote, kCloseNote},              // a new note in the past is closed
      {Note(904, 9, now + 7200), kResetNote, kCloseNote},
      {Note(905, 2, now + 7200), kScheduleNote, kScheduleNote},
      {Note(906, 2, now + 7200), kStoreNothing, 0},
  };
  std::vector<std::pair<int, uint32_t>> expected;
  for (Case& c : cases) {
    EXPECT_EQ(StoreImportedNote(nullptr, &c.note, nullptr, false, c.action), 0) << c.note.controlNumber;
    if (c.sent != 0) expected.emplace_back(c.sent, c.note.controlNumber);
  }
  ASSERT_TRUE(PollUntil([&] { return Stored().size() >= expected.size(); }));
  EXPECT_EQ(Stored(), expected);
  // Every note but the one stored with nothing asked the service for its memo.
  EXPECT_EQ(ProbeElements("olmprobe", kFetchNote).size(), std::size(cases));
}

TEST_F(ImportActionsTest, ANoteThatTravelsWithItsItemsGoesOutWithThem) {
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  ClientState state;
  ResetClientState(&state, 5);
  state.forwardItems.assign(kItemPlainMaxLength, 0);
  InitItemRecord(state.forwardItems.data(), state.forwardItems.size());
  NoteRecord note = Note(910, 2, now + 7200);
  note.ownerId = static_cast<uint32_t>(-3);
  ASSERT_EQ(StoreImportedNote(&state, &note, nullptr, false, kScheduleNote), 0);
  EXPECT_TRUE(state.forwardItems.empty());  // freed once sent
  ASSERT_TRUE(PollUntil([&] { return !Stored().empty(); }));
  const testing::ProbeElement sent = ProbeElements("olmprobe", kScheduleNote).at(0);
  EXPECT_EQ(sent.count, -1);  // the note and one item
  EXPECT_EQ(sent.Note().controlNumber, 910u);
}

}  // namespace
}  // namespace olm
