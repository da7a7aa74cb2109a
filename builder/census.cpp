/*
 * Counts the notes and memos from two sources. The earlier note count comes straight from the
 * control index's header on disk, without opening the database through the engine; the later
 * counts come from walking the opened database in control key order. A count that cannot be had
 * stays -1, which the build report treats as unknown rather than as a loss.
 */
#include "builder/census.h"

#include <set>

#include "builder/definition_file.h"
#include "builder/note_words.h"
#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/isam/record_operations.h"
#include "platform/system/byte_codec.h"
#include "platform/system/file.h"

namespace builder {

long NotesBeforeCheck(const DatabaseLayout& layout) {
  const DataFileEntry* notes = layout.DataFile(kNoteFileNumber);
  if (notes == nullptr) return -1;
  for (const IndexFileEntry& index : notes->indexes) {
    if (index.number != kNoteControlKey) continue;
    sys::FileHandle file = sys::kNoFile;
    if (sys::OpenFile(index.name, sys::kOpenRead, &file) != 0) return -1;
    uint8_t raw[isam::kFileHeaderSize];
    size_t done = 0;
    const int rc = sys::ReadAt(file, 0, raw, sizeof raw, &done);
    sys::CloseFile(file);
    // A file shorter than one header gives no count, even when the read itself reports success.
    if (rc != 0 || done != sizeof raw) return -1;
    const isam::FileHeader h = isam::DecodeFileHeader(raw);
    // The control index's own header: a four-byte key of a host index.
    if (h.Version != isam::kHeaderVersion || h.FileType != isam::kIndexFile || h.KeyLength != 4 ||
        h.MemberNumber != 0) {
      return -1;
    }
    return static_cast<long>(h.ActiveCount);
  }
  return -1;
}

Census TakeCensus(long notesBefore) {
  Census census;
  census.notesBefore = notesBefore;
  if (const int rc = isam::OpenIsamDatabase(kDefinitionFileName)) {
    olm::LogMessage("Can't open the database to count its notes: %d\n", rc);
    isam::CloseAllIsamFiles();
    return census;
  }
  uint8_t raw[olm::kNoteRecordSize];
  long notes = 0;
  // A set, because several notes may name the same memo: notes naming 5, 5 and 9 give memosNamed
  // 2, and if only 5 is found, memos is 1 and one memo counts as gone.
  std::set<uint32_t> memos;
  int rc = isam::GetFirstRecord(kNoteControlKey, raw);
  for (; rc == 0; rc = isam::GetNextRecord(kNoteControlKey, raw)) {
    ++notes;
    const uint32_t memo = sys::LoadU32(raw + olm::kNoteMemoNumberOffset);
    if (memo != 0) memos.insert(memo);
  }
  // Only a walk that reached the end is a full count. Any other code leaves the counts at -1, so a
  // partial walk is not mistaken for lost notes.
  if (rc == isam::kEndOfFile) {
    census.notes = notes;
    census.memosNamed = static_cast<long>(memos.size());
    long found = 0;
    for (uint32_t memo : memos) {
      uint8_t key[4];
      sys::StoreU32(key, memo);
      // Nonzero means the key is in the item file's control index.
      if (isam::FindKey(kItemControlKey, key) != 0) ++found;
    }
    census.memos = found;
    // The notes whose memos are lost, the first few of them, each memo once.
    std::set<uint32_t> told;
    // The second walk is made only when a memo is missing; otherwise rc starts as end of file and
    // the loop body never runs.
    for (rc = found < census.memosNamed ? isam::GetFirstRecord(kNoteControlKey, raw) : isam::kEndOfFile;
         rc == 0 && census.memosLost.size() < kNamedAtMost; rc = isam::GetNextRecord(kNoteControlKey, raw)) {
      const uint32_t memo = sys::LoadU32(raw + olm::kNoteMemoNumberOffset);
      uint8_t key[4];
      sys::StoreU32(key, memo);
      // Memo number 0 means the note has no memo. Skipping memos already told keeps the list's
      // length comparable with memosNamed less memos, from which the report works out how many
      // more to mention.
      if (memo == 0 || told.count(memo) != 0 || isam::FindKey(kItemControlKey, key) != 0) continue;
      told.insert(memo);
      census.memosLost.push_back(NoteWords(raw, sizeof raw));
    }
    olm::LogMessage("Notes: %d\n", static_cast<int32_t>(notes));
    olm::LogMessage("Memos named by notes: %d\n", static_cast<int32_t>(memos.size()));
    olm::LogMessage("Memos found: %d\n", static_cast<int32_t>(found));
  } else {
    olm::LogMessage("Can't count the notes: %d\n", rc);
  }
  isam::CloseAllIsamFiles();
  return census;
}

}  // namespace builder
