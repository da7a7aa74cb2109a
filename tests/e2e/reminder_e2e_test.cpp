// A due reminder for real: the back end brought up by startolm with the
// real zorvel as its reporter, on an X server of the test's own (Xvfb), so
// that the reminder pops up as a real window. xdotool finds it by its
// title and answers it with keys, as a user would; the answer's effect is
// then read back from the service and the keeper. The reporter's sounds go
// to a record file (ZORVEL_SOUND_RECORD) instead of a sound device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "tests/e2e/back_end_on_x_rig.h"
#include "tests/support/x_display.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

class ReminderProgramTest : public testing::BackEndOnXRig {
 protected:
  void SetUp() override {
    BackEndOnXRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    InstallBackEndWithReporter();
  }

  bool ServiceGot(int id) const { return HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", id); }

  bool Xdo(const std::vector<std::string>& args) { return x_.Xdo(args); }
  bool KeysTo(const std::string& title, const std::vector<std::string>& keys) { return x_.KeysTo(title, keys); }
};

TEST_F(ReminderProgramTest, ADueAlarmPopsUpWithItsChimeAndOkClosesIt) {
  StartBackEnd();
  const NoteRecord note = DueAlarm(62, "Dentist");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);

  // The pop-up is a real window with the alarm's title; its chime sounded.
  ASSERT_TRUE(Xdo({"search", "--sync", "--onlyvisible", "--name", "Zorvel 2.2 - Alarm"})) << "no pop-up";
  EXPECT_TRUE(PollUntil([&] { return Sounds().find("tone 261 28\ntone 440 28\ntone 493 28\n") != std::string::npos; }))
      << Sounds();
  EXPECT_FALSE(ServiceGot(kCloseNote));  // waiting for the user

  ASSERT_TRUE(KeysTo("Zorvel 2.2 - Alarm", {"Return"}));
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kCloseNote); }));
  // The alarm answered while the start is still ahead: the note waits for
  // its start again.
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kResetNote); }));
  const NoteRecord stored = StoredNote(note.controlNumber);
  EXPECT_NE(stored.status, kStatusAlarmPosted);

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

TEST_F(ReminderProgramTest, DeferFromThePopUpStoresTheDeferralAtTheKeeper) {
  StartBackEnd();
  const NoteRecord note = DueAlarm(3600, "Dentist");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);

  // Tab from OK to Defer..., Enter; in Defer Reminder, Enter takes the
  // suggested time.
  ASSERT_TRUE(KeysTo("Zorvel 2.2 - Alarm", {"Tab", "Return"}));
  ASSERT_TRUE(KeysTo("Defer Reminder", {"Return"}));
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kDeferNote); }));
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kDeferNote); }));
  const NoteRecord stored = StoredNote(note.controlNumber);
  EXPECT_GT(stored.deferTime, note.postingTime);
  EXPECT_GE(stored.deferTime, Now() - 60);

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

TEST_F(ReminderProgramTest, SnoozeFromThePopUpHoldsRemindersAndHandsTheNoteBack) {
  StartBackEnd();
  const NoteRecord note = DueAlarm(3600, "Dentist");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);

  // Four tabs from OK to Snooze..., Enter; in Snooze, the "5 min" preset
  // and back to the field for OK.
  ASSERT_TRUE(KeysTo("Zorvel 2.2 - Alarm", {"Tab", "Tab", "Tab", "Tab", "Return"}));
  ASSERT_TRUE(KeysTo("Snooze", {"Tab", "Return", "shift+Tab", "Return"}));
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kSetContext); }));
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kCancelPostNote); }));
  void* buffer = nullptr;
  size_t length = 0;
  ASSERT_EQ(RequestServiceBuffer(kGetContext, &buffer, &length), 0);
  uint8_t bytes[kContextRecordSize] = {};
  CopyFromPayload(buffer, 0, bytes, sizeof bytes);
  ReturnServiceBuffer(buffer, length);
  const ContextRecord context = DecodeContextRecord(bytes);
  EXPECT_GT(context.holdUntil, Now() + 200);
  EXPECT_LE(context.holdUntil, Now() + 600);
  // Handed back, the note is still the service's to post again.
  EXPECT_FALSE(KeeperReceived(kCloseNote));

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

// Revise from the pop-up opens the real note entry on the posted note;
// what the user changes there reaches the keeper with the pop-up's answer.
TEST_F(ReminderProgramTest, ReviseFromThePopUpStoresTheRevisedNoteAtTheKeeper) {
  StartBackEnd();
  const NoteRecord note = DueAlarm(3600, "Dentist");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);

  // Three tabs from OK to Revise..., Enter; the note entry opens with the
  // focus in its first field, empty in this note; Enter is its OK.
  ASSERT_TRUE(KeysTo("Zorvel 2.2 - Alarm", {"Tab", "Tab", "Tab", "Return"}));
  ASSERT_TRUE(KeysTo("Revise Appointment", {"D", "r", "period", "space", "A", "d", "a", "m", "s", "Return"}));
  // The revision keeps the pop-up open until it is answered, the focus
  // back on Revise...: three tabs back to OK.
  ASSERT_TRUE(KeysTo("Zorvel 2.2 - Alarm", {"shift+Tab", "shift+Tab", "shift+Tab", "Return"}));
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kResetNote); }));
  EXPECT_TRUE(PollUntil([&] { return FieldText(StoredNote(note.controlNumber).who) == "Dr. Adams"; }));
  EXPECT_EQ(FieldText(StoredNote(note.controlNumber).what), "Dentist");

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

}  // namespace
}  // namespace olm
