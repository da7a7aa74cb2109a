// The dial dialog driven through the window layer, dialling a fake modem
// on a pseudo-terminal through the real dialer thread.
#include "client/dialogs/dial_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "client/dialogs/dialer.h"
#include "client/dialogs/modem_dialogue.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/fake_modem.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

// Plays a user at the dial dialog while a fake modem answers on the other end, then checks the
// visible controls, the message boxes and the exact commands the modem received. A test points the
// context at the modem with SetUpDialer, opens the dialog with Open, presses buttons with Command
// and waits with PumpUntil, which keeps the dialog's queue moving while the dialer thread works.
// Message boxes are caught by a hook and collected in boxes_.
const bool kOffscreen = [] {
  // The last argument 0 keeps a platform already chosen in the environment, so the tests can also
  // be run on a visible one.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  return true;
}();

using Commands = std::vector<std::string>;

class DialDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    scratch_ = std::make_unique<sys::testing::ScratchDirectory>();
    setenv("XDG_CONFIG_HOME", scratch_->path().c_str(), 1);
    setenv("ZORVEL_RUNTIME", scratch_->path().c_str(), 1);
    hab_ = WinInitialize(0);
    ASSERT_NE(hab_, 0u);
    hmq_ = WinCreateMsgQueue(hab_, 100);
    ResetClientState(&state_, 5);
    state_.anchorBlock = hab_;
    // Answers OK at once, so a message box cannot block the test; its text is kept for the checks.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      boxes_.push_back(r.text);
      return static_cast<ULONG>(MBID_OK);
    });
    ModemTimings fast;
    fast.afterReset = 0;
    fast.afterSetup = 0;
    // The limits only bound a hang: no test here waits for one to pass,
    // and a busy machine may take seconds between a command and its answer.
    fast.echoLimit = testing::kWaitSeconds * 1000;
    fast.replyLimit = testing::kWaitSeconds * 1000;
    fast.pollInterval = 5;
    SetModemTimings(fast);
  }
  void TearDown() override {
    // The order matters: the dialog goes first, then the dialer is stopped before its port is
    // closed, and the queue is pumped empty before it is destroyed. The scratch directory goes
    // last, as the environment still names it.
    if (dialog_ && WinIsWindow(hab_, dialog_)) WinDestroyWindow(dialog_);
    StopDialer();
    CloseModemPort();
    SetModemTimings(ModemTimings{});
    gui::SetMessageBoxHook(nullptr);
    // The client's context outlives the fixture, so it is blanked here or the next test would
    // inherit this dialer.
    SetContext([](ContextRecord& c) { c = ContextRecord{}; });
    gui::PumpUntilIdle(1000);
    WinDestroyMsgQueue(hmq_);
    WinTerminate(hab_);
    scratch_.reset();
  }
  // Changes a copy of the context and puts it back in encoded form, so fields that `change` leaves
  // alone keep their values.
  template <typename F>
  void SetContext(F change) {
    ContextRecord context = ClientContext();
    change(context);
    uint8_t bytes[480];
    EncodeContextRecord(context, bytes);
    ReplaceClientContext(bytes);
  }
  // The dialer available on `port`, tone dialling, prefix "9", dial-from 415.
  void SetUpDialer(const std::string& port) {
    SetContext([&](ContextRecord& c) {
      c.flags |= kContextDialerAvailable;
      c.dialerPort = 1;
      // Zeroed first and filled to one byte short of its size, so the name stays terminated; a
      // longer path would be cut.
      std::memset(c.dialerPortName, 0, sizeof c.dialerPortName);
      std::memcpy(c.dialerPortName, port.data(), std::min(port.size(), sizeof c.dialerPortName - 1));
      // Bit 0x0001 selects tone dialling, which is why the expected command is ATDT and not ATDP.
      c.dialerFlags = 0x0001 | 0x0008;
      std::strcpy(c.dialPrefix, "9");
      std::strcpy(c.areaCode, "415");
    });
  }
  // The dialog, modeless, on the text (split as OpenDialDialog splits it).
  void Open(const std::string& text) {
    std::string numbers = text;
    SplitPhoneNumbers(numbers);
    std::strncpy(state_.phoneText, numbers.c_str(), sizeof state_.phoneText - 1);
    // Loaded modeless, so the call returns and the test can press buttons and look at the dialog
    // between steps.
    dialog_ = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, &DialDialogProc, 0, kDialDialogId, &state_);
    ASSERT_NE(dialog_, 0u);
    WinShowWindow(dialog_, TRUE);
    gui::PumpUntilIdle();
  }
  void Command(ULONG id) {
    WinPostMsg(dialog_, WM_COMMAND, MPFROMSHORT(id), nullptr);
    gui::PumpUntilIdle();
  }
  // Pumps before each look at the condition: messages for the dialog are handled on this thread,
  // so waiting without pumping would never see their effect.
  bool PumpUntil(const std::function<bool()>& condition) {
    return testing::PollUntil([&] {
      gui::PumpUntilIdle(20);
      return condition();
    });
  }
  std::string Text(ULONG id) {
    char text[200] = {};
    WinQueryDlgItemText(dialog_, id, sizeof text, text);
    return text;
  }
  bool Visible(ULONG id) { return WinIsWindowVisible(WinWindowFromID(dialog_, id)); }
  std::vector<std::string> ListLines() {
    std::vector<std::string> lines;
    HWND list = WinWindowFromID(dialog_, 10531);
    LONG n = LONGFROMMR(WinSendMsg(list, LM_QUERYITEMCOUNT, nullptr, nullptr));
    for (LONG i = 0; i < n; ++i) {
      char line[100] = {};
      WinSendMsg(list, LM_QUERYITEMTEXT, MPFROM2SHORT(i, sizeof line), MPFROMP(line));
      lines.push_back(line);
    }
    return lines;
  }
  // Returns the path only if the picture was saved; an empty string means there was no canvas or
  // the save failed.
  std::string RenderPng(const std::string& name) {
    const char* dir = getenv("ZORVEL_TEST_PNG_DIR");
    const std::string path = (dir && *dir ? std::string(dir) : scratch_->path()) + "/" + name + ".png";
    bool ok = false;
    gui::WithWindowCanvas(dialog_, [&](gui::Canvas* c) {
      if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
    });
    return ok ? path : std::string();
  }

  std::unique_ptr<sys::testing::ScratchDirectory> scratch_;
  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND dialog_ = 0;
  ClientState state_;
  std::vector<std::string> boxes_;
};

TEST_F(DialDialogTest, SeveralNumbersAreListedAndTheChosenOneIsDialled) {
  // The modem keeps its answer until the dialling state has been looked at:
  // a dialer thread that finished while the dialog's queue was pumped would
  // leave nothing of that state to see.
  testing::FakeModem modem("");
  ASSERT_FALSE(modem.path().empty());
  SetUpDialer(modem.path());
  Open("Home (415) 555-1234 Work 212 555 9876");
  EXPECT_EQ(ListLines(), (std::vector<std::string>{"Home (415) 555-1234", "Work 212 555 9876"}));
  EXPECT_TRUE(Visible(10531));
  EXPECT_FALSE(Visible(314));
  EXPECT_TRUE(Visible(10532));
  EXPECT_EQ(Text(10532), "415");
  EXPECT_FALSE(RenderPng("dial_dialog_list").empty());

  // Items count from 0, so this selects the second line, the Work number.
  WinSendMsg(WinWindowFromID(dialog_, 10531), LM_SELECTITEM, MPFROMSHORT(1), MPFROMLONG(TRUE));
  gui::PumpUntilIdle();
  EXPECT_EQ(Text(314), "Work 212 555 9876");
  Command(21);
  // The label is gone, the prefix 9 and a 1 stand in front, and the number's area code 212 differs
  // from the dial-from 415.
  EXPECT_EQ(Text(314), "9-1-212 555 9876");
  EXPECT_TRUE(Visible(393));
  EXPECT_TRUE(Visible(12));
  EXPECT_FALSE(Visible(22));
  // Reset, setup and dial make three commands; the modem is still silent, so the fourth, the
  // hang-up, has not been sent.
  ASSERT_TRUE(PumpUntil([&] { return modem.Commands().size() == 3; }));
  EXPECT_TRUE(boxes_.empty());
  modem.Send("0\r");
  ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
  EXPECT_EQ(boxes_[0], "Pickup phone now... Press to talk...");
  // Confirmed: the modem hangs up and the port is closed; the dialog closes.
  EXPECT_EQ(modem.Commands(),
            (Commands{"AT Z\r", "AT E1 V0 M1\r", "ATDT9-1-212 555 9876;\r", "ATH0 Z\r"}));
  EXPECT_FALSE(IsModemPortOpen());
  EXPECT_FALSE(WinIsWindowVisible(dialog_));
  EXPECT_EQ(state_.dialResult, 0);
}

TEST_F(DialDialogTest, AFailedDialIsShownAndTheDialogIsReadyAgain) {
  // 4 is the Hayes numeric code for ERROR, 0 the one for OK.
  testing::FakeModem modem("4\r");
  ASSERT_FALSE(modem.path().empty());
  SetUpDialer(modem.path());
  Open("(415) 555-1234");
  EXPECT_EQ(Text(314), "(415) 555-1234");
  EXPECT_FALSE(Visible(10531));
  Command(21);
  ASSERT_TRUE(PumpUntil([&] { return !boxes_.empty(); }));
  EXPECT_EQ(boxes_[0], "Sorry, cannot dial desired number!");
  EXPECT_EQ(modem.Commands().back(), "ATH0 Z\r");
  EXPECT_TRUE(Visible(364));
  EXPECT_FALSE(Visible(393));
  EXPECT_TRUE(Visible(22));
  EXPECT_FALSE(Visible(12));
  EXPECT_TRUE(WinIsControlEnabled(dialog_, 21));
  // The field shows the number as it was opened, not the string sent to the modem.
  EXPECT_EQ(Text(314), "(415) 555-1234");
  EXPECT_FALSE(IsModemPortOpen());
}

TEST_F(DialDialogTest, CancelWhileDiallingThenALateOkIsHungUpByTheDialer) {
  testing::FakeModem modem("");
  ASSERT_FALSE(modem.path().empty());
  SetUpDialer(modem.path());
  Open("555-1234");
  Command(21);
  ASSERT_TRUE(PumpUntil([&] { return modem.Commands().size() == 3; }));
  EXPECT_FALSE(RenderPng("dial_dialog_dialling").empty());
  Command(12);
  EXPECT_FALSE(WinIsWindowVisible(dialog_));
  modem.Send("0\r");
  // Both conditions are needed: the hang-up reaches the modem before the port is closed, so the
  // count alone could be met too early.
  ASSERT_TRUE(PumpUntil([&] { return modem.Commands().size() == 4 && !IsModemPortOpen(); }));
  EXPECT_EQ(modem.Commands().back(), "ATH0 Z\r");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(DialDialogTest, YesWithoutAnAvailableDialerOnlySaysSo) {
  testing::FakeModem modem("0\r");
  ASSERT_FALSE(modem.path().empty());
  SetUpDialer(modem.path());
  // The port itself stays valid, so the refusal can come only from the cleared flag.
  SetContext([](ContextRecord& c) { c.flags &= ~kContextDialerAvailable; });
  Open("555-1234");
  Command(21);
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Dialer (modem) is not setup correctly.");
  EXPECT_TRUE(Visible(364));
  EXPECT_TRUE(modem.Commands().empty());
}

TEST_F(DialDialogTest, OpenDialDialogRunsModallyOnTheSplitText) {
  std::vector<std::string> lines;
  gui::SetModalHook([&](HWND d) {
    // Lets ListLines work on the modal dialog; command 22 then ends it so that OpenDialDialog
    // returns.
    dialog_ = d;
    lines = ListLines();
    WinPostMsg(d, WM_COMMAND, MPFROMSHORT(22), nullptr);
  });
  EXPECT_EQ(OpenDialDialog(HWND_DESKTOP, "555-1234; Work 555-9876", 1, &state_), 0);
  gui::SetModalHook(nullptr);
  // The modal dialog is gone, so TearDown must not be left with its handle.
  dialog_ = 0;
  EXPECT_EQ(lines, (std::vector<std::string>{"555-1234;", "Work 555-9876"}));
  // The split shows as a tab in place of the space after the semicolon; the list then has one line
  // for each piece.
  EXPECT_STREQ(state_.phoneText, "555-1234;\tWork 555-9876");
}

}  // namespace
}  // namespace olm
