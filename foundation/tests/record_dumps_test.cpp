/*
 * Compares the text that note and item dumps write to the log, character by character, with an
 * expected text put together here. Each test fills a record, opens the log, dumps, and closes the
 * log before it reads the file back. The log fixture supplies the time stamp, so the entries can
 * be predicted.
 */
#include "foundation/record_dumps.h"

#include <gtest/gtest.h>

#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/tests/log_fixture.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

using testing::kLogTestStamp;
using testing::LogTest;
using testing::ReadWholeFile;

// One log entry: stamp, value, a space, the label, and the line end "\n\n\r", whose carriage
// return comes last.
std::string Entry(const std::string& value, const std::string& label) {
  return kLogTestStamp + value + " " + label + "\n\n\r";
}

TEST_F(LogTest, NoteDumpWritesEveryFieldInOrder) {
  NoteRecord n;
  InitNoteRecord(&n);
  n.controlNumber = 4000000000u;
  n.groupId = 7;
  n.status = 2;
  // Shows that the id is written unsigned: -3 becomes 4294967296 - 3 = 4294967293. The backoff of
  // -600 below comes out as 4294966696 in the same way.
  n.ownerId = static_cast<uint32_t>(-3);
  n.noteId = 65535;
  n.instance = 3;
  n.type = 2;
  SetFieldText(n.who, "Ann");
  // The "%d" has to reach the log unchanged, which it would not if the text were used as a format.
  SetFieldText(n.what, "Lunch %d");
  std::memset(n.where, 'w', sizeof n.where);  // no terminator: bounded by the field
  n.memoNumber = 11;
  n.startTime = 900000000;
  n.endTime = 900003600;
  n.duration = 3600;
  n.period = 86400;
  n.backoff = static_cast<uint32_t>(-600);
  n.absolute = 1;
  n.alarmTime = 899999400;
  n.deferTime = 2;
  n.instanceTime = 3;
  n.postingTime = 4;
  n.spareA = 5;
  n.spareB = 6;
  n.generalFlags = 0x8001;
  n.specialFlags = 0x2000;
  n.periodFlags = 0x8020;
  n.periodMask = 0x0206;
  n.postType = 1;
  n.granularity = 4;
  n.networkStamp = 8;
  n.originatorStamp = 9;
  n.originatorId = 10;
  n.privacy = 16;
  n.periodCutoff = 12345;  // not dumped
  n.distributionListId = 54321;

  // Number 2 opens OLMKeep.LOG, the file read below.
  OpenLog(2);
  EXPECT_EQ(DumpNoteRecord(n), 0);
  CloseLog();
  // Version 90 and priority -1 were not set above; they come from InitNoteRecord. Priority is
  // written signed, flags in decimal: 0x8001 is 32769 and 0x0206 is 518. The texts stand as bare
  // lines without stamp or label, and the comment, left empty here, adds no text.
  const std::string expected =
      "\nNote Dump\n" + Entry("90", "Version") + Entry("4000000000", "Control number") + Entry("7", "Group ID") +
      Entry("2", "Status:") + Entry("4294967293", "Owner ID") + Entry("65535", "Note ID") + Entry("3", "Instance") +
      Entry("2", "Type") + "Ann\nLunch %d\n" + std::string(80, 'w') + "\n\n\n" + Entry("11", "Memo Number") +
      Entry("-1", "Priority") + Entry("900000000", "Start time") + Entry("900003600", "End time") +
      Entry("3600", "Duration") + Entry("86400", "Period") + Entry("4294966696", "Backoff") + Entry("1", "Absolute") +
      Entry("899999400", "Alarm time") + Entry("2", "Defer time") + Entry("3", "Instance time") +
      Entry("4", "Posting time") + Entry("5", "Spare A") + Entry("6", "Spare B") + Entry("32769", "General flags") +
      Entry("8192", "Special flags") + Entry("32800", "Period flags") + Entry("518", "Period mask") +
      Entry("1", "Post type") + Entry("4", "Granularity") + Entry("8", "Network stamp") +
      Entry("9", "Originator stamp") + Entry("10", "OriginatorID") + Entry("16", "Privacy");
  EXPECT_EQ(ReadWholeFile(LogPath("OLMKeep.LOG")), expected);
}

TEST_F(LogTest, DumpsWithTheLogClosedWriteNothing) {
  NoteRecord n;
  InitNoteRecord(&n);
  // A closed log is no error for the caller: the dump returns 0, and not even an empty file
  // appears.
  EXPECT_EQ(DumpNoteRecord(n), 0);
  std::vector<uint8_t> item(30, 0);
  InitItemRecord(item.data(), item.size());
  EXPECT_EQ(DumpItemRecord(item.data(), item.size()), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

TEST_F(LogTest, ItemDumpOfTextAndTypedItems) {
  const std::string memo(70, 'm');
  // 20 bytes of fixed part, 70 of text and one for the terminating zero, 91 in all.
  std::vector<uint8_t> text(20 + memo.size() + 1, 0);
  InitItemRecord(text.data(), text.size());
  // The same number goes to offset 4 and offset 16 to show the two ways of writing it: the control
  // number stays 3000000000, while the server stamp becomes 3000000000 - 4294967296 = -1294967296.
  sys::StoreU32(text.data() + 4, 3000000000u);
  sys::StoreU16(text.data() + 8, 2);
  sys::StoreU16(text.data() + 10, 13);
  sys::StoreU32(text.data() + 12, 44);
  sys::StoreU32(text.data() + 16, 3000000000u);  // the server stamp is written signed
  std::memcpy(text.data() + 20, memo.data(), memo.size());

  // A typed item of 20 bytes fixed part, 24 bytes value header and 436 bytes value. The header
  // starts at 20, so offset 22 is its type byte and offset 40 its length.
  std::vector<uint8_t> typed(480, 0);
  InitItemRecord(typed.data(), typed.size());
  InitItemValueHeader(typed.data() + 20, typed.size() - 20);
  typed[22] = 5;
  sys::StoreU32(typed.data() + 40, 436);

  OpenLog(2);
  DumpItemRecord(text.data(), text.size());
  DumpItemRecord(typed.data(), typed.size());
  CloseLog();
  const std::string fixedText = Entry("84", "Version") + Entry("0", "General flags") +
                                Entry("3000000000", "Control number") + Entry("2", "Item number") +
                                Entry("13", "Item ID") + Entry("44", "OwnerID") + Entry("-1294967296", "Server stamp");
  // The control number was not stored by this test: InitItemRecord takes it from the clock, which
  // the fixture holds at LogTestNow.
  const std::string fixedTyped = Entry("84", "Version") + Entry("0", "General flags") +
                                 Entry(std::to_string(testing::LogTestNow()), "Control number") +
                                 Entry("0", "Item number") + Entry("0", "Item ID") + Entry("0", "OwnerID") +
                                 Entry("0", "Server stamp");
  // A text item is logged with its full length, 70, but only its first 50 characters as the label.
  // A typed item gives its type and length instead, and no bytes of the value.
  const std::string expected = "\nItem Dump\n" + fixedText + Entry("70", std::string(50, 'm')) + "\nItem Dump\n" +
                               fixedTyped + Entry("5", "Value type") + Entry("436", "Value length");
  EXPECT_EQ(ReadWholeFile(LogPath("OLMKeep.LOG")), expected);
}

}  // namespace
}  // namespace olm
