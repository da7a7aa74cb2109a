// What the database layer tells the rest of the keeper and the service.
//
// Some operations of the layer (rebuilding a repeating note's chain,
// killing one, distribution copies, the server's identity) must mark the
// keeper's views and send notes and items to the service. The layer does
// not own the views or the connection: it calls the hooks here. By
// default views are not marked (no views exist) and notes and items go to
// the service through the foundation's request calls (SendNotes, SendItem)
// and numbers come from NextItemControlNumber. The keeper installs its
// view marker at start-up; tests install recorders.
//
// Every hook is process-wide and called on the keeper's one thread.
#ifndef NOTEDB_KEEPER_NOTICES_H_
#define NOTEDB_KEEPER_NOTICES_H_

#include <cstddef>
#include <cstdint>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"

namespace notedb {

struct KeeperNotices {
  // Marks the views that show `note`, or every view for null (the
  // keeper's MarkMonitorsForNote without a full refresh).
  void (*markViews)(const olm::NoteRecord* note) = nullptr;
  // Sends one note to the service without waiting; 0 or the failure.
  int (*sendNote)(olm::RequestId id, const olm::NoteRecord& note) = nullptr;
  // Sends `count` notes to the service in one buffer (its header counting
  // them), without waiting; 0 or the failure (then none was sent). Left
  // null while sendNote is given, the notes go through sendNote one by one.
  int (*sendNotes)(olm::RequestId id, const olm::NoteRecord* notes, size_t count) = nullptr;
  // Sends one item (`size` bytes, its stored length) without waiting.
  int (*sendItem)(olm::RequestId id, const uint8_t* item, size_t size) = nullptr;
  // A new item control number from the service.
  uint32_t (*nextItemNumber)() = nullptr;
};

// Installs the hooks; a null member takes the default. Returns the hooks
// that were in force.
KeeperNotices SetKeeperNotices(const KeeperNotices& notices);
KeeperNotices DefaultKeeperNotices();

// The calls the layer makes.
void MarkViewsForNote(const olm::NoteRecord* note);
int SendNoteToService(olm::RequestId id, const olm::NoteRecord& note);
int SendNotesToService(olm::RequestId id, const olm::NoteRecord* notes, size_t count);
int SendItemToService(olm::RequestId id, const uint8_t* item, size_t size);
uint32_t NextItemNumberFromService();

}  // namespace notedb

#endif  // NOTEDB_KEEPER_NOTICES_H_
