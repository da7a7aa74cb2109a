// A small note database made once per process (notes and items, some of
// them deleted, over a few levels of index nodes), and copies of it damaged
// as a fuzz input says: the input of the database targets.
//
// Input: a list of changes, each
//   u8 file (modulo the nine files), u16 offset (scaled over the file so
//   that headers, node headers and the rest are all reached), u8 count,
//   then `count` bytes written there; a count of 255 cuts the file at the
//   offset instead.
#ifndef FUZZ_DAMAGED_DATABASE_H_
#define FUZZ_DAMAGED_DATABASE_H_

#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "fuzz/fuzz_support.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/isam.h"
#include "platform/system/byte_codec.h"

namespace fuzz {

inline const char* const kDatabaseFiles[] = {"NOTE.OLM", "ITEM.OLM",     "NCONTROL.OLM", "NMATCH.OLM", "NXMATCH.OLM",
                                             "NAS.OLM",  "NXAS.OLM",     "ICONTROL.OLM", "IMATCH.OLM"};
constexpr size_t kDatabaseFileCount = std::size(kDatabaseFiles);

inline std::vector<uint8_t> MakeFuzzNote(uint32_t control) {
  olm::NoteRecord note;
  olm::InitNoteRecord(&note);
  note.controlNumber = control;
  note.groupId = control % 4;
  note.startTime = 900000000 + 3 * control % 50 * 3600;
  note.endTime = note.startTime + 1800 * (control % 5);
  note.duration = note.endTime - note.startTime;
  note.type = static_cast<int16_t>(control % 3);
  std::vector<uint8_t> bytes(olm::kNoteRecordSize);
  olm::EncodeNoteRecord(note, bytes.data());
  return bytes;
}

// An item as the keeper stores one: its fixed part and a text that ends
// in its only zero byte (`length` is at least 21), so that an undamaged
// item survives the builder's check and the repair of the item file is
// reached by the damage alone.
inline std::vector<uint8_t> MakeFuzzItem(uint32_t control, size_t length) {
  std::vector<uint8_t> item(length, static_cast<uint8_t>('a' + control % 26));
  sys::StoreU16(item.data(), 84);
  sys::StoreU16(item.data() + 2, 0);
  sys::StoreU32(item.data() + 4, control);
  sys::StoreU16(item.data() + 8, 1);
  sys::StoreU16(item.data() + 10, static_cast<uint16_t>(control % 7));
  item.back() = 0;
  return item;
}

// The files of the undamaged database, in kDatabaseFiles order.
inline const std::vector<std::string>& PristineDatabase() {
  static const std::vector<std::string> files = [] {
    const std::string dir = FreshDirectory("pristine");
    const std::string parameters = dir + "/OLM.DEF";
    WriteWholeFile(parameters, isam::kDefaultParameterFileText);
    if (isam::CreateIsamDatabase(parameters) != 0 || isam::CloseAllIsamFiles() != 0 ||
        isam::OpenIsamDatabase(parameters) != 0) {
      abort();
    }
    for (uint32_t n = 1; n <= 120; ++n) {
      if (isam::AddRecord(0, MakeFuzzNote(n).data()) != 0) abort();
      if (n % 9 == 0 && isam::DeleteRecord(0) != 0) abort();
    }
    for (uint32_t n = 1; n <= 60; ++n) {
      const std::vector<uint8_t> item = MakeFuzzItem(n, 20 + (n * 37) % 300);
      if (isam::AddVariableRecord(1, item.data(), static_cast<uint32_t>(item.size())) != 0) abort();
      if (n % 7 == 0 && isam::DeleteVariableRecord(1) != 0) abort();
    }
    if (isam::CloseAllIsamFiles() != 0) abort();
    isam::FreeEngine();
    std::vector<std::string> bytes;
    for (const char* name : kDatabaseFiles) bytes.push_back(ReadWholeFile(dir + "/" + name));
    return bytes;
  }();
  return files;
}

// Writes the database, damaged as `data` says, into a fresh directory
// "db" with the default parameter file; returns the parameter file's path.
inline std::string WriteDamagedDatabase(const uint8_t* data, size_t size) {
  std::vector<std::string> files = PristineDatabase();
  sys::ByteReader in(data, size);
  uint8_t which, count;
  uint16_t offset;
  while (in.ReadU8(&which) && in.ReadU16(&offset) && in.ReadU8(&count)) {
    std::string& file = files[which % kDatabaseFileCount];
    if (file.empty()) continue;
    // Offsets below 1024 are taken as they are (the file header and the
    // first nodes); above, they spread over the whole file.
    size_t at = offset < 1024 ? offset : (static_cast<size_t>(offset - 1024) * file.size()) / (65536 - 1024);
    if (count == 255) {
      if (at < file.size()) file.resize(at);
      continue;
    }
    std::span<const uint8_t> bytes;
    if (!in.ReadSpan(count, &bytes)) break;
    for (size_t i = 0; i < bytes.size() && at + i < file.size(); ++i) file[at + i] = static_cast<char>(bytes[i]);
  }
  const std::string dir = FreshDirectory("db");
  WriteWholeFile(dir + "/OLM.DEF", isam::kDefaultParameterFileText);
  for (size_t i = 0; i < kDatabaseFileCount; ++i) WriteWholeFile(dir + "/" + kDatabaseFiles[i], files[i]);
  return dir + "/OLM.DEF";
}

}  // namespace fuzz

#endif  // FUZZ_DAMAGED_DATABASE_H_
