/*
 * Checks which file name is read out of a clipboard request's record and whether that file is
 * allowed. The tests build records byte by byte, so that a name can also lack its closing zero.
 * The fixture points ZORVEL_RUNTIME at a scratch directory, which makes names inside it the
 * accepted ones.
 */
#include "foundation/clipboard_file_check.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "platform/system/byte_codec.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

class ClipboardFileCheckTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("ZORVEL_RUNTIME", runtime_.path().c_str(), 1); }
  void TearDown() override { unsetenv("ZORVEL_RUNTIME"); }

  // A note record whose where field holds `where` bytes as they stand.
  static void NoteNaming(const std::string& where, uint8_t (&record)[kNoteRecordSize]) {
    // The cleared record supplies the closing zero of a name shorter than the field; one that
    // fills the field gets none.
    std::memset(record, 0, sizeof record);
    std::memcpy(record + kNoteWhereOffset, where.data(), std::min(where.size(), sizeof(NoteRecord::where)));
  }

  sys::testing::ScratchDirectory runtime_;
};

TEST_F(ClipboardFileCheckTest, TheNameMustEndInsideItsField) {
  const std::string inside = runtime_.path() + "/CLIP.TXT";
  uint8_t record[kNoteRecordSize];
  NoteNaming(inside, record);
  EXPECT_EQ(FileNamedByClipboardRequest(record, sizeof record), inside);
  EXPECT_TRUE(IsClipboardFileAllowed(record));

  // 80 bytes without a zero: the next field would be read on.
  std::string full = runtime_.path() + "/";
  // Pads or cuts to exactly the field's size, whatever the length of the scratch path.
  full.resize(sizeof(NoteRecord::where), 'a');
  NoteNaming(full, record);
  // The 21 bytes are 20 characters and their zero, so a reader running on would find an end here.
  std::memcpy(record + kNoteCommentOffset, "/../../../etc/passwd", 21);
  EXPECT_EQ(FileNamedByClipboardRequest(record, sizeof record), "");
  EXPECT_FALSE(IsClipboardFileAllowed(record));

  NoteNaming("", record);
  EXPECT_FALSE(IsClipboardFileAllowed(record));
  NoteNaming("/etc/passwd", record);
  EXPECT_FALSE(IsClipboardFileAllowed(record));
}

TEST_F(ClipboardFileCheckTest, AnItemNamesItsFileInItsTextUpToTheRecordsEnd) {
  uint8_t record[kNoteRecordSize] = {};
  // With this bit set the name is expected at the item's value, not in the where field.
  sys::StoreU16(record + kNoteGeneralFlagsOffset, 0x0004);
  const std::string inside = runtime_.path() + "/ITEM.TXT";
  std::memcpy(record + kItemValueOffset, inside.data(), inside.size());
  EXPECT_EQ(FileNamedByClipboardRequest(record, sizeof record), inside);
  // Leaves no zero up to the record's last byte, so the name must come back empty.
  std::memset(record + kItemValueOffset, 'b', kNoteRecordSize - kItemValueOffset);
  EXPECT_EQ(FileNamedByClipboardRequest(record, sizeof record), "");
}

}  // namespace
}  // namespace olm
