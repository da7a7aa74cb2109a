/*
 * Works out the longest span among a note file's active records and keeps it in the span file.
 * RecoverNoteSpan writes that file only when MeasureNoteFile returns 0 or more; a file that opens
 * but fails a check or a read gives -1, just as one that does not open.
 */
#include "builder/note_span_recovery.h"

#include <algorithm>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/note_span_file.h"
#include "notedb/isam/file_header.h"
#include "platform/system/byte_codec.h"
#include "platform/system/file.h"

namespace builder {
namespace {

constexpr uint8_t kDeletedRecordMark = 0xFF;
constexpr size_t kRecordsPerRead = 512;

}  // namespace

void ForgetNoteSpan() {
  if (sys::PathExists(olm::kNoteSpanFileName)) sys::DeleteFile(olm::kNoteSpanFileName);
}

int64_t MeasureNoteFile(const std::string& noteFile) {
  sys::FileHandle handle = sys::kNoFile;
  if (sys::OpenFile(noteFile, sys::kOpenRead, &handle) != 0) return -1;
  uint8_t raw[isam::kFileHeaderSize];
  size_t done = 0;
  int64_t result = -1;
  if (sys::ReadAt(handle, 0, raw, sizeof raw, &done) == 0 && done == sizeof raw) {
    const isam::FileHeader h = isam::DecodeFileHeader(raw);
    const size_t length = h.RecordLength;
    // The lower bound on the length also keeps the divisions below from dividing by zero.
    if (h.FileType == isam::kFixedDataFile && length >= olm::kNoteRecordSize) {
      // Records follow the header area, the smallest multiple of the record
      // length that is at least 128 bytes; NUMREC is the last byte in use.
      const uint64_t first = (length + 127) / length * length;
      // Widened before adding 1, so that the largest 32-bit NUMREC does not wrap to 0. With
      // 480-byte records and a NUMREC of 1439, first is 480 and end is 1440: two records, at 480
      // and 960.
      const uint64_t end = static_cast<uint64_t>(h.NUMREC) + 1;
      std::vector<uint8_t> chunk(length * kRecordsPerRead);
      uint32_t longest = 0;
      bool whole = true;
      for (uint64_t at = first; at + length <= end && whole;) {
        // Rounded down to whole records, so no record is split between two reads and a partial one
        // at the end is left out.
        const size_t wanted = static_cast<size_t>(std::min<uint64_t>(chunk.size(), (end - at) / length * length));
        // A short read counts as a failure: a maximum taken over only part of the notes could be
        // too small.
        if (sys::ReadAt(handle, at, chunk.data(), wanted, &done) != 0 || done != wanted) whole = false;
        for (size_t r = 0; whole && r < wanted; r += length) {
          const uint8_t* record = chunk.data() + r;
          if (record[0] == kDeletedRecordMark) continue;
          const uint32_t span = olm::NoteSpan(sys::LoadU32(record + olm::kNoteStartTimeOffset),
                                              sys::LoadU32(record + olm::kNoteEndTimeOffset));
          if (span > longest) longest = span;
        }
        at += wanted;
      }
      // A file without active records gives 0, which is a valid result and is written like any
      // other.
      if (whole) result = longest;
    }
  }
  sys::CloseFile(handle);
  return result;
}

void RecoverNoteSpan(const std::string& noteFile) {
  const int64_t longest = MeasureNoteFile(noteFile);
  if (longest < 0) {
    olm::LogMessage("Can't measure the notes' spans.\n");
    return;
  }
  if (const int rc = olm::WriteNoteSpanFile(olm::kNoteSpanFileName, noteFile, static_cast<uint32_t>(longest))) {
    olm::LogMessage("Can't write the notes' span file: %d\n", rc);
  }
}

}  // namespace builder
