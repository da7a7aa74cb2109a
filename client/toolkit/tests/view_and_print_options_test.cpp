/*
 * Checks how view options, print options and the saved view go into the profile and come back. The
 * client is replaced by a table of small services that read and record into a FakeClient, reached
 * through one global pointer. A test seeds that client or writes the profile directly, runs a load
 * or save with the profile open, then checks the stored text and what the services were handed.
 * Tests that depend on the date fix the clock first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/core/profile_value_text.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/print_options_profile.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/saved_state.h"
#include "client/toolkit/saved_view.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/tests/toolkit_test_support.h"
#include "client/toolkit/view_options.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"

namespace olm {
namespace {

// The client's side of the options and the view, as the views and dialogs
// would register it.
struct FakeClient {
  uint32_t words[kViewOptionSlots] = {};
  std::vector<std::string> applied;
  NoteRecord request;
  uint8_t kind = 2;
  std::vector<std::pair<NoteRecord, uint8_t>> requested;
  // Start values that no expected call passes, here and in the three fields below, so a service
  // that was not called can be told from one called with an empty name or 0.
  std::string group = "unset";
  uint32_t groupId = 99;
  int typeSet = -1;
  int viewedTypeSet = -1;
  int lookUp = 0;  // result of the group lookup
  uint32_t lookUpId = 0;
  std::vector<ULONG> posted;
};
// The service lambdas capture nothing, so they find the running test's client here. Valid only
// between SetUp and TearDown.
FakeClient* g_client = nullptr;

// The slot is a template argument, which lets both lambdas use it without a capture. Each set is
// logged as text, such as "5=1", so a test can compare slots, values and order at once.
template <int slot>
ViewOptionService Slot() {
  return {[] { return g_client->words[slot]; },
          [](uint32_t v) {
            g_client->words[slot] = v;
            g_client->applied.push_back(std::to_string(slot) + "=" + std::to_string(v));
          }};
}

class ViewAndPrintOptionsTest : public testing::ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    g_client = &client_;
    InitNoteRecord(&client_.request);
    StateServices s;
    // Only these six slots get a service. Slots 2 to 4 must stay without one, since the first test
    // relies on their values surviving without a client to hold them.
    s.viewOptions[0] = Slot<0>();
    s.viewOptions[1] = Slot<1>();
    s.viewOptions[5] = Slot<5>();
    s.viewOptions[7] = Slot<7>();
    s.viewOptions[9] = Slot<9>();
    s.viewOptions[10] = Slot<10>();
    s.getSummaryRequest = [](NoteRecord* r, uint8_t* kind) {
      *r = g_client->request;
      *kind = g_client->kind;
      return 0;
    };
    s.requestSummary = [](const NoteRecord& r, uint8_t kind) {
      g_client->requested.emplace_back(r, kind);
      return 0;
    };
    s.setViewGroup = [](const char* name, uint32_t id) {
      g_client->group = name;
      g_client->groupId = id;
      return 0;
    };
    s.setSummaryNoteType = [](uint16_t type) {
      g_client->typeSet = type;
      return 0;
    };
    s.setViewedNoteType = [](uint16_t type) {
      g_client->viewedTypeSet = type;
      return 0;
    };
    // Ignores the id asked for and fills in the name even when the result is a failure, so a test
    // can see that a failed lookup's name is not used.
    s.lookUpGroup = [](uint32_t, uint32_t* found, char* name, size_t size) {
      *found = g_client->lookUpId;
      std::snprintf(name, size, "Family");
      return g_client->lookUp;
    };
    s.postToClient = [](ULONG msg, MPARAM, MPARAM) { g_client->posted.push_back(msg); };
    SetStateServices(s);
  }
  void TearDown() override {
    // The services go first because they dereference g_client; the base fixture goes last because
    // it ends the anchor block.
    SetStateServices(StateServices{});
    sys::SetNowSource(nullptr);
    g_client = nullptr;
    ToolkitTest::TearDown();
  }
  // Runs f with the profile open and closes it afterwards, so each load reads what was really
  // stored. The result of f is handed back for the caller to check.
  template <typename F>
  int InProfile(F f) {
    EXPECT_EQ(OpenProfile(hab_, "*"), 0);
    const int rc = f();
    OpenProfile(hab_, nullptr);
    return rc;
  }
  static uint32_t T(int y, int mo, int d, int h = 0, int mi = 0) {
    return static_cast<uint32_t>(sys::FixedZoneTime(y, mo, d, h, mi, 0));
  }
  FakeClient client_;
};

TEST_F(ViewAndPrintOptionsTest, ViewOptionsKeepTheSlotsOfOtherClients) {
  // Written by a client that also used slots 2 to 4.
  std::vector<int32_t> stored = {221, 88, 0x1234, 0x7FFF0200, 22, 33, 44, 0x10001, 0, 0x10007};
  // Two integers precede the slots, so slot n is element 2 + n and slot 10 is element 12.
  stored.resize(22, 0);
  stored[2 + 10] = 0x80;
  StoreText(kProfileApp, kKeyViewOptionsInfo, FormatIntArrayText(stored.data(), 22));
  ASSERT_EQ(InProfile([&] { return LoadViewOptions(hab_, kProfileApp); }), 0);
  // Slots 5 and 7 were stored as 0x10001 and 0x10007 but arrive as 1 and 7: only their low words
  // are applied. Slot 1 keeps all 32 bits, 0x7FFF0200 being 2147418624.
  EXPECT_EQ(client_.applied, (std::vector<std::string>{"0=4660", "1=2147418624", "5=1", "7=7", "9=0", "10=128"}));
  EXPECT_TRUE(ViewOptionsLoadAccepted());

  client_.words[0] = 0x10001;  // only the low word is the window option word
  ASSERT_EQ(InProfile([&] { return SaveViewOptions(hab_, kProfileApp); }), 0);
  // The leading 22 counts the integers that follow. The version is written as 220 although 221 was
  // loaded, and 22, 33 and 44 are carried over from that load.
  EXPECT_EQ(StoredText(kProfileApp, kKeyViewOptionsInfo),
            "22;220;88;1;2147418624;22;33;44;1;0;7;0;0;128;0;0;0;0;0;0;0;0;0;");

  // A refused load applies nothing, and the unused slots are not kept.
  stored[0] = 219;
  StoreText(kProfileApp, kKeyViewOptionsInfo, FormatIntArrayText(stored.data(), 22));
  client_.applied.clear();
  EXPECT_EQ(InProfile([&] { return LoadViewOptions(hab_, kProfileApp); }), -1);
  EXPECT_TRUE(client_.applied.empty());
  ASSERT_EQ(InProfile([&] { return SaveViewOptions(hab_, kProfileApp); }), 0);
  // rfind at position 0 tests for a prefix. Slots 2 to 4 are now 0, while slot 5 is still 1
  // because the client kept its words when the load was refused.
  EXPECT_EQ(StoredText(kProfileApp, kKeyViewOptionsInfo).rfind("22;220;88;1;2147418624;0;0;0;1;", 0), 0u);
}

TEST_F(ViewAndPrintOptionsTest, PrintOptionsUpgradedOrDefaulted) {
  // Version 90: 360 bytes, accepted and upgraded.
  std::vector<uint8_t> v90(360, 0xAB);
  v90[0] = 90;
  v90[1] = 0;
  StoreBytes(kProfileApp, kKeyPrintOptions, v90.data(), 360);
  // A filler unlike any expected byte: had the load left the tail alone, the checks for 0 from
  // byte 360 on would fail.
  ProcessPrintOptions().fill(0xEE);
  ASSERT_EQ(InProfile([&] { return LoadPrintOptions(hab_, kProfileApp); }), 0);
  PrintOptionsRecord& r = ProcessPrintOptions();
  EXPECT_EQ(PrintOptionsVersion(r), 220);
  EXPECT_EQ(r[2], 0xAB);
  EXPECT_EQ(r[359], 0xAB);
  EXPECT_EQ(r[360], 0);  // what version 220 added starts clear
  EXPECT_EQ(r[479], 0);

  // Version 300: refused, the defaults.
  std::vector<uint8_t> v300(480, 0xCD);
  // The version is a 16-bit number, low byte first: 300 is stored as 44 and 1, since 1 * 256 + 44
  // = 300.
  v300[0] = 300 & 0xFF;
  v300[1] = 300 >> 8;
  StoreBytes(kProfileApp, kKeyPrintOptions, v300.data(), 480);
  // A refused record still gives 0, because the defaults take its place; a refused load of the
  // view options gives -1.
  ASSERT_EQ(InProfile([&] { return LoadPrintOptions(hab_, kProfileApp); }), 0);
  EXPECT_EQ(PrintOptionsVersion(r), 220);
  EXPECT_EQ(r[2], 0);

  // The current version stands as it is and is saved whole.
  std::vector<uint8_t> v220(480, 0x11);
  v220[0] = 220;
  v220[1] = 0;
  StoreBytes(kProfileApp, kKeyPrintOptions, v220.data(), 480);
  ASSERT_EQ(InProfile([&] { return LoadPrintOptions(hab_, kProfileApp); }), 0);
  EXPECT_EQ(r[479], 0x11);
  // Changes the last byte only. The profile still holds 0x11 there, so reading 0x22 after the
  // reload shows that the save reached the end of the record.
  r[479] = 0x22;
  ASSERT_EQ(InProfile([&] { return SavePrintOptions(hab_, kProfileApp); }), 0);
  ASSERT_EQ(InProfile([&] { return LoadPrintOptions(hab_, kProfileApp); }), 0);
  EXPECT_EQ(r[479], 0x22);

  // A 360-byte record of another version is not taken.
  std::vector<uint8_t> short210(360, 0x33);
  short210[0] = 210;
  short210[1] = 0;
  StoreBytes(kProfileApp, kKeyPrintOptions, short210.data(), 360);
  ASSERT_EQ(InProfile([&] { return LoadPrintOptions(hab_, kProfileApp); }), 0);
  EXPECT_EQ(r[2], 0);

  // The printing dialogs' own defaults and upgrade when registered.
  StateServices s = GetStateServices();
  // Changes a copy of the registered services, so the others stay in place. The 'N' marks the
  // record as made by this function, and the application name used below has no stored options,
  // which leads to the defaults.
  s.initPrintOptions = [](uint8_t* rec) {
    std::memset(rec, 0, 480);
    rec[0] = 220;
    rec[10] = 'N';
  };
  SetStateServices(s);
  ASSERT_EQ(InProfile([&] { return LoadPrintOptions(hab_, "Nothing here"); }), 0);
  EXPECT_EQ(r[10], 'N');
}

TEST_F(ViewAndPrintOptionsTest, AWeekViewSavedLastMonthComesBackAsThisWeek) {
  // Saved on Wednesday 1998-03-11 showing that week (Sunday to Saturday).
  sys::SetFixedNow(T(1998, 3, 11, 10));
  client_.request.granularity = kUnitWeek;
  client_.request.startTime = T(1998, 3, 8);
  // Ends are inclusive: the last second of Saturday, one before the next Sunday's midnight.
  client_.request.endTime = T(1998, 3, 15) - 1;
  client_.request.duration = client_.request.endTime - client_.request.startTime;
  client_.request.type = 2;
  client_.request.ownerId = 77;
  client_.kind = kSummaryKindSchedule;
  ASSERT_EQ(InProfile([&] { return SaveViewInfo(hab_, kProfileApp); }), 0);
  EXPECT_EQ(StoredText(kProfileApp, kKeyViewInfo), "5;210;20;2;1;480;");

  // Restored on Thursday 1998-04-09, after the change to daylight time.
  sys::SetFixedNow(T(1998, 4, 9, 15));
  ASSERT_EQ(InProfile([&] { return RestoreViewInfo(hab_, kProfileApp); }), 0);
  ASSERT_EQ(client_.requested.size(), 1u);
  const NoteRecord& r = client_.requested[0].first;
  EXPECT_EQ(client_.requested[0].second, kSummaryKindSchedule);
  // The week moves by 28 days, from 8 March to 5 April. Both ends must be local midnights: adding
  // 28 * 86400 seconds would put the end an hour off once daylight time has begun.
  EXPECT_EQ(r.startTime, T(1998, 4, 5));
  EXPECT_EQ(r.endTime, T(1998, 4, 12) - 1);
  EXPECT_EQ(r.duration, r.endTime - r.startTime);
  // The owner 77 of the saved request is not brought back.
  EXPECT_EQ(r.ownerId, 0u);
  EXPECT_EQ(client_.typeSet, 2);
  EXPECT_EQ(client_.group, "");
  EXPECT_EQ(client_.groupId, 0u);
  EXPECT_EQ(client_.posted, std::vector<ULONG>{UM_VIEWTITLE});

  // A view saved outside its range comes back unchanged.
  sys::SetFixedNow(T(1998, 5, 1));
  client_.requested.clear();
  // The client's request still shows the week of 8 March, since restoring only records into the
  // requested list. On 1 May that week no longer holds the current time.
  ASSERT_EQ(InProfile([&] { return SaveViewInfo(hab_, kProfileApp); }), 0);
  sys::SetFixedNow(T(1998, 6, 1));
  ASSERT_EQ(InProfile([&] { return RestoreViewInfo(hab_, kProfileApp); }), 0);
  EXPECT_EQ(client_.requested[0].first.startTime, T(1998, 3, 8));
}

TEST_F(ViewAndPrintOptionsTest, MovingOtherKindsKeepsTheDuration) {
  NoteRecord r;
  InitNoteRecord(&r);
  r.granularity = kUnitDay;
  r.startTime = T(1998, 3, 8, 8);
  r.duration = 3600 * 10;
  r.endTime = r.startTime + r.duration;
  const NoteRecord moved = MoveViewToNow(r, 6, true, T(1998, 3, 20, 12));
  // The start becomes midnight of the new day, not 08:00; the ten hours, 36000 seconds, are kept.
  EXPECT_EQ(moved.startTime, T(1998, 3, 20));
  EXPECT_EQ(moved.endTime, T(1998, 3, 20) + 36000);
  EXPECT_EQ(MoveViewToNow(r, 2, true, T(1998, 3, 8, 9)).startTime, r.startTime);  // still inside
  // With the flag false the view stays where it was, although the 20th lies outside it.
  EXPECT_EQ(MoveViewToNow(r, 2, false, T(1998, 3, 20)).startTime, r.startTime);
}

TEST_F(ViewAndPrintOptionsTest, SavedViewsGroupsKindsAndRefusals) {
  sys::SetFixedNow(T(1998, 3, 11, 10));
  client_.request.groupId = 5;
  client_.request.type = 4;
  client_.kind = 9;  // phone book
  ASSERT_EQ(InProfile([&] { return SaveViewInfo(hab_, kProfileApp); }), 0);

  client_.lookUpId = 5;
  ASSERT_EQ(InProfile([&] { return RestoreViewInfo(hab_, kProfileApp); }), 0);
  EXPECT_EQ(client_.group, "Family");
  EXPECT_EQ(client_.groupId, 5u);
  // For this kind the type goes to the other service, and as 0 although the request had 4; the -1
  // below shows that the summary's type was left alone.
  EXPECT_EQ(client_.viewedTypeSet, 0);
  EXPECT_EQ(client_.typeSet, -1);

  // The lookup still reports id 5, so the failing result alone must clear the group, both in the
  // view and in the request.
  client_.lookUp = -1;  // the group is gone
  ASSERT_EQ(InProfile([&] { return RestoreViewInfo(hab_, kProfileApp); }), 0);
  EXPECT_EQ(client_.group, "");
  EXPECT_EQ(client_.groupId, 0u);
  EXPECT_EQ(client_.requested.back().first.groupId, 0u);

  // ViewInfo of version 209 refuses the saved view.
  StoreText(kProfileApp, kKeyViewInfo, "5;209;20;2;1;480;");
  client_.requested.clear();
  EXPECT_EQ(InProfile([&] { return RestoreViewInfo(hab_, kProfileApp); }), -1);
  EXPECT_TRUE(client_.requested.empty());
  // Restoring by state part meets the same refused text and fails too.
  EXPECT_NE(RestoreWindowState(hab_, 0, kStatePartView), 0);

  // The default view: a day view of today, no group, no type filter.
  client_.posted.clear();
  ASSERT_EQ(InProfile([&] { return DefaultViewInfo(hab_, kProfileApp); }), 0);
  ASSERT_EQ(client_.requested.size(), 1u);
  EXPECT_EQ(client_.requested[0].first.granularity, kUnitDay);
  // The start is left at 0 instead of being filled with the fixed date.
  EXPECT_EQ(client_.requested[0].first.startTime, 0u);
  EXPECT_EQ(client_.requested[0].second, kSummaryKindSchedule);
  EXPECT_EQ(client_.typeSet, 0);
  EXPECT_EQ(client_.posted, std::vector<ULONG>{UM_VIEWTITLE});
}

TEST_F(ViewAndPrintOptionsTest, AResetOfTheViewKeepsViewModelButStopsItsRestoring) {
  sys::SetFixedNow(T(1998, 3, 11, 10));
  ASSERT_EQ(SaveWindowState(hab_, 0, kStatePartView), 0);
  uint32_t restore = 0;
  QuerySavedStateFlags(hab_, 3, &restore);
  EXPECT_EQ(restore, kStatePartView);
  ASSERT_EQ(ResetWindowState(hab_, 0, kStatePartView), 0);
  QuerySavedStateFlags(hab_, 3, &restore);
  EXPECT_EQ(restore, 0u);
  // Saving and resetting above manage the profile themselves; it is opened here only for the size
  // query, and TearDown closes it.
  ASSERT_EQ(OpenProfile(hab_, "*"), 0);
  ULONG size = 0;
  EXPECT_TRUE(PrfQueryProfileSize(CurrentProfile(), kProfileApp, kKeyViewModel, &size));
  EXPECT_EQ(size, 480u);
}

}  // namespace
}  // namespace olm
