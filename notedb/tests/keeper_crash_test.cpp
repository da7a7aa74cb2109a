// The keeper killed (SIGKILL) at many points of a script of changes: after
// every restart each change it had answered is there, the files a killed
// keeper had changed are repaired by the builder before the keeper serves
// again, and at the end every index agrees with the data files, with no
// control number twice.
//
// The script is made round by round from what the database holds: a burst
// of note and item changes is written to the keeper's queue, and the
// keeper is killed once a random number of them has been answered (its
// buffer returned), after a random further pause. Changes are answered in
// the order they were sent, so after the restart the database must hold
// exactly the state after some prefix of the burst that is at least as
// long as the answered part.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer_header.h"
#include "notedb/isam/index_check.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_rig.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/file.h"

namespace notedb::testing {
namespace {

enum class Op { kSchedule, kReset, kKill, kAddItem, kUpdateItem, kDeleteItem };

struct Change {
  Op op;
  uint32_t number;
  std::string text;
  uint32_t start = 0;
};

struct NoteState {
  std::string what;
  uint32_t start = 0;
  bool operator==(const NoteState&) const = default;
};

struct Model {
  std::map<uint32_t, NoteState> notes;
  std::map<uint32_t, std::string> items;
  bool operator==(const Model&) const = default;

  void Apply(const Change& c) {
    switch (c.op) {
      case Op::kSchedule:
      case Op::kReset:
        notes[c.number] = {c.text, c.start};
        break;
      case Op::kKill:
        notes.erase(c.number);
        break;
      case Op::kAddItem:
      case Op::kUpdateItem:
        items[c.number] = c.text;
        break;
      case Op::kDeleteItem:
        items.erase(c.number);
        break;
    }
  }
};

// Item texts are compared by what a one-note reply shows of them.
constexpr size_t kShownText = 400;

class KeeperCrashTest : public KeeperRig {
 protected:
  void SetUp() override {
    KeeperRig::SetUp();
    StartService();
    StartKeeper();
  }

  // The next burst of changes, made from the current model.
  std::vector<Change> MakeBurst(const Model& m, std::mt19937& rng) {
    std::vector<Change> burst;
    Model after = m;
    const int n = 6 + static_cast<int>(rng() % 10);
    for (int i = 0; i < n; ++i) {
      const int kind = static_cast<int>(rng() % 6);
      Change c;
      const std::string tag = "#" + std::to_string(++changes_);
      const auto pick = [&](const auto& map) {
        auto it = map.begin();
        std::advance(it, rng() % map.size());
        return it->first;
      };
      if (kind == 1 && !after.notes.empty()) {
        c = {Op::kReset, pick(after.notes), "reset" + tag, Day(1998, 3, 1) + static_cast<uint32_t>(rng() % 2000) * 600};
      } else if (kind == 2 && !after.notes.empty()) {
        c = {Op::kKill, pick(after.notes), ""};
      } else if (kind == 3) {
        c = {Op::kAddItem, nextItem_++, "item" + tag + ":" + std::string(rng() % 900, 'x')};
      } else if (kind == 4 && !after.items.empty()) {
        c = {Op::kUpdateItem, pick(after.items), "update" + tag + ":" + std::string(rng() % 900, 'y')};
      } else if (kind == 5 && !after.items.empty()) {
        c = {Op::kDeleteItem, pick(after.items), ""};
      } else {
        c = {Op::kSchedule, nextNote_++, "new" + tag, Day(1998, 3, 1) + static_cast<uint32_t>(rng() % 2000) * 600};
      }
      after.Apply(c);
      burst.push_back(c);
    }
    return burst;
  }

  void SendChange(const Change& c) {
    switch (c.op) {
      case Op::kSchedule:
      case Op::kReset:
      case Op::kKill: {
        olm::NoteRecord note = MakeNote(c.number, c.start, c.start + 1800);
        olm::SetFieldText(note.what, c.text);
        if (c.op == Op::kKill) olm::SetFieldText(note.what, "");
        SendNote(c.op == Op::kSchedule ? olm::kScheduleNote : c.op == Op::kReset ? olm::kResetNote : olm::kKillNote,
                 note);
        break;
      }
      case Op::kAddItem:
      case Op::kUpdateItem:
      case Op::kDeleteItem: {
        const std::vector<uint8_t> item = MakeTextItem(c.number, olm::kItemMemoText, 0, c.text);
        Send(c.op == Op::kAddItem ? olm::kAddItem : c.op == Op::kUpdateItem ? olm::kUpdateItem : olm::kDeleteItem,
             item);
        break;
      }
    }
  }

  // What the keeper holds of every note and item the script ever made.
  Model Observe() {
    Model seen;
    for (uint32_t number = kFirstNote; number < nextNote_; ++number) {
      olm::NoteRecord note;
      if (Fetch(number, &note)) seen.notes[number] = {std::string(olm::FieldText(note.what)), note.startTime};
    }
    for (uint32_t number = kFirstItem; number < nextItem_; ++number) {
      const size_t before = ReceivedWith(olm::kItemReply).size();
      const size_t returnsBefore = ReceivedWith(olm::kReturnBuffer).size();
      Send(olm::kReadItem, MakeTextItem(number, 0, 0, ""));
      const std::vector<ServiceElement> replies = WaitFor(olm::kItemReply, before + 1);
      if (replies.size() <= before) {
        ADD_FAILURE() << "no reply to ReadItem " << number;
        continue;
      }
      const ServiceElement& r = replies.back();
      // An item too long for the request's buffer comes in a buffer of its
      // own, and the request's buffer goes back after the reply: waited for
      // here, or it could be recorded after this look and be counted as an
      // answered change of the next round (which then asks for one change
      // more than the keeper answered). The reply's length tells, not its
      // text: the stand-in shows the end of every text this script writes.
      if (r.length > kReadItemBufferSize) {
        EXPECT_TRUE(WaitForReturns(returnsBefore + 1)) << "the request's buffer of ReadItem " << number;
      }
      if (r.count > 0 && r.payload.size() > olm::kItemValueOffset) {
        const char* text = reinterpret_cast<const char*>(r.payload.data() + olm::kItemValueOffset);
        seen.items[number] = std::string(olm::FieldText(text, r.payload.size() - olm::kItemValueOffset));
      }
    }
    return seen;
  }

  // What `seen` holds otherwise than `expected`, one line per note or item.
  static std::string Differences(const Model& expected, const Model& seen) {
    std::string out;
    const auto text = [](const std::string& t) {
      return t.size() > 24 ? t.substr(0, 24) + "... (" + std::to_string(t.size()) + " characters)" : t;
    };
    const auto compare = [&](const char* kind, const auto& want, const auto& got, const auto& show) {
      for (const auto& [number, value] : want) {
        auto it = got.find(number);
        if (it == got.end()) {
          out += std::string("  ") + kind + " " + std::to_string(number) + " missing (" + show(value) + ")\n";
        } else if (!(it->second == value)) {
          out += std::string("  ") + kind + " " + std::to_string(number) + " is " + show(it->second) + ", not " +
                 show(value) + "\n";
        }
      }
      for (const auto& [number, value] : got) {
        if (!want.count(number)) {
          out += std::string("  ") + kind + " " + std::to_string(number) + " extra (" + show(value) + ")\n";
        }
      }
    };
    compare("note", expected.notes, seen.notes,
            [&](const NoteState& n) { return text(n.what) + " at " + std::to_string(n.start); });
    compare("item", expected.items, seen.items, text);
    return out;
  }

  static Model Shown(Model m) {
    for (auto& [number, text] : m.items) text = text.substr(0, std::min(text.size(), kShownText));
    return m;
  }

  // The buffer Send makes for a ReadItem: a header and one record.
  static constexpr size_t kReadItemBufferSize = olm::kServiceBufferHeaderSize + olm::kBufferRecordSize;
  static constexpr uint32_t kFirstNote = 700000;
  static constexpr uint32_t kFirstItem = 500000;
  uint32_t nextNote_ = kFirstNote;
  uint32_t nextItem_ = kFirstItem;
  int changes_ = 0;
};

TEST_F(KeeperCrashTest, EveryAnsweredChangeSurvivesAKillAndEveryIndexAgrees) {
  std::mt19937 rng(20260516);
  Model model;
  size_t returned = 0;  // buffers returned so far, all rounds
  int repairs = 0;
  constexpr int kRounds = 14;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<Change> burst = MakeBurst(model, rng);
    const size_t killAfter = rng() % (burst.size() + 1);
    for (const Change& c : burst) SendChange(c);
    ASSERT_TRUE(WaitForReturns(returned + killAfter));
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % 3000));  // somewhere inside the next change
    KillKeeper();
    const size_t answered = ReceivedWith(olm::kReturnBuffer).size() - returned;

    const size_t rebuildsBefore = KeeperLogCount("Call to RebuildISAM");
    StartKeeper();
    const Model seen = Shown(Observe());
    // The database holds the state after some prefix of the burst of at
    // least the answered length.
    int prefix = -1;
    Model candidate = model;
    for (size_t p = 0; p <= burst.size(); ++p) {
      if (p > 0) candidate.Apply(burst[p - 1]);
      if (p >= answered && Shown(candidate) == seen) {
        prefix = static_cast<int>(p);
        model = candidate;
        break;
      }
    }
    if (prefix < 0) {
      static const char* const kOps[] = {"schedule", "reset", "kill", "add item", "update item", "delete item"};
      std::string why = "the burst:\n";
      for (const Change& c : burst) {
        why += "  " + std::string(kOps[static_cast<int>(c.op)]) + " " + std::to_string(c.number) + " " +
               c.text.substr(0, 24) + "\n";
      }
      Model after = model;
      for (size_t p = 0; p <= burst.size(); ++p) {
        if (p > 0) after.Apply(burst[p - 1]);
        if (p >= answered) why += "after " + std::to_string(p) + ":\n" + Differences(Shown(after), seen);
      }
      const Model again = Shown(Observe());
      why += again == seen ? "a second look sees the same\n" : "a second look differs:\n" + Differences(seen, again);
      why += KeeperLog().substr(KeeperLog().size() > 4000 ? KeeperLog().size() - 4000 : 0);
      FAIL() << "no state after " << answered << " or more of " << burst.size() << " changes matches\n" << why;
    }
    if (prefix > 0) {
      EXPECT_GT(KeeperLogCount("Call to RebuildISAM"), rebuildsBefore) << "a killed keeper's files are repaired";
      ++repairs;
    }
    returned = ReceivedWith(olm::kReturnBuffer).size();
  }
  EXPECT_GT(repairs, kRounds / 2);
  ASSERT_EQ(StopKeeper(), 0);

  // Every index against the data files, with the keeper gone.
  ASSERT_EQ(sys::ChangeDirectory(DatabaseDir()), 0);
  ASSERT_EQ(OpenDatabase(2, kOpenRebuildNotAllowed), 0);
  std::set<uint32_t> live;
  for (const olm::NoteRecord& n : AllNotes()) {
    EXPECT_TRUE(live.insert(n.controlNumber).second) << "control number " << n.controlNumber << " twice";
  }
  std::set<uint32_t> expected;
  for (const auto& [number, state] : model.notes) expected.insert(number);
  EXPECT_EQ(live, expected);
  for (int index : {2, 3, 4, 5, 6, 7, 8}) {
    SCOPED_TRACE("index " + std::to_string(index));
    EXPECT_TRUE(isam::CheckIndex(index).empty());
  }
  const auto positions = [](int index) {
    std::multiset<uint32_t> p;
    for (const isam::IndexEntry& e : isam::ListIndex(index)) p.insert(e.position);
    return p;
  };
  const std::multiset<uint32_t> notePositions = positions(kNoteControlIndex);
  EXPECT_EQ(notePositions.size(), model.notes.size());
  EXPECT_EQ(std::set<uint32_t>(notePositions.begin(), notePositions.end()).size(), notePositions.size());
  for (int index : {kNoteTimeIndex, kNoteTypeTimeIndex, kNoteDueIndex, kNoteTypeDueIndex}) {
    EXPECT_EQ(positions(index), notePositions) << "index " << index;
  }
  EXPECT_EQ(positions(kItemControlIndex).size(), model.items.size());
  EXPECT_EQ(positions(kItemMatchIndex), positions(kItemControlIndex));
  for (const auto& [number, state] : model.notes) {
    olm::NoteRecord n;
    n.controlNumber = number;
    ASSERT_EQ(GetNoteByControlNumber(&n), 0);
    EXPECT_EQ(olm::FieldText(n.what), state.what);
    EXPECT_EQ(n.startTime, state.start);
  }
  CloseDatabase();
}

}  // namespace
}  // namespace notedb::testing
