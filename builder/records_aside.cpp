/*
 * Copies damaged records and stretches to a file beside their data file and reports them. Both
 * entry points follow the same path: OpenAside finds the end, Append writes there and moves it on,
 * and CloseAside flushes. Only when all of that succeeded is the loss logged and noted for the
 * summary, so a caller that gets 0 may go on to remove the original.
 */
#include "builder/records_aside.h"

#include <algorithm>
#include <vector>

#include "builder/build_report.h"
#include "builder/database_layout.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "platform/system/file.h"

namespace builder {

// The number alone is not enough: the kind of file, and for notes the record length, must match
// too, since each check relies on the layout of its own records.
RecordDamageCheck RecordCheckFor(int number, int recordLength, bool variableLength) {
  if (number == kNoteFileNumber && !variableLength && recordLength == static_cast<int>(olm::kNoteRecordSize)) {
    return &olm::StoredNoteDamage;
  }
  if (number == kItemFileNumber && variableLength) return &olm::StoredItemDamage;
  return nullptr;
}

std::string AsideFileFor(const std::string& dataFile) { return dataFile + ".BAD"; }

namespace {

// The file that keeps what is set aside of `dataFile`, open at its end.
struct AsideFile {
  std::string name;
  sys::FileHandle handle = sys::kNoFile;
  uint64_t end = 0;
};

int OpenAside(const std::string& dataFile, AsideFile* aside) {
  aside->name = AsideFileFor(dataFile);
  int rc = sys::OpenFile(aside->name, sys::kOpenReadWrite | sys::kOpenCreate, &aside->handle);
  // Writing starts at the present size, so what earlier runs set aside stays in front. If only
  // this call fails, the handle is already open and CloseAside still closes it.
  if (rc == 0) rc = sys::GetFileSize(aside->handle, &aside->end);
  if (rc != 0) olm::LogMessage("Can't open the file of damaged records: %d\n", rc);
  return rc;
}

// Appends `length` bytes, behind a slot header when `slotted`.
int Append(AsideFile* aside, const uint8_t* bytes, size_t length, bool slotted) {
  if (slotted) {
    uint8_t header[isam::kSlotHeaderSize];
    const uint16_t size = static_cast<uint16_t>(length);
    isam::EncodeSlotHeader(isam::SlotHeader{isam::kSlotActive, size, size}, header);
    if (const int rc = sys::WriteAt(aside->handle, aside->end, header, sizeof header)) return rc;
    // The end moves only after a write succeeded, so the record's bytes land directly behind the
    // header.
    aside->end += sizeof header;
  }
  if (const int rc = sys::WriteAt(aside->handle, aside->end, bytes, length)) return rc;
  aside->end += length;
  return 0;
}

// Flushes and closes the file (and its directory); `rc` is what went
// before.
int CloseAside(AsideFile* aside, int rc) {
  // No handle means that the open failed; OpenAside has already logged it, so the code is just
  // passed on.
  if (aside->handle == sys::kNoFile) return rc;
  if (rc == 0) rc = sys::FlushFile(aside->handle);
  sys::CloseFile(aside->handle);
  if (rc != 0) {
    olm::LogMessage("Can't keep a damaged record aside: %d\n", rc);
    return rc;
  }
  // The file may have been created just now; flushing the directory as well makes its name last,
  // not only its contents.
  sys::FlushDirectoryOf(aside->name);
  return 0;
}

}  // namespace

int SetRecordAside(const std::string& dataFile, const uint8_t* record, size_t length, bool slotted,
                   const char* damage) {
  AsideFile aside;
  int rc = OpenAside(dataFile, &aside);
  if (rc == 0) rc = Append(&aside, record, length, slotted);
  if (const int closed = CloseAside(&aside, rc)) return closed;
  olm::LogPair("Damaged record set aside:", damage);
  NoteRecordDropped(dataFile, record, length, aside.name);
  return 0;
}

int SetStretchAside(isam::FileControlBlock* file, uint64_t from, uint64_t length, const char* damage) {
  // The slot header stores lengths in 16 bits, so no piece may be longer than this.
  constexpr uint64_t kPiece = 65535;  // the longest slot
  std::vector<uint8_t> piece;
  AsideFile aside;
  int rc = OpenAside(file->name, &aside);
  // A stretch of 100000 bytes becomes two slots, of 65535 and 34465 bytes. The first error ends
  // the loop, and CloseAside then returns it.
  for (uint64_t done = 0; rc == 0 && done < length; done += piece.size()) {
    piece.resize(static_cast<size_t>(std::min(kPiece, length - done)));
    rc = isam::ReadWriteAt(file, static_cast<uint32_t>(from + done), piece.data(), piece.size(), false);
    if (rc == 0) rc = Append(&aside, piece.data(), piece.size(), true);
  }
  if (const int closed = CloseAside(&aside, rc)) return closed;
  olm::LogWithUnsigned("Damaged stretch set aside at: %ld\n", static_cast<uint32_t>(from));
  olm::LogWithUnsigned("...of bytes: %ld\n", static_cast<uint32_t>(length));
  olm::LogPair("...because:", damage);
  NoteStretchKept(file->name, aside.name);
  return 0;
}

}  // namespace builder
