#include "builder/records_aside.h"

#include "builder/build_report.h"
#include "builder/database_layout.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/file_header.h"
#include "platform/system/file.h"

namespace builder {

RecordDamageCheck RecordCheckFor(int number, int recordLength, bool variableLength) {
  if (number == kNoteFileNumber && !variableLength && recordLength == static_cast<int>(olm::kNoteRecordSize)) {
    return &olm::StoredNoteDamage;
  }
  if (number == kItemFileNumber && variableLength) return &olm::StoredItemDamage;
  return nullptr;
}

std::string AsideFileFor(const std::string& dataFile) { return dataFile + ".BAD"; }

int SetRecordAside(const std::string& dataFile, const uint8_t* record, size_t length, bool slotted,
                   const char* damage) {
  const std::string aside = AsideFileFor(dataFile);
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(aside, sys::kOpenReadWrite | sys::kOpenCreate, &file);
  if (rc != 0) {
    olm::LogMessage("Can't open the file of damaged records: %d\n", rc);
    return rc;
  }
  uint64_t end = 0;
  rc = sys::GetFileSize(file, &end);
  if (rc == 0 && slotted) {
    uint8_t header[isam::kSlotHeaderSize];
    const uint16_t size = static_cast<uint16_t>(length);
    isam::EncodeSlotHeader(isam::SlotHeader{isam::kSlotActive, size, size}, header);
    rc = sys::WriteAt(file, end, header, sizeof header);
    end += sizeof header;
  }
  if (rc == 0) rc = sys::WriteAt(file, end, record, length);
  if (rc == 0) rc = sys::FlushFile(file);
  sys::CloseFile(file);
  if (rc != 0) {
    olm::LogMessage("Can't keep a damaged record aside: %d\n", rc);
    return rc;
  }
  sys::FlushDirectoryOf(aside);
  olm::LogPair("Damaged record set aside:", damage);
  NoteRecordDropped(dataFile, record, length, aside);
  return 0;
}

}  // namespace builder
