// Composing and sending print jobs.
#include "client/dialogs/print_jobs.h"

#include <algorithm>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/value_list.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

// An item of at least 480 bytes holding a typed value of `length` bytes.
std::vector<uint8_t> ValueItem(const uint8_t* value, size_t length) {
  // A short value still gets a full-size item with zeros behind it. Only a value that runs past
  // kItemPlainMaxLength from the typed value offset makes the item longer.
  std::vector<uint8_t> item(std::max<size_t>(kItemTypedValueOffset + length, kItemPlainMaxLength), 0);
  InitItemRecord(item.data(), item.size());
  InitItemValueHeader(item.data() + kItemValueOffset, item.size() - kItemValueOffset);
  // The header is read back after its initialisation so that only valueLength changes and the
  // other header fields keep their initial values.
  ItemValueHeader header = DecodeItemValueHeader(item.data() + kItemValueOffset);
  header.valueLength = static_cast<uint32_t>(length);
  EncodeItemValueHeader(header, item.data() + kItemValueOffset);
  if (length > 0) std::memcpy(item.data() + kItemTypedValueOffset, value, length);
  return item;
}

}  // namespace

// Searches the table row by row, so the order of rows doesn't matter. Kind 4 gives dialog 2501 and
// title 5921. Kind 11 has no row and gives the all-zero one, so a caller must test kind before it
// uses dialogId or titleId.
PrintKindInfo PrintKindOf(int kind) {
  static const PrintKindInfo kinds[] = {
      {1, 2, 6, 2500, 5925},  {2, 2, 7, 2500, 5924}, {3, 2, 8, 2500, 5923},  {4, 1, 4, 2501, 5921},
      {5, 9, 2, 2500, 5930},  {6, 8, 2, 2500, 5929}, {7, 3, 10, 2501, 5926}, {8, 4, 2, 2500, 5927},
      {9, 6, 2, 2500, 5928},  {10, 1, 4, 2500, 5920}, {12, 10, 2, 2505, 5922},
  };
  for (const PrintKindInfo& info : kinds) {
    if (info.kind == kind) return info;
  }
  return PrintKindInfo{0, 0, 0, 0, 0};
}

// Unlike ValueItem, this puts the text straight at the value offset, with no typed value header in
// front of it.
std::vector<uint8_t> BuildPrintHeaderItem(const std::string& text) {
  std::vector<uint8_t> item(kItemPlainMaxLength, 0);
  InitItemRecord(item.data(), item.size());
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemPrintHeader;
  EncodeItemFixedPart(fixed, item.data());
  // One place is kept for the zero byte: a text of 600 characters is cut to 459, and the zero goes
  // to index 459 of the text room.
  size_t n = std::min(text.size(), kPrintHeaderTextSize - 1);
  std::memcpy(item.data() + kItemValueOffset, text.data(), n);
  item[kItemValueOffset + n] = 0;
  return item;
}

// The optional parts go first and the job request last. A part that fails is only logged and the
// job is still sent; the return value is that of the job request alone. The caller's job can
// change here, since its contents bit is cleared when there are no ids.
int SendPrintJobRequests(PrintJob* job, const std::vector<uint32_t>& noteIds, const std::vector<uint8_t>& driverData) {
  PrintOptions options = DecodePrintOptions(job->options);
  if (options.contents & kPrintContentsIdList) {
    if (noteIds.empty()) {
      // The change is encoded back into job->options at once, because the records sent below are
      // copied from there and not from the decoded struct.
      options.contents &= static_cast<uint16_t>(~kPrintContentsIdList);
      EncodePrintOptions(options, &job->options);
    } else {
      std::vector<uint8_t> list(ValueListSize(static_cast<int>(noteIds.size()), kValueListIds));
      InitValueList(list.data(), list.size(), kValueListIds);
      for (uint32_t id : noteIds) AddValueListEntry(id, std::nullopt, list.data(), list.size());
      std::vector<uint8_t> item = ValueItem(list.data(), list.size());
      int rc = SendItemSized(kPrintJobPart107, item.data(), item.size());
      if (rc != 0) LogMessage("Print forward error: %d\n", rc);
    }
  }
  // Driver data begins with its own length; only what is really there goes.
  if (driverData.size() >= 4) {
    // The smaller of the claimed and the real length is sent: 900 claimed with 600 bytes present
    // sends 600, and 300 claimed with 600 present sends 300. Reading the length word needs the
    // four bytes tested for above.
    size_t claimed = sys::LoadU32(driverData.data());
    size_t length = std::min(claimed, driverData.size());
    if (claimed > driverData.size()) LogMessage("Driver data shorter than it claims: %d\n", static_cast<int32_t>(claimed));
    std::vector<uint8_t> item = ValueItem(driverData.data(), length);
    int rc = SendItemSized(kPrintJobPart106, item.data(), item.size());
    if (rc != 0) LogMessage("Print forward error: %d\n", rc);
  }
  // The slots have a fixed order: options, view, header. Without a header the third slot stays
  // zero and count stays 2, so it isn't sent.
  uint8_t records[3 * kNoteRecordSize] = {};
  std::memcpy(records, job->options.data(), kNoteRecordSize);
  EncodeNoteRecord(job->view, records + kNoteRecordSize);
  int count = 2;
  if (job->hasHeader) {
    std::vector<uint8_t> header = BuildPrintHeaderItem(job->headerText);
    std::memcpy(records + 2 * kNoteRecordSize, header.data(), kNoteRecordSize);
    count = 3;
  }
  int rc = SendRecords(kPrintJob, count, records);
  if (rc != 0) LogMessage("Print forward error: %d\n", rc);
  return rc;
}

}  // namespace olm
