// A memo that grows past its slot (10 characters to 900, with memos on
// both sides of it) stopped at every write, as a killed keeper stops: a
// child process makes the change through the keeper's item store and ends
// itself right before its n-th write to the files, for every n. After the
// next open (which has the real builder mend whatever the stop left
// marked) exactly one record of the item file holds the memo's number,
// with the text from before the change or the one after it (after it when
// the change was finished), the note still finds its memo by its
// memoNumber, every other memo is there once and unchanged, and the
// builder renumbered nothing.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/record_operations.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kNote = 887700000;
constexpr uint32_t kFirstMemo = 887700100;
constexpr int kMemos = 5;
constexpr uint32_t kGrown = kFirstMemo + 2;  // memos lie on both sides of it
constexpr int kFinished = 0;
constexpr int kStopped = 99;

std::string ShortText(uint32_t memo) { return "memo " + std::to_string(memo - kFirstMemo) + " ab"; }
std::string LongText() {
  std::string text;
  while (text.size() < 900) text += "grown memo text " + std::to_string(text.size()) + "; ";
  text.resize(900);
  return text;
}

// The text of an item's bytes (a memo: its text up to the zero byte).
std::string TextOf(const std::vector<uint8_t>& item) {
  if (item.size() <= olm::kItemValueOffset) return "";
  const char* text = reinterpret_cast<const char*>(item.data() + olm::kItemValueOffset);
  return std::string(text, strnlen(text, item.size() - olm::kItemValueOffset));
}

// Every record of the item file in physical order: control number ->
// the texts of the records that carry it.
std::map<uint32_t, std::vector<std::string>> ItemsInTheFile() {
  std::map<uint32_t, std::vector<std::string>> items;
  std::vector<uint8_t> fixed(olm::kItemFixedPartSize);
  for (int rc = isam::GetFirstRecord(kItemFile, fixed.data()); rc == 0;
       rc = isam::GetNextRecord(kItemFile, fixed.data())) {
    std::vector<uint8_t> whole(isam::CurrentVariableLength(kItemFile));
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(isam::ReadCurrentVariableRecord(kItemFile, whole.data(), whole.size()), 0);
    items[sys::LoadU32(whole.data() + olm::kItemControlNumberOffset)].push_back(TextOf(whole));
  }
  EXPECT_EQ(isam::IsamError(), isam::kEndOfFile);
  return items;
}

// The memo a stored note names, read through the keeper's item store.
std::string MemoOfNote(uint32_t note) {
  olm::NoteRecord n;
  n.controlNumber = note;
  if (GetNoteByControlNumber(&n) != 0) return "(no note)";
  std::vector<uint8_t> item(olm::kItemPlainMaxLength * 4, 0);
  sys::StoreU32(item.data() + olm::kItemControlNumberOffset, n.memoNumber);
  uint32_t length = 0;
  if (ReadItem(item.data(), 0, item.size(), &length) != 0) return "(no memo)";
  item.resize(length);
  return TextOf(item);
}

class GrownRecordCrashTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    ASSERT_TRUE(InstallRealBuilder()) << "the builder is not built";
    Open();
  }

  std::string ReadBuilderLog() const {
    std::ifstream in(dir_ / "log/OLMBuild.LOG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The files of the database as they are now, to go back to.
  void Keep() {
    Close();
    fs::create_directories(dir_ / "pristine");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) {
        fs::copy_file(entry.path(), dir_ / ("pristine/" + entry.path().filename().string()),
                      fs::copy_options::overwrite_existing);
      }
    }
  }
  void Restore() {
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    for (const auto& entry : fs::directory_iterator(dir_ / "pristine")) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename().string());
    }
    fs::remove(dir_ / "log/OLMBuild.LOG");
  }

  // Runs `change` in a child stopped right before its `stop`-th write (0:
  // never); its exit status.
  static int RunStopped(const std::function<void()>& change, int stop) {
    const pid_t child = fork();
    if (child == 0) {
      if (OpenDatabase(2, 0) != 0) _exit(3);
      isam::FailingFileLayer layer;
      layer.Install();
      if (stop > 0) layer.CrashAtWrite(stop, kStopped);
      change();
      FlushDiskBuffers();
      CloseDatabase();
      _exit(kFinished);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(GrownRecordCrashTest, AMemoGrownPastItsSlotIsThereOnceWithItsOldOrItsNewText) {
  for (uint32_t memo = kFirstMemo; memo < kFirstMemo + kMemos; ++memo) {
    const std::vector<uint8_t> item = MakeTextItem(memo, olm::kItemMemoText, 1, ShortText(memo));
    ASSERT_EQ(AddItem(item.data(), item.size()), 0);
  }
  olm::NoteRecord note = MakeNote(kNote, Day(1998, 3, 2, 10), Day(1998, 3, 2, 11));
  note.memoNumber = kGrown;
  ASSERT_EQ(AddNote(note), 0);
  ASSERT_EQ(MemoOfNote(kNote), ShortText(kGrown));
  Keep();

  const std::function<void()> grow = [] {
    std::vector<uint8_t> item = MakeTextItem(kGrown, olm::kItemMemoText, 1, LongText(), 0);
    StampItemTimes(olm::kUpdateItem, item.data(), item.size());
    if (UpdateItemIfPresent(item.data(), item.size()) != 0) _exit(4);
  };
  int stops = 0;
  for (int stop = 1; stop < 1000; ++stop) {
    SCOPED_TRACE("stopped before write " + std::to_string(stop));
    Restore();
    const int status = RunStopped(grow, stop);
    ASSERT_TRUE(status == kStopped || status == kFinished) << status;
    SCOPED_TRACE(status == kFinished ? "the change finished" : "the change was stopped");
    Open();
    const auto items = ItemsInTheFile();
    for (uint32_t memo = kFirstMemo; memo < kFirstMemo + kMemos; ++memo) {
      const auto it = items.find(memo);
      ASSERT_TRUE(it != items.end()) << memo << " is gone";
      EXPECT_EQ(it->second.size(), 1u) << memo << " is held by " << it->second.size() << " records";
      if (memo != kGrown) EXPECT_EQ(it->second.front(), ShortText(memo));
    }
    EXPECT_EQ(items.size(), static_cast<size_t>(kMemos)) << "a record under a number no memo had";
    const std::string text = MemoOfNote(kNote);
    if (status == kFinished) {
      EXPECT_EQ(text, LongText()) << "a finished change is lost";
    } else {
      EXPECT_TRUE(text == ShortText(kGrown) || text == LongText()) << text;
    }
    EXPECT_EQ(ReadBuilderLog().find("renumbered"), std::string::npos) << ReadBuilderLog();
    Close();
    if (HasFailure() || status == kFinished) break;
    ++stops;
  }
  EXPECT_GT(stops, 5) << "the change made too few writes to stop it";
}

}  // namespace
}  // namespace notedb::testing
