// What a drop inside the client does: a note moved, copied or changed by
// what it was dropped on; a new note made of dropped dates, times and
// types; a command placed on the icon bar; a text file from another
// program turned into a note.
//
// Each runs on the window thread after the drop has returned (the drag
// layer calls them for its deferred drop) and answers 0 only when it did
// what the drop asked: a note stored, a new note handed to the client
// window, a command placed. A note that was moved is stored with the undo
// kind "drop" (5724) and can be put back; a note made by a drop (5726) can
// be removed again.
#ifndef CLIENT_VIEWS_DROP_ACTIONS_H_
#define CLIENT_VIEWS_DROP_ACTIONS_H_

#include <cstdint>
#include <string>

#include "client/views/drag_kind.h"
#include "platform/gui/pm.h"

namespace olm {

// The note `itemId` (a new note for 0 or -1) moved, copied (ontoKinds has
// kDragCopy) or changed by what it was dropped on (ontoKinds, ontoValue).
// 0; -1 when the note no longer exists, nothing changed, or a review was
// cancelled; the request's error otherwise.
int DropNoteOnTarget(HAB hab, DragKind itemKinds, DragKind ontoKinds, uint32_t itemId, uint32_t ontoValue);
// A new note from a dropped date, time or type and what it was dropped on,
// handed to the client window for the note entry dialog. -1 when both
// kinds are the same.
int DropDateTimeOrType(DragKind itemKinds, uint32_t itemValue, DragKind ontoKinds, uint32_t ontoValue);
// The command (low 16 bits, spacer flag in the high 16 bits) into the bar
// slot under the pointer; -1 unless both kinds are commands.
int DropCommandOnIconBar(DragKind itemKinds, DragKind ontoKinds, uint32_t command);

// The largest text file that becomes a note (its text goes into the
// memo).
inline constexpr size_t kDroppedFileMaxBytes = 65535;
// AddNoteFromDroppedFile (client_views.h) makes a notation of a text file
// dropped from another program: its first non-blank line is the what text,
// the whole text its memo; stored at once as a new note starting now (Undo
// Drop removes it). 0, or -1 when the file cannot be read, holds no text or
// is too large (logged), or the storage error.

}  // namespace olm

#endif  // CLIENT_VIEWS_DROP_ACTIONS_H_
