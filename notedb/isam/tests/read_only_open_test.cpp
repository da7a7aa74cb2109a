// A database opened read-only: every file is opened for reading only (also
// when its handle is given back and taken again), reads are served, every
// change is refused with 37 before anything changes, and not one byte of
// the files is written, whatever the file modes (root ignores them, so the
// disk here is a file layer that refuses to open a file for writing).
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/result_codes.h"

namespace isam_test {
namespace {

// A disk whose files can be read but not written: an open for writing is
// refused as a read-only directory or file refuses it.
class ReadOnlyDisk : public isam::FailingFileLayer {
 public:
  ReadOnlyDisk() {
    SetReadOnly(true);
    Install();
  }
};

constexpr int kNotes = 0;
constexpr int kItems = 1;
constexpr int kNoteControl = 2;
constexpr int kItemControl = 7;

// An item of the item file: its number at 4 and 8 (the two keys), text after.
std::vector<uint8_t> Item(uint32_t number, const std::string& text) {
  std::vector<uint8_t> item(20 + text.size(), 0);
  item[0] = 1;
  sys::StoreU32(item.data() + 4, number);
  sys::StoreU32(item.data() + 8, number);
  std::copy(text.begin(), text.end(), item.begin() + 20);
  return item;
}

class ReadOnlyOpenTest : public EngineTest {
 protected:
  // The default database with three notes and two items, closed.
  void SetUp() override {
    EngineTest::SetUp();
    CreateAndOpen(isam::kDefaultParameterFileText);
    for (uint32_t n = 1; n <= 3; ++n) {
      ASSERT_EQ(isam::AddRecord(kNotes, MakeNote({.controlNumber = n, .startTime = 1000 * n}).data()), 0);
    }
    for (uint32_t n = 1; n <= 2; ++n) {
      const auto item = Item(n, "item " + std::to_string(n));
      ASSERT_EQ(isam::AddVariableRecord(kItems, item.data(), static_cast<uint32_t>(item.size())), 0);
    }
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    files_ = Files();
  }

  std::map<std::string, std::vector<uint8_t>> Files() const {
    std::map<std::string, std::vector<uint8_t>> files;
    for (const char* name : {"NOTE.OLM", "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM", "NAS.OLM", "NXAS.OLM",
                             "ITEM.OLM", "ICONTROL.OLM", "IMATCH.OLM"}) {
      files[name] = ReadWholeFile(File(name));
    }
    return files;
  }

  // The headers of the open files as the engine holds them.
  static std::vector<std::vector<uint8_t>> Headers() {
    std::vector<std::vector<uint8_t>> headers;
    for (int n = 0; n < isam::FileSlotCount(); ++n) {
      std::vector<uint8_t> raw(isam::kFileHeaderSize);
      isam::EncodeFileHeader(isam::FileSlot(n)->header, raw.data());
      headers.push_back(raw);
    }
    return headers;
  }

  uint8_t* Key(uint32_t v) {
    sys::StoreU32(key_, v);
    return key_;
  }

  std::map<std::string, std::vector<uint8_t>> files_;
  uint8_t key_[4] = {};
};

TEST_F(ReadOnlyOpenTest, AnOpenForWritingSaysWhyItFailed) {
  {
    ReadOnlyDisk disk;
    EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), isam::kCannotOpenFile);
    EXPECT_EQ(isam::LastOpenFailure(), sys::kErrorAccessDenied);
    EXPECT_FALSE(isam::IsEngineInitialised());
    ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile(), isam::FileAccess::kReadOnly), 0);
    EXPECT_EQ(isam::LastOpenFailure(), 0);
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  }
  // A file that is missing fails read-only as well, for another reason: the
  // builder's business, not a read-only disk.
  std::remove(File("NAS.OLM").c_str());
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile(), isam::FileAccess::kReadOnly), isam::kCannotOpenFile);
  EXPECT_EQ(isam::LastOpenFailure(), sys::kErrorFileNotFound);
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), isam::kCannotOpenFile);
  EXPECT_EQ(isam::LastOpenFailure(), sys::kErrorFileNotFound);
}

TEST_F(ReadOnlyOpenTest, ReadsAreServedAndEveryChangeIsRefusedWithNothingWritten) {
  ReadOnlyDisk disk;
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile(), isam::FileAccess::kReadOnly), 0);
  std::vector<uint8_t> note(480);
  ASSERT_EQ(isam::GetRecordByKey(kNoteControl, Key(2), note.data()), 0);
  EXPECT_EQ(sys::LoadU32(note.data() + 4), 2u);
  const std::vector<std::vector<uint8_t>> headers = Headers();

  struct Change {
    const char* what;
    std::function<int()> run;
  };
  const auto newNote = MakeNote({.controlNumber = 9, .startTime = 9000});
  const auto newItem = Item(9, "new");
  const std::vector<Change> changes = {
      {"add a note", [&] { return isam::AddRecord(kNotes, newNote.data()); }},
      {"rewrite a note",
       [&] {
         std::vector<uint8_t> n(480);
         if (isam::GetRecordByKey(kNoteControl, Key(1), n.data()) != 0) return -1;
         sys::StoreU32(n.data() + 16, 5555);  // another start time: keys change too
         return isam::RewriteRecord(kNotes, n.data());
       }},
      {"delete a note",
       [&] {
         std::vector<uint8_t> n(480);
         if (isam::GetRecordByKey(kNoteControl, Key(3), n.data()) != 0) return -1;
         return isam::DeleteRecord(kNotes);
       }},
      {"add an item",
       [&] { return isam::AddVariableRecord(kItems, newItem.data(), static_cast<uint32_t>(newItem.size())); }},
      {"rewrite an item",
       [&] {
         std::vector<uint8_t> i(64);
         if (isam::GetRecordByKey(kItemControl, Key(1), i.data()) != 0) return -1;
         const auto longer = Item(1, std::string(300, 'x'));
         return isam::RewriteVariableRecord(kItems, longer.data(), static_cast<uint32_t>(longer.size()));
       }},
      {"delete an item",
       [&] {
         std::vector<uint8_t> i(64);
         if (isam::GetRecordByKey(kItemControl, Key(2), i.data()) != 0) return -1;
         return isam::DeleteVariableRecord(kItems);
       }},
      {"add a key", [&] { return isam::ADDKEY(kNoteControl, Key(77), 4096, 0); }},
      {"delete a key", [&] { return isam::DeleteKey(kNoteControl, Key(1), isam::FindKey(kNoteControl, Key(1))); }},
  };
  for (const Change& c : changes) {
    EXPECT_EQ(c.run(), isam::kWriteFailed) << c.what;
    EXPECT_EQ(disk.writes(), 0) << c.what;
    // Refused before anything changed, also in memory.
    EXPECT_EQ(Headers(), headers) << c.what;
  }
  // Everything reads as before.
  for (uint32_t n = 1; n <= 3; ++n) {
    ASSERT_EQ(isam::GetRecordByKey(kNoteControl, Key(n), note.data()), 0) << n;
    EXPECT_EQ(note, MakeNote({.controlNumber = n, .startTime = 1000 * n})) << n;
  }
  EXPECT_EQ(isam::GetRecordByKey(kNoteControl, Key(9), note.data()), isam::kEndOfFile);
  for (int index : {2, 3, 4, 5, 6, 7, 8}) EXPECT_TRUE(isam::CheckIndex(index).empty()) << index;
  EXPECT_EQ(isam::CountActiveRecords(kNotes), 3u);
  for (uint32_t n = 1; n <= 2; ++n) {
    std::vector<uint8_t> item(64);
    ASSERT_EQ(isam::GetRecordByKey(kItemControl, Key(n), item.data()), 0) << n;
    EXPECT_EQ(isam::CurrentVariableLength(kItems), Item(n, "item " + std::to_string(n)).size()) << n;
  }
  // The close writes nothing either: no update mark, no header.
  EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  EXPECT_EQ(disk.writes(), 0);
  EXPECT_EQ(Files(), files_);
}

TEST_F(ReadOnlyOpenTest, TheModeOfTheParameterFileIsNotWrittenToAReadOnlyFile) {
  // The parameter file asks for another mode than the file has: a
  // read-write open records it in the header, a read-only one only in
  // memory.
  std::string text = isam::kDefaultParameterFileText;
  text.replace(text.find("0 NOTE.OLM 480 512 2"), 20, "0 NOTE.OLM 480 512 3");
  WriteWholeFile(ParameterFile(), text);
  ReadOnlyDisk disk;
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile(), isam::FileAccess::kReadOnly), 0);
  EXPECT_EQ(isam::FileSlot(kNotes)->header.FileMode, 3);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  EXPECT_EQ(disk.writes(), 0);
  EXPECT_EQ(Files(), files_);
}

// More files than the handle budget: a file whose handle was given back is
// opened again for reading only.
TEST_F(ReadOnlyOpenTest, AFileReopenedAfterItsHandleWasGivenBackStaysReadOnly) {
  isam::CloseAllIsamFiles();
  auto name = [&](int n) { return File("I" + std::to_string(n) + ".OLM"); };
  ASSERT_EQ(isam::INMORVANE(3, 25, 1), 0);
  for (int n = 0; n < 21; ++n) {
    ASSERT_EQ(isam::CreateIndexFile(n, name(n), 4, 1, 0, 0, 1024, 0), 0) << n;
    ASSERT_EQ(isam::ADDKEY(n, Key(n), 100 + n, 0), 0);
  }
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  ASSERT_EQ(isam::INMORVANE(3, 25, 1), 0);
  {
    ReadOnlyDisk disk;
    for (int n = 0; n < 21; ++n) {
      ASSERT_EQ(isam::OpenIsamFile(n, name(n), 0, isam::FileAccess::kReadOnly), 0) << n;
    }
    ASSERT_EQ(isam::FileSlot(0)->state, isam::FileState::kTemporarilyClosed);
    EXPECT_EQ(isam::FindKey(0, Key(0)), 100u);
    EXPECT_EQ(isam::FileSlot(0)->state, isam::FileState::kOpen);
    EXPECT_EQ(isam::ADDKEY(0, Key(50), 50, 0), isam::kWriteFailed);
    EXPECT_EQ(isam::ADDKEY(20, Key(50), 50, 0), isam::kWriteFailed);
    EXPECT_EQ(disk.writes(), 0);
    // A slot a read-only file leaves takes the next file for writing.
    ASSERT_EQ(isam::CloseIsamFile(0, 0), 0);
  }
  ASSERT_EQ(isam::OpenIsamFile(0, name(0), 0), 0);
  EXPECT_EQ(isam::ADDKEY(0, Key(50), 50, 0), 0);
  EXPECT_EQ(isam::FindKey(0, Key(50)), 50u);
}

}  // namespace
}  // namespace isam_test
