/*
 * Registers a period as a view and gathers the notes pushed back for it. RegisterTestView empties
 * the request queue, then sends a single note record whose start and end times carry the period,
 * with the stamp in the buffer's header. ReadTestViewPush uses that stamp to tell the pieces it
 * wants from others in the same queue.
 */
#include "tests/support/test_views.h"

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"

namespace olm::testing {

int RegisterTestView(uint32_t from, uint32_t to, uint32_t stamp) {
  ReturnWaitingPushes();  // of the view this one replaces
  NoteRecord t;
  InitNoteRecord(&t);
  t.controlNumber = 0;
  t.type = 0;
  t.priority = 0;
  t.granularity = 0;
  t.status = 0;
  t.startTime = from;
  t.endTime = to;
  void* buffer = nullptr;
  size_t length = 0;
  if (int rc = RequestServiceBuffer(kGetBuffer, &buffer, &length); rc != 0) return rc;
  ServiceBufferHeader h;
  if (int rc = ReadServiceBufferHeader(buffer, &h); rc != 0) return rc;
  h.requestValue = stamp;
  h.count = 1;
  WriteServiceBufferHeader(buffer, h);
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(t, bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  return SendBufferToService(kRegisterMonitor, buffer, length);
}

TestViewPush ReadTestViewPush(uint32_t stamp, int seconds, const std::function<void()>& askedAgain) {
  TestViewPush push;
  // The wait applies to each read, so a push in many pieces may take longer than `seconds` in all.
  SetRequestWait(seconds);
  while (!push.complete) {
    ReceivedElement e;
    if (ReadRequestQueue(&e) != 0) break;
    if (e.id == kAskViewAgain && askedAgain) askedAgain();
    if ((e.id == kMonitorNotes || e.id == kMonitorNotesMore) && e.buffer != nullptr) {
      ServiceBufferHeader h;
      // Pieces with another stamp are not counted, but their buffers still go back below.
      if (ReadServiceBufferHeader(e.buffer, &h) == 0 && h.requestValue == stamp) {
        // A first piece starts the tally afresh: if a push breaks off after two pieces and is sent
        // again, `pieces` counts from 1 and the old numbers are dropped.
        if (e.id == kMonitorNotes) push = TestViewPush();
        ++push.pieces;
        const int count = CountRecordsThatFit(h, e.length);
        for (int i = 0; i < count; ++i) {
          uint8_t bytes[kNoteRecordSize];
          if (CopyFromPayload(e.buffer, static_cast<size_t>(i) * kNoteRecordSize, bytes, sizeof bytes) != 0) break;
          push.numbers.insert(DecodeNoteRecord(bytes).controlNumber);
        }
        push.complete = h.spare == 0;
      }
    }
    if (e.buffer != nullptr) ReturnServiceBuffer(e.buffer, e.length);
  }
  return push;
}

void ReturnWaitingPushes() {
  // The request wait is shared by the whole connection, so the caller's value is put back after
  // the drain.
  const int wait = GetRequestWait();
  SetRequestWait(-1);  // the shortest wait there is
  ReceivedElement e;
  while (ReadRequestQueue(&e) == 0) {
    if (e.buffer != nullptr) ReturnServiceBuffer(e.buffer, e.length);
  }
  SetRequestWait(wait);
}

}  // namespace olm::testing
