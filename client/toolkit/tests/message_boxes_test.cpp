/*
 * Checks how questions, errors and information are turned into message boxes, answers and warning
 * tunes, without showing a box or playing a sound. A message box hook records each request and
 * returns the button held in answer_, and a tune function records each tune asked for. A test sets
 * answer_, calls the function, then compares the returned answer with the recorded boxes and
 * tunes. The confirm switch, tunes, title and system alarm setting live outside the fixture, so
 * TearDown puts them back.
 */
#include "client/toolkit/message_boxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/toolkit/string_loading.h"
#include "client/toolkit/tests/toolkit_test_support.h"
#include "client/toolkit/tune_hook.h"

namespace olm {
namespace {

// RecordTune is registered as a plain function and has no fixture to write to, so the list is
// global and must be cleared before each test.
std::vector<std::string> g_tunes;
int RecordTune(const char* tune, uint32_t) {
  g_tunes.push_back(tune);
  return 0;
}

class MessageBoxesTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    g_tunes.clear();
    SetTuneQueueFunction(&RecordTune);
    // Tunes are played only while the system alarm is on, so it is switched on here whatever the
    // machine's setting, which is kept for TearDown.
    alarm_ = WinQuerySysValue(HWND_DESKTOP, SV_ALARM);
    WinSetSysValue(HWND_DESKTOP, SV_ALARM, TRUE);
    // answer_ is read at each call, so a test can change the button between two boxes.
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& r) {
      shown_.push_back(r);
      return answer_;
    });
  }
  void TearDown() override {
    SetTuneQueueFunction(nullptr);
    SetConfirmEnabled(1);
    SetErrorTune(nullptr);
    SetWarningTune(nullptr);
    SetMessageTitle(nullptr);
    WinSetSysValue(HWND_DESKTOP, SV_ALARM, alarm_);
    ToolkitTest::TearDown();
  }
  std::vector<gui::MessageBoxRequest> shown_;
  ULONG answer_ = MBID_YES;
  LONG alarm_ = TRUE;
};

// The same button can mean different answers: MBID_CANCEL is kAnswerNo with flags 0 but
// kAnswerCancel with kBoxWithCancel.
TEST_F(MessageBoxesTest, QuestionAnswers) {
  struct Case {
    uint32_t flags;
    ULONG button;
    int answer;
  } cases[] = {
      {0, MBID_YES, kAnswerYes},
      {0, MBID_NO, kAnswerNo},
      {0, MBID_CANCEL, kAnswerNo},  // Escape on Yes/No
      {0, MBID_ERROR, kAnswerNo},   // the box could not be shown
      {0, MBID_OK, kAnswerYes},
      {0, MBID_ENTER, kAnswerYes},
      {kBoxWithCancel, MBID_CANCEL, kAnswerCancel},
      {kBoxWithCancel, MBID_NO, kAnswerNo},
      {kBoxWithCancel, MBID_YES, kAnswerYes},
  };
  for (const Case& c : cases) {
    answer_ = c.button;
    EXPECT_EQ(AskQuestion(hab_, 0, c.flags, 700, nullptr), c.answer) << c.flags << " " << c.button;
  }
  // One box per case means an index into shown_ is also an index into cases: 0 is the first Yes/No
  // box and 6 the first with Cancel.
  ASSERT_EQ(shown_.size(), std::size(cases));
  const gui::MessageBoxRequest& yesNo = shown_[0];
  EXPECT_EQ(yesNo.text, "Delete this note?");
  EXPECT_EQ(yesNo.caption, "Zorvel");
  EXPECT_EQ(yesNo.id, 700u);
  // The style packs button set, icon and default button into separate hex digits, so each is
  // masked out before comparing. MB_DEFBUTTON2 makes No the default here.
  EXPECT_EQ(yesNo.style & 0x000F, MB_YESNO);
  EXPECT_EQ(yesNo.style & 0x00F0, MB_ICONEXCLAMATION);
  EXPECT_EQ(yesNo.style & 0x0F00, MB_DEFBUTTON2);
  EXPECT_TRUE(yesNo.style & MB_MOVEABLE);
  EXPECT_TRUE(yesNo.style & MB_HELP);
  EXPECT_EQ(shown_[6].style & 0x000F, MB_YESNOCANCEL);
  EXPECT_EQ(g_tunes, std::vector<std::string>(std::size(cases), kDefaultWarningTune));
}

TEST_F(MessageBoxesTest, AutomaticConfirmationAnswersYesSilently) {
  SetConfirmEnabled(0);
  // The hook would answer No, so a Yes below can only come from the automatic confirmation.
  answer_ = MBID_NO;
  EXPECT_EQ(AskQuestion(hab_, 0, 0, 700, nullptr), kAnswerYes);
  EXPECT_TRUE(shown_.empty());
  EXPECT_TRUE(g_tunes.empty());
  EXPECT_EQ(AskQuestion(hab_, 0, kBoxAlwaysAsk, 700, nullptr), kAnswerNo);  // asked all the same
  EXPECT_EQ(shown_.size(), 1u);
  EXPECT_EQ(g_tunes.size(), 1u);
}

TEST_F(MessageBoxesTest, ErrorAndInformationBoxes) {
  SetErrorTune("T120CC");
  SetMessageTitle("Zorvel - Daily Schedule");
  answer_ = MBID_OK;  // whatever the user does
  EXPECT_EQ(ShowErrorMessage(hab_, 0, 0, -503, nullptr), kAnswerCancel);
  EXPECT_EQ(ShowErrorMessage(hab_, 0, 0, 0, "Given text"), kAnswerCancel);
  EXPECT_EQ(ShowErrorMessage(hab_, 0, kBoxNoHelp, -999, nullptr), kAnswerCancel);
  EXPECT_EQ(ShowInfoMessage(hab_, 0, 0, 700, "Done."), kAnswerOk);
  ASSERT_EQ(shown_.size(), 4u);
  EXPECT_EQ(shown_[0].text, "OLM Service Process will not start!");
  // A negative message number is used as its unsigned 16-bit value: 65536 - 503 = 65033. That is
  // also the id the box carries for help.
  EXPECT_EQ(shown_[0].id, 65033u);
  EXPECT_EQ(shown_[0].style & 0x000F, MB_CANCEL);
  EXPECT_EQ(shown_[0].style & 0x00F0, MB_ICONHAND);
  EXPECT_TRUE(shown_[0].style & MB_HELP);
  EXPECT_EQ(shown_[0].caption, "Zorvel - Daily Schedule");
  EXPECT_EQ(shown_[1].text, "Given text");
  EXPECT_FALSE(shown_[1].style & MB_HELP);  // message id 0
  EXPECT_FALSE(shown_[2].style & MB_HELP);  // no-help flag
  EXPECT_EQ(shown_[3].style & 0x00FF, MB_OK | MB_INFORMATION);
  EXPECT_EQ(shown_[3].text, "Done.");
  EXPECT_EQ(g_tunes, std::vector<std::string>(3, "T120CC"));  // the information box plays nothing
}

// The alarm setting silences only the tune; both boxes still appear and return their usual
// answers.
TEST_F(MessageBoxesTest, NoTuneWhileTheSystemAlarmIsOff) {
  WinSetSysValue(HWND_DESKTOP, SV_ALARM, FALSE);
  answer_ = MBID_YES;
  EXPECT_EQ(AskQuestion(hab_, 0, 0, 700, nullptr), kAnswerYes);
  EXPECT_EQ(ShowErrorMessage(hab_, 0, 0, 700, nullptr), kAnswerCancel);
  EXPECT_EQ(shown_.size(), 2u);
  EXPECT_EQ(PlayWarningTune(), kAnswerCancel);  // the assist keys' tune follows the same switch
  EXPECT_TRUE(g_tunes.empty());
  WinSetSysValue(HWND_DESKTOP, SV_ALARM, TRUE);
  // The result is kAnswerCancel with or without a tune, so callers cannot tell from it whether one
  // was played.
  EXPECT_EQ(PlayWarningTune(), kAnswerCancel);
  EXPECT_EQ(g_tunes, std::vector<std::string>{kDefaultWarningTune});
}

TEST_F(MessageBoxesTest, StringsById) {
  EXPECT_STREQ(LoadStringById(hab_, 700), "Delete this note?");
  EXPECT_STREQ(LoadStringById(0, -503), "OLM Service Process will not start!");  // the remembered anchor
  EXPECT_STREQ(LoadStringById(hab_, 65033), "OLM Service Process will not start!");
  EXPECT_STREQ(LoadStringById(hab_, -999), "Sorry, cannot display help information.");
  // An id of 0 or one with no string gives an empty string, not a null pointer.
  EXPECT_STREQ(LoadStringById(hab_, 0), "");
  EXPECT_STREQ(LoadStringById(hab_, 12345), "");
  // The pointer stays the same while its text changes with the next load, so a caller that needs
  // two strings must copy the first.
  const char* shared = LoadStringById(hab_, 700);
  LoadStringById(hab_, -503);
  EXPECT_STREQ(shared, "OLM Service Process will not start!");  // one shared buffer
}

}  // namespace
}  // namespace olm
