/*
 * Moves note records and the header between a request's buffer and their decoded forms, going
 * through the bounded payload calls instead of raw pointers. A request without a buffer is turned
 * away first.
 */
#include "notedb/keeper_request.h"

namespace notedb {

size_t RequestPayloadSize(const KeeperRequest& request) { return olm::PayloadSize(request.buffer); }

int ReadRequestNote(const KeeperRequest& request, int index, olm::NoteRecord* note) {
  // A negative index must be refused before the cast to size_t, which would turn it into a huge
  // offset. Index 2 starts at byte 960.
  if (!HasBuffer(request) || index < 0) return -1;
  uint8_t bytes[olm::kNoteRecordSize];
  if (olm::CopyFromPayload(request.buffer, static_cast<size_t>(index) * olm::kNoteRecordSize, bytes, sizeof bytes)) {
    return -1;
  }
  *note = olm::DecodeNoteRecord(bytes);
  return 0;
}

int WriteRequestNote(KeeperRequest& request, int index, const olm::NoteRecord& note) {
  if (!HasBuffer(request) || index < 0) return -1;
  uint8_t bytes[olm::kNoteRecordSize];
  olm::EncodeNoteRecord(note, bytes);
  return olm::CopyToPayload(request.buffer, static_cast<size_t>(index) * olm::kNoteRecordSize, bytes, sizeof bytes);
}

int WriteRequestHeader(KeeperRequest& request) {
  if (!HasBuffer(request)) return -1;
  return olm::WriteServiceBufferHeader(request.buffer, request.header);
}

}  // namespace notedb
