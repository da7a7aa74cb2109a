// 10,000 random adds, rewrites, deletes and walks against an in-memory
// ordered model, on 128-byte nodes and three node buffers so that splits
// and buffer reuse happen all the time. After every batch each B-tree is
// checked whole (sibling links, high keys, parent keys, counts, walks
// across empty leaves) and every index is walked against the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

// Data file 0 (40-byte records): id at 4, group at 8, value at 10, a
// 16-byte name at 14. Indexes: 1 id (unique, type 1); 2 group (duplicates,
// forward); 3 name upper-cased (duplicates, leading and trailing
// compression, blank names not indexed); 4 value and group (unique, type 1:
// ordered by group, then value).
// Data file 5 (variable, 8-byte fixed part): id at 4, then a text. Indexes:
// 6 id (unique); 7 the text upper-cased, cut to 12 bytes (duplicates).
const char kModelDatabase[] =
    "3 6 1 2\n"
    "0 REC.OLM 40 512 2 4\n"
    "1 ID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "2 GRP.OLM 6 0 1 0 1024 2 0 0 1\n"
    "  8 2 0\n"
    "3 NAME.OLM 20 12 1 0 1024 2 1 32 1\n"
    "  14 16 2\n"
    "4 VALGRP.OLM 6 1 0 0 1024 2 0 0 2\n"
    "  10 4 0\n"
    "  8 2 0\n"
    "5 ITEMS.OLM 8 512 6 2\n"
    "6 ITEMID.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "7 ITEMTEXT.OLM 16 0 1 0 1024 2 0 0 1\n"
    "  0 12 5\n";

// Model copy of one record of data file 0. Bytes() lays it out as the engine stores it, and
// NameKey() and GroupKey() give the index keys the engine should build from it, so expected order
// comes from here and not from the engine.
struct Rec {
  uint32_t id = 0;
  uint16_t group = 0;
  uint32_t value = 0;
  std::string name;  // up to 16 characters

  // The name may be at most 16 characters; a longer one would run into the bytes from 30 on. Those
  // last ten bytes depend on the id, so a record returned under the wrong id fails a whole-record
  // comparison even where the other fields agree.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> r(40, 0);
    r[0] = 1;
    sys::StoreU32(r.data() + 4, id);
    sys::StoreU16(r.data() + 8, group);
    sys::StoreU32(r.data() + 10, value);
    std::memset(r.data() + 14, ' ', 16);
    std::memcpy(r.data() + 14, name.data(), name.size());
    for (int i = 30; i < 40; ++i) r[i] = static_cast<uint8_t>(id + i);
    return r;
  }
  // Key of index 3: upper-cased and padded with blanks to 16, so "ab" and "AB" are duplicates. The
  // cast to unsigned char is needed because toupper is undefined for negative values.
  std::string NameKey() const {
    std::string k(16, ' ');
    for (size_t i = 0; i < name.size(); ++i) k[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    return k;
  }
  // True for an empty name as well, since find_first_not_of then finds nothing. Such records exist
  // in the data file but have no entry in index 3.
  bool NameIsNull() const { return name.find_first_not_of(' ') == std::string::npos; }
  // Low byte first, as stored: group 300 (0x012C) becomes 2C 01. The braces build the string from
  // two characters, so a zero byte is kept rather than ending it.
  std::string GroupKey() const { return std::string{static_cast<char>(group & 0xFF), static_cast<char>(group >> 8)}; }
};

// Model copy of one variable-length record of data file 5: an 8-byte fixed part, the text with its
// zero byte, then filler up to the length.
struct Item {
  uint32_t id = 0;
  std::string text;
  uint32_t length = 0;  // whole record

  // Needs length >= 9 + text.size(), which RandomItem guarantees; a shorter one would make the
  // copy of the text run past the vector. The filler mixes offset and id, so a misplaced or
  // foreign piece of a long record shows up.
  std::vector<uint8_t> Bytes() const {
    std::vector<uint8_t> r(length, 0);
    r[0] = 2;
    sys::StoreU32(r.data() + 4, id);
    std::memcpy(r.data() + 8, text.c_str(), text.size() + 1);
    for (uint32_t i = static_cast<uint32_t>(9 + text.size()); i < length; ++i) r[i] = static_cast<uint8_t>(i * id);
    return r;
  }
  // Key of index 7. Texts have up to 14 characters and the key holds 12, so texts that differ only
  // in their last two become duplicates.
  std::string TextKey() const {
    std::string k(12, ' ');
    for (size_t i = 0; i < text.size() && i < 12; ++i) {
      k[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
    }
    return k;
  }
};

// Run with the node cache as the engine has it, with a cache of a few
// nodes (evicting all the time), and without one.
class ModelTest : public EngineTest, public ::testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    isam::SetNodeCacheBudget(GetParam());
    CreateAndOpen(kModelDatabase);
  }
  // The budget outlives the fixture, so it is put back for the tests that run afterwards in the
  // same process.
  void TearDown() override {
    EngineTest::TearDown();
    isam::SetNodeCacheBudget(isam::kDefaultNodeCacheBudget);
  }

  // Few letters in both cases make many names equal once upper-cased, and blanks at either end or
  // throughout exercise compression and null keys. About one name in seven is blank by the first
  // line alone.
  std::string RandomName() {
    if (Chance(15)) return std::string(static_cast<size_t>(Between(0, 4)), ' ');
    std::string name;
    const int length = Between(1, 16);
    for (int i = 0; i < length; ++i) name.push_back("abcAB "[Between(0, 5)]);
    return name;
  }
  // Groups are mostly 0 to 4, so index 2 gets long runs of duplicates; the factor 300 now and then
  // gives groups up to 1200, which use the high byte too.
  Rec RandomRec(uint32_t id) {
    Rec r;
    r.id = id;
    r.group = static_cast<uint16_t>(Between(0, 4) * (Chance(10) ? 300 : 1));
    r.value = static_cast<uint32_t>(Between(0, 2000));
    r.name = RandomName();
    return r;
  }
  // The drawn length is raised to what the text needs: with 14 characters the least is 23, so a
  // draw of 8 becomes 23. One in five draws from a range up to 700, the others up to 120.
  Item RandomItem(uint32_t id) {
    Item item;
    item.id = id;
    const int textLength = Between(0, 14);
    for (int i = 0; i < textLength; ++i) item.text.push_back("xyzXY"[Between(0, 4)]);
    const uint32_t least = static_cast<uint32_t>(9 + item.text.size());
    item.length = std::max<uint32_t>(least, static_cast<uint32_t>(Between(8, Chance(20) ? 700 : 120)));
    return item;
  }
  // Both bounds are included, so Chance(15) is true for the draws 0 to 14 out of 0 to 99.
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  bool Chance(int percent) { return Between(0, 99) < percent; }

  // Returns the fixture's one key buffer; the next call overwrites it, so two keys cannot be held
  // at once.
  uint8_t* IdKey(uint32_t id) {
    sys::StoreU32(key_, id);
    return key_;
  }
  // Tells whether another record already has this pair, which the unique index 4 refuses. The
  // record with the id except is left out: a rewrite passes its own id, because its old entry
  // gives way, and an add passes 0, which is no record's id as they start at 1.
  bool ValueGroupTaken(const Rec& r, uint32_t except) {
    for (const auto& [id, other] : records_) {
      if (id != except && other.group == r.group && other.value == r.value) return true;
    }
    return false;
  }

  // --- operations ----------------------------------------------------------

  void Add() {
    const uint32_t id = static_cast<uint32_t>(Between(1, 20000));
    const Rec r = RandomRec(id);
    int expected = 0, file = 0;
    // When both the id and the pair are taken, index 1 is the one expected in the error, so the
    // order of these two tests matters.
    if (records_.count(id)) {
      expected = 2, file = 1;
    } else if (ValueGroupTaken(r, 0)) {
      expected = 2, file = 4;
    }
    const int rc = isam::AddRecord(0, r.Bytes().data());
    ASSERT_EQ(rc, expected) << "add " << id;
    // The model changes only on success. A refused add that left an entry in some index would show
    // up in the next CheckEverything.
    if (rc == 0) {
      records_[id] = r;
    } else {
      EXPECT_EQ(isam::IsamErrorFile(), file);
    }
  }

  // Needs a non-empty records_: the wrap to the first record would otherwise dereference end().
  // Callers test for that first.
  uint32_t AnyId() {
    auto it = records_.lower_bound(static_cast<uint32_t>(Between(1, 20000)));
    if (it == records_.end()) it = records_.begin();
    return it->first;
  }

  void Rewrite() {
    if (records_.empty()) return;
    const uint32_t id = AnyId();
    std::vector<uint8_t> current(40);
    // RewriteRecord is given no key or position, so this read is what selects the record to
    // replace. It must come directly before, and it also checks the old contents.
    ASSERT_EQ(isam::GetRecordByKey(1, IdKey(id), current.data()), 0);
    ASSERT_EQ(current, records_[id].Bytes());
    Rec r = records_[id];
    if (Chance(50)) r.name = RandomName();
    if (Chance(40)) r.group = static_cast<uint16_t>(Between(0, 4));
    // The narrow range 0 to 40 makes clashes of value and group likely, so refused rewrites are
    // tested as well.
    if (Chance(40)) r.value = static_cast<uint32_t>(Between(0, Chance(50) ? 40 : 2000));
    if (Chance(10)) r.id = static_cast<uint32_t>(Between(1, 20000));
    int expected = 0, file = 0;
    if (r.id != id && records_.count(r.id)) {
      expected = 2, file = 1;
    } else if (ValueGroupTaken(r, id)) {
      expected = 2, file = 4;
    }
    const int rc = isam::RewriteRecord(0, r.Bytes().data());
    ASSERT_EQ(rc, expected) << "rewrite " << id;
    if (rc == 0) {
      // Erasing the old id first covers a rewrite that changed the id; if it did not change, the
      // next line simply puts the record back.
      records_.erase(id);
      records_[r.id] = r;
    } else {
      EXPECT_EQ(isam::IsamErrorFile(), file);
    }
  }

  void Delete() {
    if (records_.empty()) return;
    const uint32_t id = AnyId();
    std::vector<uint8_t> current(40);
    // DeleteRecord takes only the file number, so the record must be made current through index 1
    // first. That index is also the one the walk below continues in.
    ASSERT_EQ(isam::GetRecordByKey(1, IdKey(id), current.data()), 0);
    ASSERT_EQ(isam::DeleteRecord(0), 0);
    records_.erase(id);
    // The walk goes on behind the deleted record.
    const int rc = isam::GetNextRecord(1, current.data());
    // The id is already gone from the model, so upper_bound gives the record that followed it.
    // With ids 5, 9 and 12 and 9 deleted, the next step must return 12; 101 means the end of the
    // index.
    auto next = records_.upper_bound(id);
    if (next == records_.end()) {
      EXPECT_EQ(rc, 101);
    } else {
      ASSERT_EQ(rc, 0);
      EXPECT_EQ(current, next->second.Bytes());
    }
  }

  // Walks a few steps from a random key through a random index.
  void Walk() {
    std::vector<uint8_t> r(40);
    const int which = Between(1, 4);
    std::vector<std::vector<uint8_t>> expected;
    int rc;
    if (which == 1) {
      // Starts may lie above the highest possible id, 20000, so a walk that begins past the end is
      // tried too.
      const uint32_t from = static_cast<uint32_t>(Between(0, 20100));
      for (auto it = records_.lower_bound(from); it != records_.end() && expected.size() < 8; ++it) {
        expected.push_back(it->second.Bytes());
      }
      rc = isam::GetRecordAtOrAfter(1, IdKey(from), r.data());
    } else if (which == 4) {
      // The pair sorts by group and then value, the order type 1 gives index 4: it compares from
      // the last byte backwards, and the group is stored behind the value in the key.
      std::map<std::pair<uint16_t, uint32_t>, const Rec*> order;
      for (const auto& [id, rec] : records_) order[{rec.group, rec.value}] = &rec;
      const uint16_t group = static_cast<uint16_t>(Between(0, 5));
      const uint32_t value = static_cast<uint32_t>(Between(0, 2010));
      for (auto it = order.lower_bound({group, value}); it != order.end() && expected.size() < 8; ++it) {
        expected.push_back(it->second->Bytes());
      }
      uint8_t key[6];
      sys::StoreU32(key, value);
      sys::StoreU16(key + 4, group);
      rc = isam::GetRecordAtOrAfter(4, key, r.data());
    } else {
      // Duplicates indexes: compare the keys met, in order.
      std::multiset<std::string> keys;
      for (const auto& [id, rec] : records_) {
        if (which == 2) keys.insert(rec.GroupKey());
        if (which == 3 && !rec.NameIsNull()) keys.insert(rec.NameKey());
      }
      // The name start is upper-cased and padded by NameKey() below, as the indexed keys are; the
      // substr keeps it within the 16 characters Bytes() and NameKey() can take.
      const std::string from = which == 2 ? std::string{static_cast<char>(Between(0, 5)), 0} : RandomName() + "    ";
      std::string start = which == 3 ? Rec{0, 0, 0, from.substr(0, 16)}.NameKey() : from;
      // Room for the longest key here, the 20 bytes of index 3: 16 of name and the 4-byte record
      // position that a duplicates index appends. What start does not fill stays zero.
      uint8_t key[20] = {};
      std::memcpy(key, start.data(), start.size());
      std::vector<std::string> want;
      for (auto it = keys.lower_bound(start); it != keys.end() && want.size() < 8; ++it) want.push_back(*it);
      std::vector<std::string> got;
      for (rc = isam::GetRecordAtOrAfter(which, key, r.data()); rc == 0 && got.size() < want.size();
           rc = isam::GetNextRecord(which, r.data())) {
        // The id in the returned record leads back to the model; at() throws if the engine returns
        // a record the model does not have.
        const Rec& rec = records_.at(sys::LoadU32(r.data() + 4));
        EXPECT_EQ(r, rec.Bytes());
        got.push_back(which == 2 ? rec.GroupKey() : rec.NameKey());
      }
      EXPECT_EQ(got, want) << "walk through index " << which;
      return;
    }
    for (const auto& want : expected) {
      ASSERT_EQ(rc, 0) << "walk through index " << which;
      EXPECT_EQ(r, want);
      rc = isam::GetNextRecord(which, r.data());
    }
    // With fewer than 8 expected records the model ran out, so the step after the last one, or the
    // first search if there were none, must report the end. With 8 the walk was merely cut off and
    // nothing is known about rc.
    if (expected.size() < 8) {
      EXPECT_EQ(rc, 101);
    }
  }

  void ItemOperation() {
    const int choice = Between(0, 9);
    // Half the choices add, three in ten rewrite and two in ten delete. Ids go only to 800, so
    // adds often meet an id in use and must be refused with 2.
    if (choice < 5 || items_.empty()) {
      const uint32_t id = static_cast<uint32_t>(Between(1, 800));
      const Item item = RandomItem(id);
      const int rc = isam::AddVariableRecord(5, item.Bytes().data(), item.length);
      ASSERT_EQ(rc, items_.count(id) ? 2 : 0) << "item add " << id;
      if (rc == 0) items_[id] = item;
      return;
    }
    auto it = items_.lower_bound(static_cast<uint32_t>(Between(1, 800)));
    if (it == items_.end()) it = items_.begin();
    const uint32_t id = it->first;
    std::vector<uint8_t> fixed(8);
    // Reading through index 6 makes the item current for the rewrite or delete below, which name
    // only the file. Only the 8-byte fixed part is returned.
    ASSERT_EQ(isam::GetRecordByKey(6, IdKey(id), fixed.data()), 0);
    if (choice < 8) {
      Item item = RandomItem(id);
      // The id stays the same, so no unique key can clash and success is always expected, whatever
      // the new length.
      ASSERT_EQ(isam::RewriteVariableRecord(5, item.Bytes().data(), item.length), 0) << "item rewrite " << id;
      items_[id] = item;
    } else {
      ASSERT_EQ(isam::DeleteVariableRecord(5), 0) << "item delete " << id;
      items_.erase(id);
    }
  }

  // --- the whole check -------------------------------------------------------

  void CheckEverything(const std::string& when) {
    SCOPED_TRACE(when);
    for (int index : {1, 2, 3, 4, 5, 6, 7}) {
      const auto problems = isam::CheckIndex(index);
      // The message is built only when the assertion fails, so front() is never called on an empty
      // list.
      ASSERT_TRUE(problems.empty()) << "index " << index << ": " << problems.front();
    }
    EXPECT_EQ(isam::CountActiveRecords(0), records_.size());
    // Index 3 leaves out blank names, so its count is compared with the named records and not with
    // all of them.
    size_t named = 0;
    for (const auto& [id, rec] : records_) named += rec.NameIsNull() ? 0 : 1;
    EXPECT_EQ(isam::CountIndexEntries(1), records_.size());
    EXPECT_EQ(isam::CountIndexEntries(2), records_.size());
    EXPECT_EQ(isam::CountIndexEntries(3), named);
    EXPECT_EQ(isam::CountIndexEntries(4), records_.size());
    EXPECT_EQ(isam::CountIndexEntries(6), items_.size());
    EXPECT_EQ(isam::CountIndexEntries(7), items_.size());

    // Id order, both ways.
    std::vector<uint8_t> r(40);
    auto it = records_.begin();
    int rc;
    for (rc = isam::GetFirstRecord(1, r.data()); rc == 0; rc = isam::GetNextRecord(1, r.data()), ++it) {
      // Stops before the model iterator is dereferenced past its end, should the engine return too
      // many records. The check for end() after the loop catches too few.
      ASSERT_NE(it, records_.end());
      ASSERT_EQ(r, it->second.Bytes());
    }
    EXPECT_EQ(rc, 101);
    EXPECT_EQ(it, records_.end());
    auto back = records_.rbegin();
    for (rc = isam::GetLastRecord(1, r.data()); rc == 0; rc = isam::GetPreviousRecord(1, r.data()), ++back) {
      ASSERT_NE(back, records_.rend());
      ASSERT_EQ(r, back->second.Bytes());
    }
    EXPECT_EQ(back, records_.rend());
    // Value and group order.
    std::map<std::pair<uint16_t, uint32_t>, uint32_t> byValue;
    // Index 4 is unique, so no two records share a pair and none overwrites another in this map.
    for (const auto& [id, rec] : records_) byValue[{rec.group, rec.value}] = id;
    auto v = byValue.begin();
    for (rc = isam::GetFirstRecord(4, r.data()); rc == 0; rc = isam::GetNextRecord(4, r.data()), ++v) {
      ASSERT_NE(v, byValue.end());
      ASSERT_EQ(sys::LoadU32(r.data() + 4), v->second);
    }
    EXPECT_EQ(v, byValue.end());
    // Duplicates indexes: keys in order, each record once.
    for (int which : {2, 3}) {
      std::multimap<std::string, uint32_t> model;
      for (const auto& [id, rec] : records_) {
        if (which == 2) model.emplace(rec.GroupKey(), id);
        if (which == 3 && !rec.NameIsNull()) model.emplace(rec.NameKey(), id);
      }
      std::vector<std::pair<std::string, uint32_t>> walked;
      for (rc = isam::GetFirstRecord(which, r.data()); rc == 0; rc = isam::GetNextRecord(which, r.data())) {
        const Rec& rec = records_.at(sys::LoadU32(r.data() + 4));
        walked.emplace_back(which == 2 ? rec.GroupKey() : rec.NameKey(), rec.id);
      }
      // The order among equal keys is left open: first the keys alone must be in order, then both
      // lists are sorted by key and id and must match, which shows each record met exactly once.
      ASSERT_EQ(walked.size(), model.size()) << "index " << which;
      EXPECT_TRUE(std::is_sorted(walked.begin(), walked.end(),
                                 [](const auto& a, const auto& b) { return a.first < b.first; }));
      std::vector<std::pair<std::string, uint32_t>> expected(model.begin(), model.end());
      std::sort(walked.begin(), walked.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(walked, expected) << "index " << which;
    }
    // Items: by id, whole records; and the text order.
    auto item = items_.begin();
    std::vector<uint8_t> fixed(8);
    for (rc = isam::GetFirstRecord(6, fixed.data()); rc == 0; rc = isam::GetNextRecord(6, fixed.data()), ++item) {
      ASSERT_NE(item, items_.end());
      ASSERT_EQ(sys::LoadU32(fixed.data() + 4), item->first);
      // The length is that of the item the walk has just reached. Reading the whole item must not
      // move the position in index 6, since the loop goes on from there.
      std::vector<uint8_t> whole(isam::CurrentVariableLength(5));
      ASSERT_EQ(isam::ReadCurrentVariableRecord(5, whole.data(), whole.size()), 0);
      ASSERT_EQ(whole, item->second.Bytes());
    }
    EXPECT_EQ(item, items_.end());
    std::vector<std::string> texts, expectedTexts;
    for (const auto& [id, it2] : items_) expectedTexts.push_back(it2.TextKey());
    std::sort(expectedTexts.begin(), expectedTexts.end());
    for (rc = isam::GetFirstRecord(7, fixed.data()); rc == 0; rc = isam::GetNextRecord(7, fixed.data())) {
      texts.push_back(items_.at(sys::LoadU32(fixed.data() + 4)).TextKey());
    }
    EXPECT_EQ(texts, expectedTexts);
  }

  // The seed is fixed and gtest builds a new fixture for each cache setting, so each setting
  // starts from the same random sequence.
  std::mt19937 random_{20260214};
  std::map<uint32_t, Rec> records_;
  std::map<uint32_t, Item> items_;
  uint8_t key_[4] = {};
  size_t most_ = 0;
};

TEST_P(ModelTest, TenThousandRandomOperationsAgreeWithTheModel) {
  constexpr int kOperations = 10000;
  constexpr int kBatch = 100;
  for (int done = 0; done < kOperations;) {
    for (int i = 0; i < kBatch; ++i, ++done) {
      const int choice = Between(0, 99);
      // Deletes take over from adds now and then, so leaves empty out and
      // the walks have to pass them.
      const bool draining = (done / 2000) % 4 == 3;
      // Out of 100 choices, 45 normally add, 17 rewrite, 12 delete, 11 walk and 15 work on items.
      // While draining, for operations 6000 to 7999, it is 10 adds, 52 rewrites, 28 deletes and 10
      // item operations, and index walks come from Delete and CheckEverything.
      if (choice < (draining ? 10 : 45)) {
        Add();
      } else if (choice < 62) {
        Rewrite();
      } else if (choice < (draining ? 90 : 74)) {
        Delete();
      } else if (choice < 85) {
        Walk();
      } else {
        ItemOperation();
      }
      // A failed ASSERT leaves only the helper it stands in, so the loop has to stop here itself;
      // otherwise engine and model would drift apart and bury the first failure.
      if (HasFatalFailure()) return;
    }
    most_ = std::max(most_, records_.size());
    CheckEverything("after operation " + std::to_string(done));
    if (HasFatalFailure()) return;
  }
  // Guards against a run that agrees only because hardly any records were left to compare.
  EXPECT_GT(records_.size(), 100u);
  // After closing and reopening, the same check must pass from what the files hold, not from
  // anything kept in memory.
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  CheckEverything("after reopening");
}

// The middle budget, 16 * 128 = 2048 bytes, is worth sixteen 128-byte nodes.
INSTANTIATE_TEST_SUITE_P(NodeCache, ModelTest,
                         ::testing::Values(isam::kDefaultNodeCacheBudget, size_t{16 * 128}, size_t{0}),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           // Names must differ between the settings, as gtest rejects duplicates:
                           // 2048 falls below 4096 and becomes TinyCache, so the default budget
                           // has to be at least 4096 to get its own name.
                           return info.param == 0 ? std::string("NoCache")
                                                  : info.param < 4096 ? std::string("TinyCache")
                                                                      : std::string("DefaultCache");
                         });

}  // namespace
}  // namespace isam_test
