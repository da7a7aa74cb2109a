#include "client/toolkit/client_vocabulary.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/toolkit/client_state.h"

namespace olm {
namespace {

// Private messages start above WM_USER; one number may name messages of two
// receivers, so the shared numbers are checked to be exactly the ones meant.
TEST(ClientVocabulary, PrivateMessagesLieAboveWmUserAndShareOnlyByReceiver) {
  EXPECT_EQ(WM_USER + 1, UM_SETFOCUS);
  EXPECT_EQ(UM_PROMPT_SHOWHINT, UM_TR_SETRANGE);  // prompt line / time ruler
  EXPECT_EQ(UM_TIMETEXT, UM_TR_SETFORMAT);        // client, time line / time ruler
  EXPECT_EQ(4312u, UM_CHILDDRAGBASE);
  EXPECT_EQ(20480u, UM_SSND_PLAY);
}

TEST(ClientVocabulary, CommandIdsOfTheViewsAndKeys) {
  EXPECT_EQ(161u, IDM_VIEW_TODAY);
  EXPECT_EQ(165u, IDM_VIEW_WEEK);
  EXPECT_EQ(10177u, IDM_VIEW_PHONEBOOK);
  EXPECT_EQ(IDM_OPENAS_WEEK - 10000, IDM_VIEW_WEEK);
  EXPECT_EQ(89u, IDM_KEY_VERIFY);
  EXPECT_STREQ("Zorvel.Client", kClientClass);
  EXPECT_STREQ("OLM.TimeRule", kTimeRuleClass);
}

TEST(ClientState, ResetPointsTheEditedNotesAtItsOwnNote) {
  ClientState state;
  state.activeDialog = 77;
  state.memoItem.assign(30, 1);
  std::strcpy(state.phoneText, "555");
  ResetClientState(&state, 5);
  EXPECT_EQ(5, state.role);
  EXPECT_EQ(&state.note, state.editNote);
  EXPECT_EQ(&state.note, state.rulerNote);
  EXPECT_EQ(0u, state.activeDialog);
  EXPECT_TRUE(state.memoItem.empty());
  EXPECT_EQ('\0', state.phoneText[0]);
}

}  // namespace
}  // namespace olm
