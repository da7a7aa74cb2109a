// What a posted reminder does besides showing itself: a phone call note
// opens the dial dialog on its number, a run-program note starts its
// program; the "~" marks of a number that is not to be dialled, the
// privacy bit and the note's status decide whether anything happens.
#include "client/app/reporter_posting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "client/app/tests/client_window_rig.h"
#include "client/dialogs/dial_dialog.h"
#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "foundation/field_text.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

constexpr uint16_t kPrivacyNoAction = 0x0010;

class PostedNoteActionsTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    LoadStringById(hab_, 0);
    ResetClientState(&state_, 4);
    state_.anchorBlock = hab_;
    saved_ = ClientContext();
    gui::SetModalHook([this](HWND dialog) {
      shown_.push_back(WinQueryWindowUShort(dialog, QWS_ID));
      WinPostMsg(dialog, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& box) {
      boxes_.push_back(box.text);
      return static_cast<ULONG>(MBID_CANCEL);
    });
  }
  void TearDown() override {
    gui::SetModalHook(nullptr);
    gui::SetMessageBoxHook(nullptr);
    SetClientContext(saved_);
    ClientWindowRig::TearDown();
  }
  void SetDialerAvailable(bool on) {
    ContextRecord context = ClientContext();
    context.flags = on ? (context.flags | kContextDialerAvailable) : (context.flags & ~kContextDialerAvailable);
    SetClientContext(context);
  }
  static NoteRecord Posted(int16_t type, int16_t status, const std::string& where, const std::string& what = "",
                           int16_t privacy = 0) {
    NoteRecord note;
    InitNoteRecord(&note);
    note.type = type;
    note.status = status;
    note.privacy = privacy;
    SetFieldText(note.who, "Nightly");
    SetFieldText(note.where, where);
    SetFieldText(note.what, what);
    return note;
  }

  ClientState state_;
  ContextRecord saved_;
  std::vector<ULONG> shown_;
  std::vector<std::string> boxes_;
};

TEST_F(PostedNoteActionsTest, APhoneCallIsDialledUnlessItsNumberStatusOrPrivacySayNot) {
  const struct {
    const char* where;
    bool dialer;
    int16_t status;
    int16_t privacy;
    bool dialled;
  } cases[] = {
      {"555-1234", true, kStatusStartPosted, 0, true},
      {"555-1234", true, kStatusDeferredPosted, 0, true},
      {"~5551234", true, kStatusStartPosted, 0, true},  // "~" and a digit: dialled
      {"~", true, kStatusStartPosted, 0, false},
      {"~~5551234", true, kStatusStartPosted, 0, false},
      {"", true, kStatusStartPosted, 0, false},
      {"555-1234", false, kStatusStartPosted, 0, false},  // no dialer
      {"555-1234", true, kStatusAlarmPosted, 0, false},   // only the start or a deferral acts
      {"555-1234", true, kStatusStartPosted, kPrivacyNoAction, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.where) + " status " + std::to_string(c.status) + " privacy " +
                 std::to_string(c.privacy) + (c.dialer ? "" : " no dialer"));
    SetDialerAvailable(c.dialer);
    shown_.clear();
    EXPECT_FALSE(ActOnPostedNote(0, Posted(kNotePhoneCall, c.status, c.where, "", c.privacy), &state_));
    EXPECT_EQ(shown_, c.dialled ? std::vector<ULONG>{kDialDialogId} : std::vector<ULONG>{});
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(PostedNoteActionsTest, ARunProgramNoteStartsItsProgramWithItsWordsAsSeparateArguments) {
  const std::string out = config_.path() + "/ran";
  const std::string program = config_.path() + "/nightly job";
  std::ofstream(program) << "#!/bin/sh\nprintf '%s|' \"$@\" > '" << out << "'\n";
  chmod(program.c_str(), 0700);
  EXPECT_FALSE(ActOnPostedNote(0, Posted(kNoteRunProgram, kStatusStartPosted, program, "--fast  'a b'; rm"), &state_));
  ASSERT_TRUE(testing::PollUntil([&] {
    std::ifstream in(out);
    std::stringstream text;
    text << in.rdbuf();
    return text.str() == "--fast|'a|b';|rm|";
  }));
  EXPECT_TRUE(boxes_.empty());

  // A program that cannot be started is said so, and the pop-up stays.
  const std::string missing = config_.path() + "/no such program";
  EXPECT_TRUE(ActOnPostedNote(0, Posted(kNoteRunProgram, kStatusDeferredPosted, missing), &state_));
  EXPECT_EQ(boxes_, std::vector<std::string>{"Sorry, cannot start program!"});

  // No start is even tried for an alarm, or with the privacy bit.
  boxes_.clear();
  EXPECT_FALSE(ActOnPostedNote(0, Posted(kNoteRunProgram, kStatusAlarmPosted, missing), &state_));
  EXPECT_FALSE(ActOnPostedNote(0, Posted(kNoteRunProgram, kStatusStartPosted, missing, "", kPrivacyNoAction), &state_));
  EXPECT_TRUE(boxes_.empty());
  EXPECT_TRUE(shown_.empty());
}

}  // namespace
}  // namespace olm
