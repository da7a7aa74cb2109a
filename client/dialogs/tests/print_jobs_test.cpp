// Print jobs as the service receives them, with olmprobe standing in for
// the service and recording every request.
#include "client/dialogs/print_jobs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/tests/probe_rig.h"
#include "foundation/value_list.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

using testing::PollUntil;

// Two hex digits make one byte, so "0aff" gives 10 and 255, and an odd last digit is dropped.
// Empty text gives an empty vector, which is why the tests assert the size before they read at an
// offset.
std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Kinds 4 and 7 share dialog 2501, so a dialog id does not identify a kind; the summary kind is a
// separate column.
TEST(PrintKindTest, KindTable) {
  EXPECT_EQ(PrintKindOf(1).granularity, 6);
  EXPECT_EQ(PrintKindOf(3).titleId, 5923u);
  EXPECT_EQ(PrintKindOf(4).dialogId, 2501u);
  EXPECT_EQ(PrintKindOf(7).summaryKind, 3);
  EXPECT_EQ(PrintKindOf(7).dialogId, 2501u);
  EXPECT_EQ(PrintKindOf(12).dialogId, 2505u);
  EXPECT_EQ(PrintKindOf(12).summaryKind, 10);
  // Asking for kind 11 gives an entry whose own kind is 0, not 11.
  EXPECT_EQ(PrintKindOf(11).kind, 0);
}

// 700 characters are more than the item holds. The item stops at its plain maximum length, and the
// last byte of the text field stays a terminator, so at most kPrintHeaderTextSize - 1 characters
// survive.
TEST(PrintHeaderTest, TheTextIsCutToItsRoom) {
  std::string text(700, 'q');
  std::vector<uint8_t> item = BuildPrintHeaderItem(text);
  ASSERT_EQ(item.size(), kItemPlainMaxLength);
  EXPECT_EQ(DecodeItemFixedPart(item.data()).itemId, kItemPrintHeader);
  EXPECT_EQ(item[kItemValueOffset + kPrintHeaderTextSize - 2], 'q');
  EXPECT_EQ(item[kItemValueOffset + kPrintHeaderTextSize - 1], 0);
}

// Runs the print requests against a separate probe process and reads back what it recorded. job_
// starts with fresh options and note record 77 as its view; a test changes what it needs before
// sending.
class PrintJobTest : public testing::ProbeRig {
 protected:
  void SetUp() override {
    ProbeRig::SetUp();
    const std::string path = ProgramDir() + "/service.script";
    // The script has to exist before the probe starts, because its path is handed over on the
    // command line. The unnamed stream closes at the end of this statement, so the text is on disk
    // by then.
    std::ofstream(path) << "# every print request is only recorded\n";
    InstallProbe("olmprobe");
    StartProbe("olmprobe", {"--role", "1", "--stand-in", "--script", path});
    // The probe must have reported its own connect before the client opens its connection,
    // otherwise there might be nothing to connect to.
    ASSERT_TRUE(WaitForRecord("olmprobe.1.", {"connect rc=0"}));
    ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
    SetResponseWait(10);
    InitPrintOptions(&job_.options);
    InitNoteRecord(&job_.view);
    job_.view.controlNumber = 77;
  }
  void TearDown() override {
    CloseServiceConnection();
    ProbeRig::TearDown();
  }
  // Keeps just the three print requests, in the order recorded, so that other traffic on the
  // connection does not disturb the comparisons of order and count.
  std::vector<int> Sent() {
    std::vector<int> ids;
    for (const testing::ProbeElement& e : ProbeElements("olmprobe")) {
      if (e.id == kPrintJob || e.id == kPrintJobPart106 || e.id == kPrintJobPart107) ids.push_back(e.id);
    }
    return ids;
  }
  // Takes the latest record of that id. If there is none, the empty element decodes to no bytes,
  // and the caller's size assertion stops the test before any offset is read.
  testing::ProbeElement Element(int id) {
    std::vector<testing::ProbeElement> found = ProbeElements("olmprobe", id);
    return found.empty() ? testing::ProbeElement{} : found.back();
  }
  PrintJob job_;
};

// Both side requests have to arrive before the job that refers to them: 107 with the ids, then 106
// with the driver data, then the job itself.
TEST_F(PrintJobTest, TheIdListAndDriverDataGoBeforeAJobOfThreeRecords) {
  PrintOptions o = DecodePrintOptions(job_.options);
  o.contents |= kPrintContentsIdList;
  o.destination = kPrintToPrinterObject;
  EncodePrintOptions(o, &job_.options);
  job_.hasHeader = true;
  // The literal is split after \x01 because a hex escape takes in as many hex digits as follow:
  // "\x019" would be one character, not a 1 byte and the digit 9.
  job_.headerText = "LPT1Q\x01" "9\x01" "IBMNULL\x01";
  std::vector<uint8_t> driver(16, 0xAB);
  // The first four bytes of driver data hold its length, and that length counts the word itself:
  // 16 here for a vector of 16 bytes.
  sys::StoreU32(driver.data(), 16);
  ASSERT_EQ(SendPrintJobRequests(&job_, {11, 12, 13}, driver), 0);
  // The probe records in its own process, so a request may show up some time after the send has
  // returned.
  ASSERT_TRUE(PollUntil([&] { return Sent().size() == 3; }));
  EXPECT_EQ(Sent(), (std::vector<int>{kPrintJobPart107, kPrintJobPart106, kPrintJob}));

  std::vector<uint8_t> ids = Bytes(Element(kPrintJobPart107).payloadHex);
  ASSERT_GE(ids.size(), kItemTypedValueOffset + ValueListSize(3, kValueListIds));
  EXPECT_EQ(DecodeItemValueHeader(ids.data() + kItemValueOffset).valueLength, ValueListSize(3, kValueListIds));
  const uint8_t* list = ids.data() + kItemTypedValueOffset;
  EXPECT_EQ(ValueListCount(list, ValueListSize(3, kValueListIds)), 3);
  // The index counts from zero: entry 2 of {11, 12, 13} is 13.
  EXPECT_EQ(GetValueListId(2, list, ValueListSize(3, kValueListIds)), 13u);

  std::vector<uint8_t> data = Bytes(Element(kPrintJobPart106).payloadHex);
  ASSERT_GE(data.size(), kItemTypedValueOffset + 16);
  EXPECT_EQ(DecodeItemValueHeader(data.data() + kItemValueOffset).valueLength, 16u);
  // The last of the 16 bytes still has the fill value, so the data was not cut short.
  EXPECT_EQ(data[kItemTypedValueOffset + 15], 0xAB);

  testing::ProbeElement job = Element(kPrintJob);
  // The header makes the third record; the same job without one counts two, as the next test
  // shows.
  EXPECT_EQ(job.count, 3);
  // The probe shows the first record: the options.
  std::vector<uint8_t> records = Bytes(job.payloadHex);
  ASSERT_GE(records.size(), kPrintOptionsSize);
  PrintOptionsRecord sent;
  std::copy(records.begin(), records.begin() + kPrintOptionsSize, sent.begin());
  EXPECT_EQ(DecodePrintOptions(sent).contents & kPrintContentsIdList, kPrintContentsIdList);
  EXPECT_EQ(DecodePrintOptions(sent).destination, kPrintToPrinterObject);
}

TEST_F(PrintJobTest, AnEmptyIdListSendsNo107AndClearsTheBit) {
  PrintOptions o = DecodePrintOptions(job_.options);
  // The bit is set on purpose although no ids are passed: the sender has to take it out of the
  // options it sends.
  o.contents |= kPrintContentsIdList;
  EncodePrintOptions(o, &job_.options);
  ASSERT_EQ(SendPrintJobRequests(&job_, {}, {}), 0);
  // Waiting for the first request is enough. A 107 would go before the job, so it would end the
  // wait itself and then fail the comparison below.
  ASSERT_TRUE(PollUntil([&] { return !Sent().empty(); }));
  EXPECT_EQ(Sent(), (std::vector<int>{kPrintJob}));
  testing::ProbeElement job = Element(kPrintJob);
  EXPECT_EQ(job.count, 2);
  std::vector<uint8_t> records = Bytes(job.payloadHex);
  ASSERT_GE(records.size(), kPrintOptionsSize);
  PrintOptionsRecord sent;
  std::copy(records.begin(), records.begin() + kPrintOptionsSize, sent.begin());
  EXPECT_EQ(DecodePrintOptions(sent).contents & kPrintContentsIdList, 0);
}

// Driver data whose length word claims more than there is goes only as far
// as it reaches.
TEST_F(PrintJobTest, DriverDataIsBoundedByWhatIsThere) {
  std::vector<uint8_t> driver(8, 0xCD);
  // The length word claims 100000 bytes while the vector has 8; the smaller of the two, 8, has to
  // end up in the item's value length.
  sys::StoreU32(driver.data(), 100000);
  ASSERT_EQ(SendPrintJobRequests(&job_, {}, driver), 0);
  ASSERT_TRUE(PollUntil([&] { return Sent().size() == 2; }));
  std::vector<uint8_t> data = Bytes(Element(kPrintJobPart106).payloadHex);
  ASSERT_GE(data.size(), kItemTypedValueOffset);
  EXPECT_EQ(DecodeItemValueHeader(data.data() + kItemValueOffset).valueLength, 8u);
}

}  // namespace
}  // namespace olm
