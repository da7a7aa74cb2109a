// Instance control numbers: a picker that remembers what it found gives
// exactly the numbers that asking the database afresh for every instance
// gives, in the cases where the order of candidates runs into taken ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <vector>

#include "foundation/note_record.h"
#include "notedb/instance_number_picker.h"
#include "notedb/keeper_database.h"
#include "notedb/note_store.h"
#include "notedb/repeating_notes.h"
#include "notedb/tests/keeper_test_support.h"

namespace notedb::testing {
namespace {

constexpr uint16_t kEveryMinute = 4;  // periodMask: repeat kind minute

// The database's numbers as the reference sees them: who holds each, and
// whether it is a dead record, with or without a memo of its own.
struct Held {
  bool dead = false;
  uint32_t owner = 0;
  bool ownMemo = false;
};
using Model = std::map<uint32_t, Held>;

Model ModelOfDatabase() {
  Model m;
  for (const olm::NoteRecord& n : AllNotes()) {
    m[n.controlNumber] = Held{n.status == olm::kStatusDead, n.ownerId,
                              n.memoNumber != 0 && (n.generalFlags & 0x0200) == 0};
  }
  return m;
}

// The order of candidates, asked afresh every time: the reference.
uint32_t ReferencePick(Model* m, uint32_t base, int index, uint32_t owner, std::initializer_list<uint32_t> excluded) {
  auto isExcluded = [&](uint32_t n) {
    for (uint32_t e : excluded) {
      if (e != 0 && e == n) return true;
    }
    return n == 0;
  };
  auto take = [&](uint32_t n, bool reuse) {
    auto it = m->find(n);
    if (it == m->end()) return true;
    const Held& h = it->second;
    if (!reuse || !h.dead || h.owner != owner || h.ownMemo || owner == static_cast<uint32_t>(-1)) return false;
    m->erase(it);
    return true;
  };
  const uint32_t low = base % 256;
  auto candidate = [&](int k) { return base / static_cast<uint32_t>(k + 1) + low; };
  uint32_t c = candidate(index);
  if (isExcluded(c)) ++c;
  if (!isExcluded(c) && take(c, false)) return c;
  for (int k = 1; k <= index + 1; ++k) {
    if (k == index) continue;
    const uint32_t n = candidate(k);
    if (isExcluded(n)) continue;
    if (take(n, true)) return n;
  }
  for (uint32_t n = candidate(index); n != 0; ++n) {
    if (isExcluded(n)) continue;
    if (take(n, true)) return n;
  }
  return 0;
}

// The numbers a new chain of `count` instances gets: the first pick, then
// one pick ahead of each instance stored.
std::vector<uint32_t> ReferenceChain(Model m, uint32_t base, int count, uint32_t owner) {
  std::vector<uint32_t> chain;
  uint32_t next = ReferencePick(&m, base, 1, owner, {0});
  for (int i = 1; i <= count && next != 0; ++i) {
    const uint32_t number = next;
    next = i >= count ? 0 : ReferencePick(&m, base, i + 1, owner, {0, number});
    m[number] = Held{false, owner, false};
    chain.push_back(number);
  }
  return chain;
}

class InstanceNumberPickerTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    Open();
  }

  olm::NoteRecord Repeating(uint32_t number, int count, uint32_t owner) {
    olm::NoteRecord n = MakeNote(number, Day(1998, 3, 2, 10), Day(1998, 3, 2, 10, 1), olm::kNoteMeeting,
                                 olm::kStatusStartPending);
    n.periodMask = kEveryMinute;
    n.instance = static_cast<uint16_t>(count);
    n.granularity = 4;
    n.ownerId = owner;
    return n;
  }

  // What the keeper does with ScheduleNote.
  void Schedule(olm::NoteRecord n) {
    ASSERT_EQ(ExpandIfRepeating(&n), 0);
    n.specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
    ASSERT_EQ(AddNote(n), 0);
  }

  std::vector<uint32_t> StoredChain(uint32_t base) {
    std::vector<uint32_t> chain;
    olm::NoteRecord n;
    n.controlNumber = base;
    if (GetNoteByControlNumber(&n) != 0) return chain;
    for (uint32_t next = n.spareA; next != 0 && chain.size() < 70000;) {
      chain.push_back(next);
      olm::NoteRecord s;
      s.controlNumber = next;
      if (GetNoteByControlNumber(&s) != 0) break;
      next = s.spareA;
    }
    return chain;
  }
};

TEST_F(InstanceNumberPickerTest, ChainsGetTheNumbersOfTheOrderOfCandidates) {
  // Each case: notes already stored, then a chain of `count` instances.
  struct Case {
    const char* what;
    uint32_t base;
    int count;
    std::vector<std::pair<uint32_t, int>> earlierChains;  // base, count
    std::vector<std::pair<uint32_t, Held>> records;       // number, holder
  };
  const uint32_t p = 887900000;
  const uint32_t low = p % 256;
  const std::vector<Case> cases = {
      {"nothing in the way", p, 300, {}, {}},
      {"a chain 256 lower takes every candidate from k = 256", p, 900, {{p - 256, 900}}, {}},
      {"a chain 256 higher, and one 512 lower", p, 700, {{p + 256, 700}, {p - 512, 400}}, {}},
      {"a longer chain 768 lower", p, 1000, {{p - 256 * 3, 1200}}, {}},
      {"dead records: the owner's reused, another's and one with a memo kept",
       p,
       200,
       {{p - 256, 250}},
       {{p / 2 + low, Held{true, 7, false}},
        {p / 3 + low, Held{true, 8, false}},
        {p / 4 + low, Held{true, 7, true}},
        {p / 300 + low, Held{true, 7, false}},
        {p / 301 + low, Held{false, 7, false}}}},
      {"live notes on the first candidates", p, 150, {}, {{p / 2 + low, Held{}}, {p / 3 + low, Held{}}}},
      {"a small base whose candidates run together", 70000, 1000, {{70000 - 256, 500}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Close();
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
      if (entry.path().extension() == ".OLM") std::filesystem::remove(entry.path());
    }
    CreateDatabase();
    Open();
    for (const auto& [base, count] : c.earlierChains) Schedule(Repeating(base, count, 7));
    for (const auto& [number, held] : c.records) {
      olm::NoteRecord r = MakeNote(number, Day(1998, 3, 2), Day(1998, 3, 2, 1), olm::kNoteAppointment,
                                   held.dead ? olm::kStatusDead : olm::kStatusScheduled);
      r.ownerId = held.owner;
      r.memoNumber = held.ownMemo ? 4242 : 0;
      ASSERT_EQ(AddNote(r), 0);
    }
    const std::vector<uint32_t> expected = ReferenceChain(ModelOfDatabase(), c.base, c.count, 7);
    Schedule(Repeating(c.base, c.count, 7));
    EXPECT_EQ(StoredChain(c.base), expected);
    // Whether the case ran into taken candidates at all.
    int elsewhere = 0;
    for (size_t i = 0; i < expected.size(); ++i) {
      elsewhere += expected[i] != c.base / static_cast<uint32_t>(i + 2) + c.base % 256 ? 1 : 0;
    }
    EXPECT_EQ(elsewhere > 0, c.earlierChains.size() + c.records.size() > 0) << elsewhere;
  }
}

TEST_F(InstanceNumberPickerTest, OnePickerAnswersAsFreshPicksDo) {
  // Picks in a row with what they give stored in between, against the
  // same picks made afresh each time.
  const uint32_t p = 1765900000;
  Schedule(Repeating(p - 256, 500, 3));
  Model model = ModelOfDatabase();
  InstanceNumberPicker picker(p, 3);
  uint32_t previous = 0;
  for (int i = 1; i <= 600; ++i) {
    const uint32_t expected = ReferencePick(&model, p, i, 3, {0, previous});
    const uint32_t got = picker.Pick(i, {0, previous});
    ASSERT_EQ(got, expected) << i;
    if (previous != 0) {
      ASSERT_EQ(AddNote(MakeNote(previous, Day(1998, 3, 2), Day(1998, 3, 2, 1))), 0);
      model[previous] = Held{};
    }
    previous = got;
  }
}

}  // namespace
}  // namespace notedb::testing
