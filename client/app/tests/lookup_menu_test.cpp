// Choose Note, the lookups and the month chooser as the client's menu
// commands open them, on a client window of the test process: each command
// opens its dialog with the title of its kind; cancelled, nothing changes.
#include <gtest/gtest.h>

#include <string>

#include "client/app/tests/client_window_rig.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/views/client_views.h"

namespace olm {
namespace {

class LookupMenuTest : public testing::ClientWindowRig {
 protected:
  void SetUp() override {
    ClientWindowRig::SetUp();
    MakeMainWindow(5);
  }
  void TearDown() override {
    gui::SetModalHook(nullptr);
    ClientWindowRig::TearDown();
  }
};

TEST_F(LookupMenuTest, EachCommandOpensItsDialog) {
  const struct {
    ULONG command;
    ULONG dialog;
    const char* title;
  } cases[] = {
      {IDM_CHOOSENOTE, 2200, nullptr},
      {IDM_LOOKUP_NOTATION, 2400, "Lookup Notation"},
      {IDM_LOOKUP_APPOINTMENT, 2400, "Lookup Appointment"},
      {IDM_LOOKUP_PHONECALL, 2400, "Lookup Phone Call"},
      {IDM_LOOKUP_MEETING, 2400, "Lookup Meeting"},
      {IDM_LOOKUP_RUNPROGRAM, 2400, "Lookup Run Program"},
      {IDM_LOOKUP_TODO, 2400, "Lookup To Do Item"},
      {IDM_LOOKUP_ANY, 2400, "Lookup Any Note"},
      {IDM_LOOKUP_PHONEBOOK, 2401, "Lookup Phone Book"},
      {IDM_CHOOSE_MONTH, 2602, "Choose Calendar Month And Year"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    ULONG shown = 0;
    std::string title;
    gui::SetModalHook([&](HWND d) {
      shown = WinQueryWindowUShort(d, QWS_ID);
      char text[100] = {};
      WinQueryWindowText(d, sizeof text, text);
      title = text;
      WinPostMsg(d, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    });
    SummaryKind before = GetSummaryKind();
    WinSendMsg(client_, WM_COMMAND, MPFROMSHORT(c.command), MPFROM2SHORT(CMDSRC_MENU, FALSE));
    gui::PumpUntilIdle();
    EXPECT_EQ(shown, c.dialog);
    if (c.title) EXPECT_EQ(title, c.title);
    EXPECT_EQ(GetSummaryKind(), before);
    EXPECT_FALSE(IsChooseNoteOpen());
  }
}

}  // namespace
}  // namespace olm
