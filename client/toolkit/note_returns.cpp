/*
 * Packs notes and items into service buffers and sends them. Each function follows the same order:
 * get a buffer big enough, read its header, name the returnee in it, fill the payload with encoded
 * records, send. A failure to get the buffer ends the call with nothing sent, and a failed send is
 * logged and returned. A note with items is laid out as note, first item, second item, and the
 * negative count in the header tells that layout from a plain list of notes.
 */
#include "client/toolkit/note_returns.h"

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/transport.h"

namespace olm {

namespace {

// Changes only the four returnee fields; the callers set the count themselves.
void SetReturnee(ServiceBufferHeader* header, int pid, int role, uint32_t value, uint16_t param) {
  header->returneePid = static_cast<uint16_t>(pid);
  header->returneeRole = static_cast<uint16_t>(role);
  header->requestValue = value;
  header->requestParam = param;
}

}  // namespace

// Sends at least one record: a count of 0 or less becomes 1. A non-null `notes` must therefore
// hold at least one note, and `count` notes when that is more.
int ReturnNotesToRequester(RequestId id, int count, const NoteRecord* notes, int returneePid, int returneeRole,
                           uint32_t requestValue, uint16_t requestParam) {
  void* buffer = nullptr;
  size_t length = 0;
  int rc;
  if (count > 1) {
    rc = RequestServiceBufferOfSize(kGetNoteBuffer, static_cast<uint32_t>(count), &buffer, &length);
  } else {
    count = 1;
    rc = RequestServiceBuffer(kGetBuffer, &buffer, &length);
  }
  if (rc != 0) {
    LogMessage("Buffer request error while returning note\n", rc);
    return rc;
  }
  ServiceBufferHeader header;
  // Read, changed and written back, so that the header fields not set here keep what the buffer
  // came with.
  ReadServiceBufferHeader(buffer, &header);
  SetReturnee(&header, returneePid, returneeRole, requestValue, requestParam);
  header.count = static_cast<int16_t>(count);
  WriteServiceBufferHeader(buffer, header);
  for (int i = 0; i < count; ++i) {
    NoteRecord note;
    if (notes) {
      note = notes[i];
    } else {
      InitNoteRecord(&note);
    }
    uint8_t bytes[kNoteRecordSize];
    EncodeNoteRecord(note, bytes);
    // Records lie back to back in encoded form: note 2 starts at 2 * kNoteRecordSize.
    CopyToPayload(buffer, static_cast<size_t>(i) * kNoteRecordSize, bytes, sizeof bytes);
  }
  rc = SendBufferToService(id, buffer, length);
  if (rc != 0) LogMessage("Note storage error: %d", rc);
  return rc;
}

int ReturnItemToRequester(RequestId id, const uint8_t* item, size_t size, int returneePid, int returneeRole,
                          uint32_t requestValue, uint16_t requestParam) {
  const size_t itemLength = item ? ItemLength(item, size) : 0;
  void* buffer = nullptr;
  size_t length = 0;
  // An item that fits a plain record uses the ordinary buffer; a longer one asks for an extended
  // buffer by its length beyond the fixed part.
  int rc = itemLength <= kBufferRecordSize
               ? RequestServiceBuffer(kGetBuffer, &buffer, &length)
               : RequestExtendedBuffer(kLargeBuffer, static_cast<uint32_t>(itemLength - kItemFixedPartSize), &buffer,
                                       &length);
  if (rc != 0) {
    LogMessage("Buffer request error while returning item\n", rc);
    return rc;
  }
  ServiceBufferHeader header;
  ReadServiceBufferHeader(buffer, &header);
  SetReturnee(&header, returneePid, returneeRole, requestValue, requestParam);
  header.count = 1;
  WriteServiceBufferHeader(buffer, header);
  // Without an item a full, initialised record is sent, so the receiver still finds one
  // well-formed item.
  if (itemLength > 0) {
    CopyToPayload(buffer, 0, item, itemLength);
  } else {
    uint8_t empty[kBufferRecordSize] = {};
    InitItemRecord(empty, sizeof empty);
    CopyToPayload(buffer, 0, empty, sizeof empty);
  }
  rc = SendBufferToService(id, buffer, length);
  if (rc != 0) LogMessage("Item storage error: %d", rc);
  return rc;
}

int ForwardNoteAndItems(RequestId id, int count, const NoteRecord& note, const uint8_t* item1, size_t size1,
                        const uint8_t* item2, size_t size2, int returneePid, int returneeRole,
                        uint32_t requestValue, uint16_t requestParam) {
  if (!item1 && !item2) {
    // Only one note stands behind the pointer, so a call without items must not pass a count above
    // 1.
    return ReturnNotesToRequester(id, count, &note, returneePid, returneeRole, requestValue, requestParam);
  }
  // A missing first item still takes up a whole record, which keeps the second item in its place
  // behind it.
  const size_t length1 = item1 ? ItemLength(item1, size1) : kBufferRecordSize;
  const size_t length2 = item2 ? ItemLength(item2, size2) : 0;
  // Items of 100 and 200 bytes give 760, raised to 960; 600 and 200 give 1260.
  size_t wanted = length1 + length2 + 460;
  if (wanted < 960) wanted = 960;
  void* buffer = nullptr;
  size_t length = 0;
  int rc = RequestExtendedBuffer(kLargeBuffer, static_cast<uint32_t>(wanted), &buffer, &length);
  if (rc != 0) {
    LogMessage("Buffer request error (ForwardNoteAndItems)\n", rc);
    return rc;
  }
  ServiceBufferHeader header;
  ReadServiceBufferHeader(buffer, &header);
  SetReturnee(&header, returneePid, returneeRole, requestValue, requestParam);
  header.count = -1;
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(note, bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  if (item1) {
    CopyToPayload(buffer, kNoteRecordSize, item1, length1);
  } else {
    uint8_t empty[kBufferRecordSize] = {};
    InitItemRecord(empty, sizeof empty);
    CopyToPayload(buffer, kNoteRecordSize, empty, sizeof empty);
  }
  if (item2) {
    // The offset depends on the first item's length, or on the placeholder's when there is none.
    CopyToPayload(buffer, kNoteRecordSize + length1, item2, length2);
    header.count = -2;
  }
  // Written after the payload, because only then is it settled whether the count is -1 or -2.
  WriteServiceBufferHeader(buffer, header);
  rc = SendBufferToService(id, buffer, length);
  if (rc != 0) LogMessage("Note and item(s) storage error: %d", rc);
  return rc;
}

}  // namespace olm
