// What the client's windows drag and what they take: the DragKind bits, and
// the rules that turn them into the drag's type strings, rendering
// mechanisms, operations and pointer, the DM_DRAGOVER answer, the
// classification of a drop and the help panel of a drop.
//
// Everything here is a pure function of its arguments: no window, no drag
// block, no service. The drag layer (drag_and_drop.h) reads the blocks and
// applies these rules, so the rules can be checked case by case.
#ifndef CLIENT_VIEWS_DRAG_KIND_H_
#define CLIENT_VIEWS_DRAG_KIND_H_

#include <cstdint>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

// A 16-bit set: on the source side what is dragged, on the target side what
// a window is. The item id (source) or target id that goes with each kind
// is given beside it.
using DragKind = uint16_t;
inline constexpr DragKind kDragNote = 0x0001;          // a note / a list line: note id
inline constexpr DragKind kDragDate = 0x0002;          // a date / a day: the day's time
inline constexpr DragKind kDragTime = 0x0004;          // a time of day: seconds after midnight
inline constexpr DragKind kDragTimeAndDate = 0x0008;   // a time and date: the time
inline constexpr DragKind kDragDateOrTime = 0x000E;
inline constexpr DragKind kDragCommand = 0x0040;       // an icon-bar command: command | spacer << 16
inline constexpr DragKind kDragNoteType = 0x0080;      // a note type / the palette: NoteType
inline constexpr DragKind kDragView = 0x0100;          // the current summary: -1
inline constexpr DragKind kDragBookEntry = 0x0600;     // with kDragNote: a phone book entry or line
inline constexpr DragKind kDragBookEntryLow = 0x0200;
inline constexpr DragKind kDragBookEntryHigh = 0x0400;
inline constexpr DragKind kDragFromPalette = 0x0800;   // the drag comes from the note palette
inline constexpr DragKind kDragCopy = 0x1000;          // in a DropRequest: the drop is a copy
inline constexpr DragKind kDragBetween = 0x4000;       // the drop falls after the line named by the id
inline constexpr DragKind kDragSummaryLine = 0x8000;   // with kDragNote: a summary line

// The type strings of the client's items.
inline constexpr char kTypeNote[] = "Zorvel Note";
inline constexpr char kTypeNoteSummary[] = "Zorvel Note Summary";
inline constexpr char kTypeBookEntry[] = "Zorvel Book Entry";
inline constexpr char kTypeDate[] = "Zorvel Date";
inline constexpr char kTypeTime[] = "Zorvel Time";
inline constexpr char kTypeTimeAndDate[] = "Zorvel Time and Date";
inline constexpr char kTypeView[] = "Zorvel View";
inline constexpr char kTypeNoteType[] = "Zorvel Note Type";
inline constexpr char kTypeCommand[] = "Zorvel Command";
// The program's own rendering format: a file holding a view record.
inline constexpr char kFormatZorvelView[] = "DRF_ZORVELVIEW";
// The name proposed for a file rendered from a drag.
inline constexpr char kDragTargetName[] = "ZORVEL.TXT";

// Drag pointers (pointer resources).
inline constexpr ULONG kNoteDragPointer = 1959;
inline constexpr ULONG kDateDragPointer = 1960;
inline constexpr ULONG kViewDragPointer = 1000;

// --- the source side --------------------------------------------------------

// A kind of 0 means a note.
DragKind NormalizeDragKind(DragKind kinds);
// "Zorvel Note,Plain Text" and the like: the true type first; every type
// but a date also offers plain text; a command offers only its own type.
std::string DragTypeString(DragKind kinds);
// The "<mechanism,format>" list the source offers.
std::string DragRenderList(DragKind kinds);
// DO_COPYABLE | DO_MOVEABLE for a note (not a summary line), else DO_COPYABLE.
USHORT DragSupportedOps(DragKind kinds);
// The pointer resource shown during the drag: a note type's is the
// palette's pointer of the type, a command's its icon.
ULONG DragPointerId(DragKind kinds, uint32_t itemId);

// --- the target side ----------------------------------------------------------

// The dragged kinds an item's true type stands for (0 for a type of another
// program).
DragKind DraggedKindsOfType(const char* trueType);

// The operation a drop would perform: a copy or a move the user chose
// stays; the default becomes a move for a note (a phone book entry only
// onto a view, a copy elsewhere) and a copy for everything else. 0 for any
// other operation (a link), which no window of the client takes.
USHORT ResolveDragOperation(USHORT operation, DragKind dragged, uint32_t itemId, DragKind targetKinds);

// The indicator (DOR_*) for an item that supports the operation and offers
// a usable mechanism: DOR_DROP unless one of the drop rules, applied in
// order with the later overriding the earlier, refuses it. Only items of
// the client (itemId not 0) are subject to the rules.
USHORT DragOverIndicator(DragKind target, DragKind dragged, uint32_t itemId, uint32_t targetId, USHORT operation);

// What a drop leaves for its deferred processing.
enum DropAction : uint16_t {
  kDropNothing = 0,
  kDropNote = 1,           // a note moved, copied or changed
  kDropForeignItem = 2,    // an item of another program
  kDropDateTimeOrType = 4, // a new note from dates, times and types
  kDropCommand = 8,        // a command placed on the icon bar
};
struct DropRequest {
  uint16_t action = kDropNothing;
  DragKind itemKinds = 0;  // kinds of the item that is changed or applied
  DragKind ontoKinds = 0;  // kinds of what it is applied to; kDragCopy = copy
  uint32_t targetId = 0;   // the target's id
  uint32_t itemId = 0;     // the item that is changed or applied
  uint32_t ontoValue = 0;  // id or value of what it is applied to
};

// Classifies a dropped item of true type `trueType` (item id `itemId`)
// dropped with `operation` (already resolved: DO_COPY or DO_MOVE) on a
// target of kinds `target` and id `targetId`.
DropRequest ClassifyDrop(DragKind target, uint32_t targetId, const char* trueType, uint32_t itemId,
                         USHORT operation);

// The help panel of a drop on a target of kind `target` of an item of true
// type `trueType`.
ULONG DropHelpPanelId(DragKind target, const char* trueType);

}  // namespace olm

#endif  // CLIENT_VIEWS_DRAG_KIND_H_
