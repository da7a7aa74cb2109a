// The reporter's answers to posted notes, sent for real to a service that
// the test brings up (with the real keeper, and the real zorvel as the
// service's own reporter); the test process plays a second reporter's
// window thread by calling HandlePostedNote itself.
#include "client/app/reporter_posting.h"

#include <gtest/gtest.h>

#include <cstring>

#include "client/app/client_context.h"
#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "platform/system/clock.h"
#include "platform/system/critical_section.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::PollUntil;

// Each test starts from a connected back end and a state_ whose note is due now, start-posted and
// of the detailed kind, so a test changes just the field it is about. HandlePostedNote sends the
// answer and also leaves its request ID in reminderResult, which lets both ends be checked.
class ReporterPostingTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    for (const char* program : {"olmserve", "olmkeep", "olmbuild", "zorvel"}) Install(program, program);
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    ASSERT_EQ(ConnectAsClient(), 0);
    SetChimeSettleMillisecondsForTesting(0);
    ResetClientState(&state_, 4);
    InitNoteRecord(&state_.note);
    state_.note.controlNumber = 4242;
    state_.note.postingTime = Now();
    state_.note.status = kStatusStartPosted;
    state_.note.postType = kPostDetailed;
    SetFieldText(state_.note.what, "Call the plumber");
  }
  // The hold sits in the process context, which outlives the fixture; left set, it would make the
  // next test's note be handed back too.
  void TearDown() override {
    SetHold(0);
    BackEndRig::TearDown();
  }
  uint32_t Now() const { return static_cast<uint32_t>(sys::Now()); }
  void SetHold(uint32_t until) {
    sys::CriticalSection lock;
    ProcessContext().holdUntil = until;
  }
  bool ServiceGot(int id) { return HasLogEntry(ServiceLog(), "Request ID: %d", id); }

  ClientState state_;
};

// The hold ends 600 seconds ahead, so a note due now falls inside it. The result is known when the
// call returns, but the service logs in its own process and has to be polled.
TEST_F(ReporterPostingTest, ANoteArrivingWhileRemindersAreHeldIsHandedBackAtOnce) {
  SetHold(Now() + 600);
  EXPECT_EQ(HandlePostedNote(0, &state_), 0);
  EXPECT_EQ(state_.reminderResult, kCancelPostNote);
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kCancelPostNote); }));
  EXPECT_EQ(LogText().find("Reminder dialog not available"), std::string::npos);
}

TEST_F(ReporterPostingTest, ANeverPostedNoteIsClosedWithoutAReminder) {
  state_.note.postType = kPostNever;
  EXPECT_EQ(HandlePostedNote(0, &state_), 0);
  EXPECT_EQ(state_.reminderResult, kCloseNote);
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kCloseNote); }));
  EXPECT_NE(LogText().find("Attempt to post NonPost note; CN: %ld"), std::string::npos);
}

TEST_F(ReporterPostingTest, AShownReminderIsAnsweredWithCloseNote) {
  EXPECT_EQ(HandlePostedNote(0, &state_), 0);
  EXPECT_EQ(state_.reminderResult, kCloseNote);
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kCloseNote); }));
}

// The item is the fixed part plus 16 bytes of value, of which "memo text" takes 10 with its
// closing zero. It has to be sized before InitItemRecord writes into it. An empty memoItem
// afterwards shows that the handler has used it up.
TEST_F(ReporterPostingTest, ANoteWithItsMemoGoesBackInOneBuffer) {
  state_.note.ownerId = static_cast<uint32_t>(-3);
  state_.memoItem.assign(kItemFixedPartSize + 16, 0);
  InitItemRecord(state_.memoItem.data(), state_.memoItem.size());
  std::memcpy(state_.memoItem.data() + kItemValueOffset, "memo text", 10);
  EXPECT_EQ(HandlePostedNote(0, &state_), 0);
  EXPECT_TRUE(state_.memoItem.empty());
  EXPECT_TRUE(PollUntil([&] { return ServiceGot(kCloseNote); }));
}

// Kind 1 lets the status choose the tune, with -2 giving the warning and 0 the error tune. The
// other kinds are tried with status 0 to show that they override it: 2 takes the note's own tone,
// 3 to 5 a fixed chime, and 8 gives no tune.
TEST(ReminderTune, TheTuneFollowsTheChimeKindAndTheStatus) {
  {
    sys::CriticalSection lock;
    ContextRecord& c = ProcessContext();
    SetFieldText(c.timeChime, "time");
    SetFieldText(c.alarmChime, "alarm");
    SetFieldText(c.deferChime, "defer");
    SetFieldText(c.errorChime, "error");
    SetFieldText(c.warningChime, "warning");
  }
  NoteRecord n;
  InitNoteRecord(&n);
  SetFieldText(n.chimeTone, "own");
  struct Case {
    int16_t kind, status;
    const char* tune;
  };
  const Case cases[] = {{1, kStatusStartPosted, "time"}, {1, kStatusAlarmPosted, "alarm"},
                        {1, kStatusDeferredPosted, "defer"}, {1, -2, "warning"}, {1, 0, "error"},
                        {2, 0, "own"}, {3, 0, "time"}, {4, 0, "alarm"}, {5, 0, "defer"}, {8, 0, ""}};
  for (const Case& c : cases) {
    n.chimeKind = c.kind;
    n.status = c.status;
    EXPECT_EQ(ReminderTune(n), c.tune) << c.kind << "/" << c.status;
  }
}

}  // namespace
}  // namespace olm
