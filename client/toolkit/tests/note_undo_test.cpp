// Undo of the last note change against olmprobe standing in for the
// service: which request brings the note back, by undo kind, the note's
// status and defer time and the service level; the memo stored back; and a
// second Undo that sends nothing.
#include "client/toolkit/note_undo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "client/toolkit/menu_item_states.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "platform/gui/pm.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr int kLevelReset = 222;  // what the service sends
constexpr int kLevelOld = 104;    // a service without ResetNote for removed notes

class UndoTest : public testing::ProbeRig {
 protected:
  void StartService(const std::string& script) {
    const std::string path = ProgramDir() + "/service.script";
    std::ofstream(path) << script;
    InstallProbe("olmprobe");
    StartProbe("olmprobe", {"--role", "1", "--stand-in", "--script", path});
    ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    SetResponseWait(10);
    SetUndoKind(kUndoNothing);
    SetUndoItem(kUndoNothing, std::nullopt);
  }

  void TearDown() override {
    CloseServiceConnection();
    ProbeRig::TearDown();
  }

  static NoteRecord Note(uint32_t controlNumber, int16_t status, uint32_t deferTime = 0, uint32_t memo = 0) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = controlNumber;
    note.status = status;
    note.deferTime = deferTime;
    note.memoNumber = memo;
    return note;
  }

  // (request id, control number) of every note request the service got,
  // buffer traffic left out.
  std::vector<std::pair<int, uint32_t>> NoteRequests() const {
    std::vector<std::pair<int, uint32_t>> out;
    for (const testing::ProbeElement& e : ProbeElements("olmprobe")) {
      if (e.id == kScheduleNote || (e.id >= kCloseNote && e.id <= kKillNote) || e.id == kFetchNote) {
        out.emplace_back(e.id, e.Note().controlNumber);
      }
    }
    return out;
  }

  bool WaitForRequests(size_t n) {
    return PollUntil([&] { return NoteRequests().size() >= n; });
  }
};

TEST_F(UndoTest, TheRequestFollowsKindStatusDeferTimeAndServiceLevel) {
  StartService("");
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  struct Case {
    int kind;
    int16_t status;
    uint32_t deferTime;
    int level;
    int expected;  // 0: nothing is sent
  } cases[] = {
      {kUndoPaste, 2, 0, kLevelReset, kKillNote},
      {kUndoAdd, 2, 0, kLevelReset, kKillNote},
      {kUndoDropAdd, 9, 0, kLevelReset, kKillNote},
      {kUndoDelete, 2, 0, kLevelReset, kResetNote},
      {kUndoDelete, 9, 0, kLevelReset, kCloseNote},               // a closed note comes back closed
      {kUndoErase, 7, now + 3600, kLevelReset, kDeferNote},       // deferred into the future
      {kUndoErase, 7, now - 3600, kLevelReset, kResetNote},       // a defer time already passed
      {kUndoDelete, 9, 0, kLevelOld, kScheduleNote},              // an old service: scheduled anew
      {kUndoRevise, 2, 0, kLevelOld, kResetNote},
      {kUndoMove, 9, 0, 0, kCloseNote},
      {kUndoNothing, 2, 0, kLevelReset, 0},
      {4242, 2, 0, kLevelReset, 0},
  };
  std::vector<std::pair<int, uint32_t>> expected;
  uint32_t controlNumber = 100;
  for (const Case& c : cases) {
    ++controlNumber;
    KeepUndoNote(0, c.kind, Note(controlNumber, c.status, c.deferTime));
    if (c.kind == kUndoNothing) SetUndoNote(0, kUndoNothing, Note(controlNumber, c.status));
    EXPECT_EQ(UndoLastChange(0, c.level), 0) << c.kind;
    EXPECT_EQ(GetUndoKind(), kUndoNothing);
    if (c.expected != 0) expected.emplace_back(c.expected, controlNumber);
  }
  ASSERT_TRUE(WaitForRequests(expected.size()));
  EXPECT_EQ(NoteRequests(), expected);
}

TEST_F(UndoTest, AnUndoneDeleteStoresTheMemoBackAndASecondUndoSendsNothing) {
  StartService("21 reply 24 what Found\n35 reply 42 item 100\n");
  // A delete keeps the note as the service has it.
  ASSERT_EQ(SaveNoteForUndo(0, kUndoDelete, 4711), 0);
  EXPECT_EQ(GetUndoNote().controlNumber, 4711u);
  EXPECT_EQ(FieldText(GetUndoNote().what), "Found");
  EXPECT_FALSE(GetUndoItem().has_value());  // the note has no memo
  KeepUndoNote(0, kUndoDelete, Note(500, 2, 0, 9001));
  ASSERT_TRUE(GetUndoItem().has_value());
  EXPECT_EQ(GetUndoItemKind(), kUndoDelete);
  EXPECT_EQ(ProbeElements("olmprobe", kReadItem).size(), 1u);
  EXPECT_EQ(UndoLastChange(0, kLevelReset), 0);
  EXPECT_FALSE(GetUndoItem().has_value());
  ASSERT_TRUE(PollUntil([&] { return ProbeElements("olmprobe", kUpdateItem).size() == 1; }));
  EXPECT_EQ(NoteRequests(), (std::vector<std::pair<int, uint32_t>>{{kFetchNote, 4711}, {kResetNote, 500}}));
  const testing::ProbeElement stored = ProbeElements("olmprobe", kUpdateItem)[0];
  // The item went back as it was read: a memo of stored length 100.
  EXPECT_GE(stored.payloadHex.size(), 200u);

  EXPECT_EQ(UndoLastChange(0, kLevelReset), 0);  // nothing kept: nothing sent
  EXPECT_EQ(UndoLastChange(0, kLevelReset), 0);
  EXPECT_EQ(ProbeElements("olmprobe", kUpdateItem).size(), 1u);
  EXPECT_EQ(NoteRequests().size(), 2u);
}

TEST_F(UndoTest, UndoingAnAddLeavesItsMemoAloneAndAChangedMemoIsDropped) {
  StartService("35 reply 42 item 100\n");
  // An added (pasted) note: only its control number counts, the memo is
  // not read, and undo removes the note without touching the memo.
  KeepUndoNote(0, kUndoPaste, Note(600, 2, 0, 9002));
  EXPECT_EQ(ProbeElements("olmprobe", kReadItem).size(), 0u);
  EXPECT_EQ(UndoLastChange(0, kLevelReset), 0);
  // A revision whose note now names another memo: the kept memo is dropped.
  KeepUndoNote(0, kUndoRevise, Note(601, 2, 0, 9003));
  ASSERT_TRUE(GetUndoItem().has_value());
  SetUndoNote(0, kUndoRevise, Note(601, 2, 0, 9004));
  EXPECT_EQ(UndoLastChange(0, kLevelReset), 0);
  EXPECT_FALSE(GetUndoItem().has_value());
  ASSERT_TRUE(WaitForRequests(2));
  EXPECT_EQ(NoteRequests(), (std::vector<std::pair<int, uint32_t>>{{kKillNote, 600}, {kResetNote, 601}}));
  EXPECT_EQ(ProbeElements("olmprobe", kUpdateItem).size(), 0u);
}

TEST_F(UndoTest, UndoingACutEmptiesTheClipboard) {
  StartService("");
  const HAB hab = WinInitialize(0);
  ASSERT_TRUE(gui::SetClipboardText("the cut note"));
  ASSERT_EQ(ClipboardHasText(hab), 1);
  KeepUndoNote(hab, kUndoCut, Note(700, 2));
  EXPECT_EQ(UndoLastChange(hab, kLevelReset), 0);
  EXPECT_EQ(ClipboardHasText(hab), 0);
  ASSERT_TRUE(WaitForRequests(1));
  EXPECT_EQ(NoteRequests(), (std::vector<std::pair<int, uint32_t>>{{kResetNote, 700}}));
  WinTerminate(hab);
}

TEST_F(UndoTest, SavingFetchesTheNoteAndANoteNotFoundKeepsTheEarlierChange) {
  StartService("21 reply 24 count 0\n");
  KeepUndoNote(0, kUndoMove, Note(800, 2));
  EXPECT_EQ(SaveNoteForUndo(0, kUndoDelete, 801), -1);
  EXPECT_EQ(GetUndoKind(), kUndoMove);
  EXPECT_EQ(GetUndoNote().controlNumber, 800u);
  // The add kinds fetch nothing.
  EXPECT_EQ(SaveNoteForUndo(0, kUndoAdd, 802), 0);
  EXPECT_EQ(GetUndoKind(), kUndoAdd);
  EXPECT_EQ(GetUndoNote().controlNumber, 802u);
  ASSERT_TRUE(WaitForRequests(1));
  EXPECT_EQ(NoteRequests(), (std::vector<std::pair<int, uint32_t>>{{kFetchNote, 801}}));
}

}  // namespace
}  // namespace olm
