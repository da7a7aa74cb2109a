// Note and item request calls: the common requests of ordinary processes
// (the client, the reporter, the tools, the keeper acting as a client)
// wrapped over the transport.
//
// Each call takes a buffer from the service, copies the note or item into
// it, sends it with the request id, and, when an answer is expected, reads
// the response queue, copies the answer back and gives the buffer back.
// What each request id means is the service's business; these calls only
// carry them.
//
// A reply is used only when it carries the request's tag (transport.h) and
// after its id and contents check out: the id must be
// the one the request is answered with (24 for notes, 42, 43 or 96 for
// items, or the request's own id), the header's version and count must fit
// the buffer's real size, and an item's stored length must lie inside the
// buffer. Anything else is logged, its buffer given back, and -1 returned.
//
// Results: 0, the error of the failing step, or -1; `found` and counts are
// 0 whenever nothing was found or a step failed.
#ifndef FOUNDATION_NOTE_REQUESTS_H_
#define FOUNDATION_NOTE_REQUESTS_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"

namespace olm {

// Sends `note` in a one-note buffer and waits for the reply; when the
// reply's count is above 0, its note is copied over `note` and *found = 1.
int RequestNote(RequestId id, int* found, NoteRecord* note);

// As RequestNote, but a reply with notes is handed to the caller: *buffer
// and *length are the reply buffer, *count the notes it holds (never more
// than fit in it). The caller reads them with ReadNoteFromBuffer and gives
// the buffer back with ReturnServiceBuffer. A reply without notes is given
// back here (*buffer null).
int RequestNotes(RequestId id, int* count, NoteRecord* note, void** buffer, size_t* length);

// Note `index` (from 0) of a buffer's payload; -1 when it lies outside the
// buffer.
int ReadNoteFromBuffer(const void* buffer, int index, NoteRecord* note);

// Sends `count` notes without waiting: a one-note buffer when count is 1
// or less (count then becomes 1), else a notes buffer (request 9). Without
// notes, one initialised note goes with a header count of 0.
int SendNotes(RequestId id, int count, const NoteRecord* notes);
// The same for `count` 480-byte records already encoded (records of
// another layout that travel like notes: print options, print headers).
int SendRecords(RequestId id, int count, const uint8_t* records);

// Sends the first 480 bytes of `item` (of `size` bytes; missing bytes are
// zero) and waits for the reply. With a reply item: *found = 1 and its
// first 480 bytes are copied over `item` (which must hold 480 bytes). When
// the reply's stored length is above 480, the last of those bytes is set to
// 0 so that a text stays terminated, and when `extended` is given it
// receives the whole item.
int RequestItemExtended(RequestId id, int* found, uint8_t* item, size_t size, std::vector<uint8_t>* extended);
int RequestItem(RequestId id, int* found, uint8_t* item, size_t size);

// Sends an item without waiting: up to 480 bytes in a one-note buffer,
// longer in a buffer of its own length (request 41).
int SendItemSized(RequestId id, const uint8_t* item, size_t size);
int SendItem(RequestId id, const uint8_t* item, size_t size);

}  // namespace olm

#endif  // FOUNDATION_NOTE_REQUESTS_H_
