/*
 * Routes the database layer's view marks, sends and item numbers through one process-wide set of
 * function pointers. SetKeeperNotices fills in the members left null before it stores a set, so
 * the calling functions at the end invoke their hooks without a null check. Each call reads the
 * set in force at that moment.
 */
#include "notedb/keeper_notices.h"

#include "foundation/note_requests.h"
#include "foundation/server_info.h"

namespace notedb {
namespace {

void MarkNoViews(const olm::NoteRecord*) {}

int SendNoteThroughService(olm::RequestId id, const olm::NoteRecord& note) { return olm::SendNotes(id, 1, &note); }

int SendNotesThroughService(olm::RequestId id, const olm::NoteRecord* notes, size_t count) {
  return olm::SendNotes(id, static_cast<int>(count), notes);
}

int SendEachNote(olm::RequestId id, const olm::NoteRecord* notes, size_t count);

int SendItemThroughService(olm::RequestId id, const uint8_t* item, size_t size) {
  return olm::SendItemSized(id, item, size);
}

uint32_t ItemNumberOfService() { return olm::NextItemControlNumber(true, false); }

KeeperNotices WithDefaults(KeeperNotices n) {
  if (n.markViews == nullptr) n.markViews = MarkNoViews;
  // Must come before the next line gives sendNote its default: after that sendNote is never null,
  // and every batch would go note by note. A set copied from DefaultKeeperNotices already has
  // sendNotes, so replacing just its sendNote leaves batches on the service call.
  if (n.sendNotes == nullptr) n.sendNotes = n.sendNote == nullptr ? SendNotesThroughService : SendEachNote;
  if (n.sendNote == nullptr) n.sendNote = SendNoteThroughService;
  if (n.sendItem == nullptr) n.sendItem = SendItemThroughService;
  if (n.nextItemNumber == nullptr) n.nextItemNumber = ItemNumberOfService;
  return n;
}

KeeperNotices g_notices = WithDefaults(KeeperNotices{});

// Through the one-note hook given in its place, in order; the first
// failure ends it.
int SendEachNote(olm::RequestId id, const olm::NoteRecord* notes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    // If the third of five notes fails, the first two have already gone and the last two are not
    // tried.
    if (const int rc = g_notices.sendNote(id, notes[i]); rc != 0) return rc;
  }
  return 0;
}

}  // namespace

KeeperNotices DefaultKeeperNotices() { return WithDefaults(KeeperNotices{}); }

KeeperNotices SetKeeperNotices(const KeeperNotices& notices) {
  // The returned set is already complete, so passing it back restores it unchanged.
  const KeeperNotices previous = g_notices;
  g_notices = WithDefaults(notices);
  return previous;
}

void MarkViewsForNote(const olm::NoteRecord* note) { g_notices.markViews(note); }

int SendNoteToService(olm::RequestId id, const olm::NoteRecord& note) { return g_notices.sendNote(id, note); }

int SendNotesToService(olm::RequestId id, const olm::NoteRecord* notes, size_t count) {
  // An empty batch succeeds without reaching the hook.
  return count == 0 ? 0 : g_notices.sendNotes(id, notes, count);
}

int SendItemToService(olm::RequestId id, const uint8_t* item, size_t size) {
  return g_notices.sendItem(id, item, size);
}

uint32_t NextItemNumberFromService() { return g_notices.nextItemNumber(); }

}  // namespace notedb
