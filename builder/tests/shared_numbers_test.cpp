// Two records under one control number (an older keeper stopped inside an
// add, or inside the move of an item that grew past its slot): the builder
// keeps the number with the record the rest of the database leads to by
// it (a note's memoNumber, the chain of a repeating note), or with the
// newer of two copies of one item; copies go, other records take fresh
// numbers above every number stored, and what leads to a renumbered note
// follows it. A second run finds nothing left to mend. Before, the record
// stored later was renumbered whatever led to it, and both copies of a
// grown item were kept, the new text under a number no note names.
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "builder/tests/builder_test_support.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/isam.h"
#include "platform/system/byte_codec.h"

namespace builder_test {
namespace {

constexpr const char* kMended = "Control number held twice";
constexpr int kNoteControlKey = 2;
constexpr int kItemControlKey = 7;
constexpr uint16_t kWeekly = 7;
constexpr uint32_t kWeek = 7 * 86400;
constexpr uint32_t kMonday = 888850800;  // 1998-03-02 10:00 in the fixed zone

olm::NoteRecord Note(uint32_t number, const std::string& what, uint32_t stamp) {
  olm::NoteRecord n;
  n.version = olm::kNoteRecordVersion;
  n.controlNumber = number;
  n.type = olm::kNoteAppointment;
  n.status = olm::kStatusScheduled;
  n.startTime = kMonday + 86400;
  n.endTime = n.startTime + 3600;
  n.duration = 3600;
  n.postingTime = stamp;
  olm::SetFieldText(n.what, what);
  return n;
}

// A weekly meeting with `count` instances, numbered from number + 1 on.
std::vector<olm::NoteRecord> RepeatingNote(uint32_t number, const std::string& what, int count, uint32_t stamp) {
  olm::NoteRecord base = Note(number, what, stamp);
  base.startTime = kMonday;
  base.endTime = kMonday + 3600;
  base.type = olm::kNoteMeeting;
  base.periodMask = kWeekly;
  base.granularity = 4;
  base.instance = static_cast<uint16_t>(count);
  base.spareA = number + 1;
  std::vector<olm::NoteRecord> chain = {base};
  for (int i = 1; i <= count; ++i) {
    olm::NoteRecord s = base;
    s.controlNumber = number + static_cast<uint32_t>(i);
    s.startTime = kMonday + static_cast<uint32_t>(i) * kWeek;
    s.endTime = s.startTime + 3600;
    s.spareB = number;
    s.spareA = i < count ? s.controlNumber + 1 : 0;
    olm::SetFieldText(s.what, what + " #" + std::to_string(i));
    chain.push_back(s);
  }
  return chain;
}

std::vector<uint8_t> Item(uint32_t number, int16_t kind, const std::string& text, uint32_t stamp) {
  std::vector<uint8_t> item(olm::kItemFixedPartSize + text.size() + 1, 0);
  olm::InitItemRecord(item.data(), item.size());
  olm::ItemFixedPart fixed = olm::DecodeItemFixedPart(item.data());
  fixed.controlNumber = number;
  fixed.itemId = kind;
  fixed.itemNumber = 1;
  fixed.serverStamp = stamp;
  olm::EncodeItemFixedPart(fixed, item.data());
  std::memcpy(item.data() + olm::kItemValueOffset, text.data(), text.size());
  return item;
}

std::string LongText() {
  std::string text;
  while (text.size() < 900) text += "the grown memo, line " + std::to_string(text.size()) + ". ";
  return text.substr(0, 900);
}

// What the data files hold, read in physical order after a run.
struct Stored {
  std::map<uint32_t, std::vector<olm::NoteRecord>> notes;  // by control number
  std::map<uint32_t, std::vector<std::string>> items;      // texts by control number
  std::map<std::string, uint32_t> noteNumber;              // what -> control number
  std::map<std::string, std::vector<uint32_t>> itemNumbers;  // text -> control numbers

  const olm::NoteRecord& One(uint32_t number) const {
    static const olm::NoteRecord none;
    const auto it = notes.find(number);
    EXPECT_TRUE(it != notes.end() && it->second.size() == 1) << "note " << number;
    return it != notes.end() && it->second.size() == 1 ? it->second.front() : none;
  }
  std::string What(uint32_t number) const {
    return std::string(olm::FieldText(One(number).what, sizeof(olm::NoteRecord::what)));
  }
};

class SharedNumbersTest : public BuilderTest {
 protected:
  void SetUp() override {
    BuilderTest::SetUp();
    ASSERT_EQ(RunBuilderProgram({"-nocompact"}), 0);
    isam::SetWritePolicy(nullptr);
    ASSERT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
  }

  static void Add(const olm::NoteRecord& note) {
    uint8_t raw[olm::kNoteRecordSize];
    olm::EncodeNoteRecord(note, raw);
    ASSERT_EQ(isam::AddRecord(0, raw), 0) << note.controlNumber;
  }
  static void Add(const std::vector<olm::NoteRecord>& notes) {
    for (const olm::NoteRecord& n : notes) Add(n);
  }
  static void Add(const std::vector<uint8_t>& item) {
    ASSERT_EQ(isam::AddVariableRecord(1, item.data(), static_cast<uint32_t>(item.size())), 0);
  }

  // Closes the database; `changes` then rewrite 4-byte fields of records
  // in the closed files: {data file, control number, field offset, value}.
  struct Patch {
    int file;
    uint32_t number;
    size_t offset;
    uint32_t value;
  };
  void CloseAndPatch(const std::vector<Patch>& patches) {
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    std::vector<std::pair<uint32_t, Patch>> at;
    for (const Patch& p : patches) {
      const uint32_t position = RecordPosition(database(), p.file, p.number);
      ASSERT_NE(position, 0u) << p.number;
      at.emplace_back(position, p);
    }
    for (const auto& [position, p] : at) {
      std::vector<uint8_t> bytes(4);
      sys::StoreU32(bytes.data(), p.value);
      PatchFile(DatabaseFile(p.file == 0 ? "NOTE.OLM" : "ITEM.OLM"), position + p.offset, bytes);
    }
  }

  Stored ReadBack() {
    Stored s;
    isam::SetWritePolicy(nullptr);
    EXPECT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
    uint8_t raw[olm::kNoteRecordSize];
    for (int rc = isam::GetFirstRecord(0, raw); rc == 0; rc = isam::GetNextRecord(0, raw)) {
      const olm::NoteRecord n = olm::DecodeNoteRecord(raw);
      s.notes[n.controlNumber].push_back(n);
      s.noteNumber[std::string(olm::FieldText(n.what, sizeof n.what))] = n.controlNumber;
    }
    for (int rc = isam::GetFirstRecord(1, raw); rc == 0; rc = isam::GetNextRecord(1, raw)) {
      std::vector<uint8_t> whole(isam::CurrentVariableLength(1));
      EXPECT_EQ(isam::ReadCurrentVariableRecord(1, whole.data(), whole.size()), 0);
      const uint32_t number = sys::LoadU32(whole.data() + olm::kItemControlNumberOffset);
      const std::string text(reinterpret_cast<const char*>(whole.data() + olm::kItemValueOffset));
      s.items[number].push_back(text);
      s.itemNumbers[text].push_back(number);
    }
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
    return s;
  }

  // The builder mends once; a second run finds nothing to mend and the
  // database reads back the same.
  Stored BuildTwice() {
    ForgetLog();
    EXPECT_EQ(RunBuilderProgram(), 0) << Log();
    mendLog_ = Log();
    EXPECT_NE(mendLog_.find(kMended), std::string::npos) << mendLog_;
    const Stored first = ReadBack();
    ExpectEveryIndexReachesEveryRecord(ReadDatabase(database()));
    ForgetLog();
    EXPECT_EQ(RunBuilderProgram(), 0) << Log();
    EXPECT_EQ(Log().find(kMended), std::string::npos) << Log();
    const Stored second = ReadBack();
    EXPECT_EQ(first.noteNumber, second.noteNumber);
    EXPECT_EQ(first.itemNumbers, second.itemNumbers);
    return first;
  }

  std::string mendLog_;  // the log of the run that mended

  // The chain of `base` as stored: the numbers its links lead to, each an
  // instance naming `base` as its base; empty with a failure otherwise.
  static std::vector<uint32_t> Chain(const Stored& s, uint32_t base) {
    std::vector<uint32_t> chain;
    for (uint32_t next = s.One(base).spareA; next != 0 && chain.size() < 100; next = s.One(next).spareA) {
      EXPECT_EQ(s.One(next).spareB, base) << "instance " << next << " of " << base;
      chain.push_back(next);
    }
    return chain;
  }
};

// A group item stored first under the number a note names as its memo:
// the memo keeps it, and the group takes a fresh number.
TEST_F(SharedNumbersTest, TheMemoANoteNamesKeepsItsNumber) {
  olm::NoteRecord note = Note(100, "with a memo", 50);
  note.memoNumber = 500;
  Add(note);
  Add(Item(600, olm::kItemGroup, "a group", 1000));
  Add(Item(500, olm::kItemMemoText, "the note's memo", 2000));
  CloseAndPatch({{1, 600, olm::kItemControlNumberOffset, 500}});

  const Stored s = BuildTwice();
  EXPECT_EQ(s.items.at(500), std::vector<std::string>{"the note's memo"});
  ASSERT_EQ(s.itemNumbers.at("a group").size(), 1u);
  EXPECT_GT(s.itemNumbers.at("a group").front(), 500u);
  EXPECT_EQ(s.One(100).memoNumber, 500u);
}

// Two copies of one memo, the old and the grown text (an older keeper
// stopped while the grown memo moved): the newer keeps the number, the
// older goes, nothing is renumbered. Where the copies lie and whether the
// stamps differ does not matter.
class GrownMemoTest : public SharedNumbersTest {
 protected:
  void Run(bool newerFirstInTheFile, uint32_t olderStamp, uint32_t newerStamp) {
    olm::NoteRecord note = Note(100, "with a memo", 50);
    note.memoNumber = 500;
    Add(note);
    Add(Item(400, olm::kItemMemoText, "another memo", 10));
    const auto older = Item(500, olm::kItemMemoText, "old text", olderStamp);
    const auto newer = Item(700, olm::kItemMemoText, LongText(), newerStamp);
    Add(newerFirstInTheFile ? newer : older);
    Add(newerFirstInTheFile ? older : newer);
    CloseAndPatch({{1, 700, olm::kItemControlNumberOffset, 500}});

    const Stored s = BuildTwice();
    EXPECT_EQ(s.items.at(500), std::vector<std::string>{LongText()});
    EXPECT_EQ(s.itemNumbers.count("old text"), 0u) << "the older copy is kept";
    EXPECT_EQ(s.items.size(), 2u);
    EXPECT_EQ(s.One(100).memoNumber, 500u);
  }
};

TEST_F(GrownMemoTest, InTheSameSecondWithTheNewerBehind) { Run(false, 3000, 3000); }
TEST_F(GrownMemoTest, WithALaterStampAndTheNewerInFront) { Run(true, 3000, 3001); }

// Two memos under one number a note names, the later no grown copy of
// the earlier (not longer than the earlier's place): two memos, both
// kept, the earlier under the number.
TEST_F(SharedNumbersTest, OfTwoMemosTheLaterNotGrownTheEarlierKeepsTheNumber) {
  olm::NoteRecord note = Note(100, "with a memo", 50);
  note.memoNumber = 500;
  Add(note);
  Add(Item(500, olm::kItemMemoText, "the earlier memo", 3000));
  Add(Item(800, olm::kItemMemoText, "later memo", 3005));
  CloseAndPatch({{1, 800, olm::kItemControlNumberOffset, 500}});

  const Stored s = BuildTwice();
  EXPECT_EQ(s.items.at(500), std::vector<std::string>{"the earlier memo"});
  ASSERT_EQ(s.itemNumbers.at("later memo").size(), 1u);
  EXPECT_GT(s.itemNumbers.at("later memo").front(), 500u);
}

// The same bytes twice (a copy that a stopped move left, or an add sent
// again): one record stays, nothing is renumbered.
TEST_F(SharedNumbersTest, ACopyOfARecordGoes) {
  Add(Note(100, "copied note", 50));
  olm::NoteRecord copy = Note(101, "copied note", 51);
  Add(copy);
  Add(Item(500, olm::kItemMemoText, "copied memo", 70));
  Add(Item(501, olm::kItemMemoText, "copied memo", 70));
  CloseAndPatch({{0, 101, olm::kNoteControlNumberOffset, 100}, {1, 501, olm::kItemControlNumberOffset, 500}});
  const Stored s = BuildTwice();
  EXPECT_EQ(s.What(100), "copied note");
  EXPECT_EQ(s.notes.size(), 1u);
  EXPECT_EQ(s.items.at(500), std::vector<std::string>{"copied memo"});
  EXPECT_EQ(s.items.size(), 1u);
  EXPECT_EQ(mendLog_.find("renumbered"), std::string::npos);
}

// A plain note stored first under the number of a repeating note: the
// repeating note keeps its number and its instances, the plain note takes
// a fresh one. Before, the repeating note was renumbered, its instances
// were removed as strays of the plain note, and its chain was made anew.
TEST_F(SharedNumbersTest, TheRepeatingNoteItsInstancesNameKeepsItsNumber) {
  Add(Note(200, "plain note", 100));
  Add(RepeatingNote(1000, "weekly", 2, 200));
  CloseAndPatch({{0, 200, olm::kNoteControlNumberOffset, 1000}});

  const Stored s = BuildTwice();
  EXPECT_EQ(s.What(1000), "weekly");
  EXPECT_EQ(Chain(s, 1000), (std::vector<uint32_t>{1001, 1002}));
  EXPECT_EQ(s.What(1001), "weekly #1");
  EXPECT_GT(s.noteNumber.at("plain note"), 1002u);
  EXPECT_EQ(mendLog_.find("removed"), std::string::npos) << mendLog_;
  EXPECT_EQ(mendLog_.find("rebuilt from its rule"), std::string::npos) << mendLog_;
}

// An instance of a repeating note and a plain note stored first under one
// number: the instance its base's chain names keeps it.
TEST_F(SharedNumbersTest, TheInstanceItsChainNamesKeepsItsNumber) {
  Add(Note(200, "plain note", 100));
  Add(RepeatingNote(1000, "weekly", 2, 200));
  CloseAndPatch({{0, 200, olm::kNoteControlNumberOffset, 1001}});

  const Stored s = BuildTwice();
  EXPECT_EQ(Chain(s, 1000), (std::vector<uint32_t>{1001, 1002}));
  EXPECT_EQ(s.What(1001), "weekly #1");
  EXPECT_GT(s.noteNumber.at("plain note"), 1002u);
  EXPECT_EQ(mendLog_.find("rebuilt from its rule"), std::string::npos) << mendLog_;
}

// Two repeating notes under one number, each with its own chain: the one
// stored first keeps the number, the other takes a fresh one, and its
// instances follow it. Before, its instances were removed and its chain
// made anew from its rule.
TEST_F(SharedNumbersTest, TheInstancesOfARenumberedRepeatingNoteFollowIt) {
  Add(RepeatingNote(1000, "first weekly", 2, 100));
  Add(RepeatingNote(3000, "second weekly", 2, 200));
  CloseAndPatch({{0, 3000, olm::kNoteControlNumberOffset, 1000},
                 {0, 3001, olm::kNoteSpareBOffset, 1000},
                 {0, 3002, olm::kNoteSpareBOffset, 1000}});

  const Stored s = BuildTwice();
  EXPECT_EQ(s.What(1000), "first weekly");
  EXPECT_EQ(Chain(s, 1000), (std::vector<uint32_t>{1001, 1002}));
  const uint32_t second = s.noteNumber.at("second weekly");
  EXPECT_GT(second, 3002u);
  EXPECT_EQ(Chain(s, second), (std::vector<uint32_t>{3001, 3002}));
  EXPECT_EQ(s.What(3001), "second weekly #1");
  EXPECT_EQ(mendLog_.find("removed"), std::string::npos) << mendLog_;
  EXPECT_EQ(mendLog_.find("rebuilt from its rule"), std::string::npos) << mendLog_;
}

// Two instances of two repeating notes under one number: the one stored
// first keeps it, the other takes a fresh number and its chain follows.
TEST_F(SharedNumbersTest, TheChainOfARenumberedInstanceFollowsIt) {
  Add(RepeatingNote(1000, "first weekly", 2, 100));
  Add(RepeatingNote(3000, "second weekly", 2, 200));
  CloseAndPatch({{0, 3001, olm::kNoteControlNumberOffset, 1001}, {0, 3000, olm::kNoteSpareAOffset, 1001}});

  const Stored s = BuildTwice();
  EXPECT_EQ(Chain(s, 1000), (std::vector<uint32_t>{1001, 1002}));
  EXPECT_EQ(s.What(1001), "first weekly #1");
  const std::vector<uint32_t> second = Chain(s, 3000);
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(s.What(second[0]), "second weekly #1");
  EXPECT_EQ(second[1], 3002u);
  EXPECT_EQ(mendLog_.find("rebuilt from its rule"), std::string::npos) << mendLog_;
}

// Unrelated records: the one stored first keeps the number, the later
// one takes a fresh number above every number stored, once.
TEST_F(SharedNumbersTest, OfUnrelatedRecordsTheOneStoredFirstKeepsTheNumber) {
  Add(Note(100, "earlier note", 50));
  Add(Note(300, "later note", 60));
  Add(Item(500, olm::kItemMemoText, "earlier memo", 70));
  Add(Item(700, olm::kItemGroup, "later group", 80));
  CloseAndPatch({{0, 300, olm::kNoteControlNumberOffset, 100}, {1, 700, olm::kItemControlNumberOffset, 500}});

  const Stored s = BuildTwice();
  EXPECT_EQ(s.What(100), "earlier note");
  EXPECT_GT(s.noteNumber.at("later note"), 100u);
  EXPECT_EQ(s.items.at(500), std::vector<std::string>{"earlier memo"});
  EXPECT_GT(s.itemNumbers.at("later group").front(), 500u);
}

// Stopped before any write of the mending run, the next run mends what is
// left, and decides as the first would have: no number leads to two
// records, the chains are whole, and the memo is the grown one.
TEST_F(SharedNumbersTest, StoppedAtAnyWriteTheNextRunMendsWhatIsLeft) {
  olm::NoteRecord note = Note(100, "with a memo", 50);
  note.memoNumber = 500;
  Add(note);
  Add(RepeatingNote(1000, "first weekly", 2, 100));
  Add(RepeatingNote(3000, "second weekly", 2, 200));
  Add(Item(500, olm::kItemMemoText, "old text", 3000));
  Add(Item(700, olm::kItemMemoText, LongText(), 3000));
  Add(Item(701, olm::kItemGroup, "a group", 10));
  CloseAndPatch({{0, 3000, olm::kNoteControlNumberOffset, 1000},
                 {0, 3001, olm::kNoteSpareBOffset, 1000},
                 {0, 3002, olm::kNoteSpareBOffset, 1000},
                 {1, 700, olm::kItemControlNumberOffset, 500},
                 {1, 701, olm::kItemControlNumberOffset, 500}});
  const std::string shared = root_ / "shared";
  std::filesystem::copy(database(), shared, std::filesystem::copy_options::recursive);
  int writes = 0;
  ASSERT_EQ(RunCrashingBuilder(0, {}, &writes), 0);
  const Stored whole = ReadBack();
  ASSERT_GT(writes, 10);
  for (int stop = 1; stop <= writes; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop) + " of " + std::to_string(writes));
    std::filesystem::remove_all(database());
    std::filesystem::copy(shared, database(), std::filesystem::copy_options::recursive);
    ASSERT_EQ(RunCrashingBuilder(stop, {}), 99);
    ASSERT_EQ(RunBuilderProgram(), 0) << Log();
    const Stored s = ReadBack();
    EXPECT_EQ(s.noteNumber, whole.noteNumber);
    EXPECT_EQ(s.itemNumbers, whole.itemNumbers);
    EXPECT_EQ(Chain(s, 1000), (std::vector<uint32_t>{1001, 1002}));
    EXPECT_EQ(Chain(s, s.noteNumber.at("second weekly")), (std::vector<uint32_t>{3001, 3002}));
    EXPECT_EQ(s.items.at(500), std::vector<std::string>{LongText()});
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace builder_test
