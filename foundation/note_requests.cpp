/*
 * Moves notes and items between a process and the service, one buffer per message. A call that
 * waits for an answer fills a one-note buffer, sends it under a fresh tag and passes what comes
 * back through ReadCheckedReply, so the code after it sees only a reply with an accepted id and a
 * decoded header. RequestNote and RequestNotes share SendNoteAndReadReply, while SendRecords and
 * SendItemSized send without a tag and read nothing back. The rule to keep is ownership: a checked
 * reply's buffer is given back once on each path, except where RequestNotes hands it to its
 * caller.
 */
#include "foundation/note_requests.h"

#include <algorithm>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/transport.h"

namespace olm {

namespace {

enum class ReplyKind { kNote, kItem };

// The request's own id passes for both kinds, so `kind` matters only for other ids. A kNoteReply
// to an item request is refused unless that request was itself sent as kNoteReply.
bool IsExpectedReply(RequestId request, RequestId reply, ReplyKind kind) {
  if (reply == request) return true;
  if (kind == ReplyKind::kNote) return reply == kNoteReply;
  return reply == kItemReply || reply == kItemReplyMarked || reply == 96;
}

// Gives a buffer back to the service, logging a failure; the result is
// or-ed into the caller's.
int GiveBack(void* buffer, size_t length) {
  // A null buffer counts as success, so ReadCheckedReply can pass on a refused reply that came
  // without one.
  if (buffer == nullptr) return 0;
  int rc = ReturnServiceBuffer(buffer, length);
  if (rc != 0) LogWithValue("Buffer release error: %d", rc);
  return rc;
}

// Gets a one-note buffer that really holds a header and one record.
int GetOneNoteBuffer(void** buffer, size_t* length) {
  int rc = RequestServiceBuffer(kGetBuffer, buffer, length);
  // A successful request may still bring a buffer too short for a record. Testing it here lets the
  // callers copy one full record without looking at CopyToPayload's result.
  if (rc == 0 && PayloadSize(*buffer) < kBufferRecordSize) {
    LogWithValue("Service buffer too small: %d", static_cast<int32_t>(*length));
    GiveBack(*buffer, *length);
    *buffer = nullptr;
    rc = -1;
  }
  if (rc != 0) LogWithValue("Buffer request error: %d", rc);
  return rc;
}

// Reads the header, changes the count and writes it back, so the other header fields keep their
// values.
int SetHeaderCount(void* buffer, int16_t count) {
  ServiceBufferHeader header;
  if (ReadServiceBufferHeader(buffer, &header) != 0) return -1;
  header.count = count;
  return WriteServiceBufferHeader(buffer, header);
}

// Reads the reply to a request sent with `tag` and checks it. On success
// *reply holds a buffer with a valid header (and *header its decoded
// form); on failure the reply's buffer has been given back.
int ReadCheckedReply(RequestId id, uint32_t tag, ReplyKind kind, ReceivedElement* reply,
                     ServiceBufferHeader* header) {
  int rc = ReadReplyTagged(tag, reply);
  if (rc != 0) {
    LogWithValue("Can't get service buffer: %d", rc);
    return rc;
  }
  // A null buffer is refused even under the right id, since the header is read from it next.
  if (!IsExpectedReply(id, reply->id, kind) || reply->buffer == nullptr) {
    LogWithValue("Unexpected reply ID: %d", reply->id);
    GiveBack(reply->buffer, reply->length);
    *reply = ReceivedElement{};
    return -1;
  }
  if (ReadServiceBufferHeader(reply->buffer, header) != 0) {
    LogWithValue("Bad reply buffer header: %d", static_cast<int32_t>(reply->length));
    GiveBack(reply->buffer, reply->length);
    *reply = ReceivedElement{};
    return -1;
  }
  return 0;
}

// Sends a one-note buffer holding `note` with `id` and reads the checked
// reply.
int SendNoteAndReadReply(RequestId id, const NoteRecord& note, const char* send_error, ReceivedElement* reply,
                         ServiceBufferHeader* header) {
  void* buffer = nullptr;
  size_t length = 0;
  int rc = GetOneNoteBuffer(&buffer, &length);
  if (rc != 0) return rc;
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(note, bytes);
  // Only the payload is filled; the header count stays as it came with the buffer, unlike in
  // SendRecords and SendItemSized.
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  const uint32_t tag = NewRequestTag();
  rc = SendBufferToService(id, buffer, length, {.tag = tag});
  if (rc != 0) {
    // send_error serves as the format string, so it needs one integer placeholder for rc.
    LogWithValue(send_error, rc);
    return rc;
  }
  return ReadCheckedReply(id, tag, ReplyKind::kNote, reply, header);
}

// The number of notes a reply holds; a count beyond the buffer is logged
// and cut to what the buffer holds.
int NotesInReply(const ReceivedElement& reply, const ServiceBufferHeader& header) {
  int fit = CountRecordsThatFit(header, reply.length);
  if (header.count > fit) LogWithValue("Reply count beyond buffer: %d", header.count);
  return fit;
}

}  // namespace

int ReadNoteFromBuffer(const void* buffer, int index, NoteRecord* note) {
  // Tested before the cast to size_t, which would turn a negative index into a huge offset. The
  // upper end is left to CopyFromPayload; index 2 starts at payload byte 960.
  if (index < 0) return -1;
  uint8_t bytes[kNoteRecordSize];
  if (CopyFromPayload(buffer, static_cast<size_t>(index) * kNoteRecordSize, bytes, sizeof bytes) != 0) return -1;
  *note = DecodeNoteRecord(bytes);
  return 0;
}

// `note` is both question and answer: it is encoded before the reply can overwrite it, and keeps
// the question when no note comes back.
int RequestNote(RequestId id, int* found, NoteRecord* note) {
  *found = 0;
  ReceivedElement reply;
  ServiceBufferHeader header;
  int rc = SendNoteAndReadReply(id, *note, "Note request error: %d/n", &reply, &header);
  if (rc != 0) return rc;
  if (NotesInReply(reply, header) > 0 && ReadNoteFromBuffer(reply.buffer, 0, note) == 0) *found = 1;
  // rc is 0 here, so the result is that of giving the buffer back.
  return rc | GiveBack(reply.buffer, reply.length);
}

// Unlike RequestNote, this leaves `note` unchanged; the answers stay encoded in the reply buffer.
int RequestNotes(RequestId id, int* count, NoteRecord* note, void** buffer, size_t* length) {
  *count = 0;
  *buffer = nullptr;
  *length = 0;
  ReceivedElement reply;
  ServiceBufferHeader header;
  int rc = SendNoteAndReadReply(id, *note, "Note request error: %d\n", &reply, &header);
  if (rc != 0) return rc;
  int notes = NotesInReply(reply, header);
  if (notes > 0) {
    *count = notes;
    *buffer = reply.buffer;
    *length = reply.length;
    return 0;
  }
  return GiveBack(reply.buffer, reply.length);
}

int SendNotes(RequestId id, int count, const NoteRecord* notes) {
  if (notes == nullptr) return SendRecords(id, count, nullptr);
  // SendRecords raises a count below 1 to 1 and then copies one record, so one must exist here
  // too: a count of 0 still reads notes[0].
  int n = count > 1 ? count : 1;
  std::vector<uint8_t> records(static_cast<size_t>(n) * kNoteRecordSize);
  for (int i = 0; i < n; ++i) EncodeNoteRecord(notes[i], records.data() + static_cast<size_t>(i) * kNoteRecordSize);
  return SendRecords(id, count, records.data());
}

int SendRecords(RequestId id, int count, const uint8_t* records) {
  void* buffer = nullptr;
  size_t length = 0;
  int rc;
  if (count > 1) {
    rc = RequestServiceBufferOfSize(kGetNoteBuffer, static_cast<uint32_t>(count), &buffer, &length);
    // The division rounds down, so a partly fitting record does not count: 1439 payload bytes hold
    // 2 records of 480, too few for a count of 3.
    if (rc == 0 && PayloadSize(buffer) / kBufferRecordSize < static_cast<size_t>(count)) {
      LogWithValue("Service buffer too small: %d", static_cast<int32_t>(length));
      GiveBack(buffer, length);
      rc = -1;
    }
    if (rc != 0) LogWithValue("Buffer request error: %d", rc);
  } else {
    count = 1;
    rc = GetOneNoteBuffer(&buffer, &length);
  }
  if (rc != 0) return rc;

  uint8_t bytes[kNoteRecordSize];
  if (records != nullptr) {
    for (int i = 0; i < count; ++i) {
      CopyToPayload(buffer, static_cast<size_t>(i) * kNoteRecordSize, records + static_cast<size_t>(i) * kNoteRecordSize,
                    kNoteRecordSize);
    }
    // The header count is 16 bits wide and signed; without the cap, 40000 would turn into -25536.
    SetHeaderCount(buffer, static_cast<int16_t>(std::min(count, 32767)));
  } else {
    NoteRecord fresh;
    InitNoteRecord(&fresh);
    EncodeNoteRecord(fresh, bytes);
    CopyToPayload(buffer, 0, bytes, sizeof bytes);
    // Replaces whatever count the buffer came with, so the filler note is not taken for a real
    // one.
    SetHeaderCount(buffer, 0);
  }
  rc = SendBufferToService(id, buffer, length);
  if (rc != 0) LogWithValue("Note storage error: %d", rc);
  return rc;
}

int RequestItemExtended(RequestId id, int* found, uint8_t* item, size_t size, std::vector<uint8_t>* extended) {
  *found = 0;
  // Cleared before the first step that can fail, so bytes in `extended` afterwards mean that this
  // reply's item was longer than one record.
  if (extended != nullptr) extended->clear();
  void* buffer = nullptr;
  size_t length = 0;
  int rc = GetOneNoteBuffer(&buffer, &length);
  if (rc != 0) return rc;

  uint8_t first[kBufferRecordSize] = {};
  // The zeros behind a short item come from the initialiser of `first`: an item of 100 bytes is
  // followed by 380 zeros.
  std::memcpy(first, item, std::min(size, sizeof first));
  CopyToPayload(buffer, 0, first, sizeof first);
  const uint32_t tag = NewRequestTag();
  rc = SendBufferToService(id, buffer, length, {.tag = tag});
  if (rc != 0) {
    LogWithValue("Item request error: %d", rc);
    return rc;
  }

  ReceivedElement reply;
  ServiceBufferHeader header;
  rc = ReadCheckedReply(id, tag, ReplyKind::kItem, &reply, &header);
  if (rc != 0) return rc;

  if (header.count > 0) {
    const uint8_t* payload = static_cast<const uint8_t*>(reply.buffer) + kServiceBufferHeaderSize;
    const size_t payload_size = PayloadSize(reply.buffer);
    const size_t stored = ItemLength(payload, payload_size);
    // Both tests come before any copy: the first covers the record copied to `item`, the second
    // the `stored` bytes copied to `extended`.
    if (payload_size < kBufferRecordSize || stored > payload_size) {
      // The reply claims more than the buffer holds: use none of it.
      LogWithValue("Reply item beyond buffer: %d", static_cast<int32_t>(stored));
      GiveBack(reply.buffer, reply.length);
      return -1;
    }
    *found = 1;
    std::memcpy(item, payload, std::min(size, kBufferRecordSize));
    // An item of exactly one record keeps its last byte; from 481 bytes on, item[479] becomes 0
    // and only `extended` has the full data.
    if (stored > kBufferRecordSize) {
      if (size >= kBufferRecordSize) item[kBufferRecordSize - 1] = 0;
      if (extended != nullptr) extended->assign(payload, payload + stored);
    }
  }
  return rc | GiveBack(reply.buffer, reply.length);
}

// Without `extended`, a longer reply item is seen only as its cut first record.
int RequestItem(RequestId id, int* found, uint8_t* item, size_t size) {
  return RequestItemExtended(id, found, item, size, nullptr);
}

int SendItemSized(RequestId id, const uint8_t* item, size_t size) {
  const size_t stored = ItemLength(item, size);
  void* buffer = nullptr;
  size_t length = 0;
  int rc;
  // The item's own stored length picks the buffer, not `size`, so a short item in a large array
  // still travels in a one-note buffer.
  if (stored <= kItemPlainMaxLength) {
    rc = GetOneNoteBuffer(&buffer, &length);
    if (rc != 0) return rc;
    uint8_t first[kBufferRecordSize] = {};
    std::memcpy(first, item, std::min(size, sizeof first));
    CopyToPayload(buffer, 0, first, sizeof first);
  } else {
    // The copy below reads `stored` bytes from `item`, so they must exist. The branch above needs
    // no such test, as it copies at most `size`.
    if (stored > size) {
      // A typed item that claims more bytes than it has.
      LogWithValue("Item length beyond its bytes: %d", static_cast<int32_t>(stored));
      return -1;
    }
    // The request names only the bytes beyond the fixed part, while the test after it compares the
    // payload with the whole stored length.
    rc = RequestExtendedBuffer(kLargeBuffer, static_cast<uint32_t>(stored - kItemFixedPartSize), &buffer, &length);
    if (rc == 0 && PayloadSize(buffer) < stored) {
      LogWithValue("Service buffer too small: %d", static_cast<int32_t>(length));
      GiveBack(buffer, length);
      rc = -1;
    }
    if (rc != 0) {
      LogWithValue("Buffer request error: %d", rc);
      return rc;
    }
    CopyToPayload(buffer, 0, item, stored);
  }
  // The count is of items, not records, so it is 1 for a long item too.
  SetHeaderCount(buffer, 1);
  rc = SendBufferToService(id, buffer, length);
  if (rc != 0) LogWithValue("Item storage error: %d", rc);
  return rc;
}

int SendItem(RequestId id, const uint8_t* item, size_t size) { return SendItemSized(id, item, size); }

}  // namespace olm
