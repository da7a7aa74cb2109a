// The rig of the end-to-end tests whose programs show real windows: the
// back end rig (real programs in an installation of the test's own, the
// test process as a client) with an X server of the test's own (Xvfb) for
// DISPLAY, so that the organizer's windows, the reporter's pop-ups among
// them, show as a person meets them and xdotool answers them as a person
// would. The programs' sounds go to a record file of the test's own
// (ZORVEL_SOUND_RECORD, read back by Sounds) instead of a sound device.
//
// Without Xvfb or xdotool every test of the rig is skipped; a fixture
// built on it returns from its SetUp when this one skipped or failed.
#ifndef TESTS_E2E_BACK_END_ON_X_RIG_H_
#define TESTS_E2E_BACK_END_ON_X_RIG_H_

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "foundation/alarm_lead.h"
#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "platform/system/clock.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/alarm_times.h"
#include "tests/support/log_entries.h"
#include "tests/support/polling.h"
#include "tests/support/test_notes.h"
#include "tests/support/x_display.h"

namespace olm::testing {

class BackEndOnXRig : public BackEndRig {
 protected:
  void SetUp() override {
    if (!XDisplay::Available()) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    BackEndRig::SetUp();
    ASSERT_TRUE(x_.Start()) << "no X server of our own";
    SetEnv("DISPLAY", x_.name());
    SetEnv("QT_QPA_PLATFORM", "xcb");
    sounds_ = Records().path() + "/sounds.txt";
    SetEnv("ZORVEL_SOUND_RECORD", sounds_);
  }

  void TearDown() override {
    if (!XDisplay::Available()) return;  // skipped before the rig was set up
    BackEndRig::TearDown();
    x_.Stop();
  }

  // Copies the back end's programs and the client, which is its reporter,
  // from the build into the program directory.
  void InstallBackEndWithReporter() {
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
  }

  // The back end brought up by startolm with the real reporter, and this
  // test as a client.
  void StartBackEnd() {
    ASSERT_EQ(Run("startolm", {}), 0);
    ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
    ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Background startup!", 0); }));
    ASSERT_EQ(ConnectAsClient(), 0);
  }

  // An appointment starting `startAhead` seconds from now whose alarm is
  // two seconds ahead, chiming `tune`.
  NoteRecord DueAlarm(uint32_t startAhead, const char* what, const char* tune = "T1800<CAB") {
    const uint32_t now = Now();
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = now + 1000000;
    note.type = kNoteAppointment;
    note.startTime = TimeThatReadsBack(now + startAhead);
    note.endTime = note.startTime + 1800;
    note.duration = 1800;
    note.backoff = static_cast<uint32_t>(LeadForAlarm(note.startTime, now + 2));
    note.granularity = 4;
    note.postType = kPostDetailed;
    note.chimeKind = 2;
    SetFieldText(note.chimeTone, tune);
    SetFieldText(note.what, what);
    return note;
  }

  // The note numbered `controlNumber` as the keeper stores it; a failure of
  // the test when the keeper has none.
  NoteRecord StoredNote(uint32_t controlNumber) {
    NoteRecord note;
    EXPECT_TRUE(FetchStoredNote(controlNumber, &note)) << "no stored note " << controlNumber;
    return note;
  }

  // What the programs have sounded so far, a line a sound.
  std::string Sounds() const {
    std::ifstream in(sounds_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  XDisplay x_;
  std::string sounds_;
};

}  // namespace olm::testing

#endif  // TESTS_E2E_BACK_END_ON_X_RIG_H_
