#include "client/views/drag_kind.h"

#include <cstring>

#include "client/views/icon_bar_table.h"
#include "client/views/note_palette.h"

namespace olm {

namespace {

bool Is(const char* a, const char* b) { return a && std::strcmp(a, b) == 0; }

bool Any(DragKind kinds, DragKind bits) { return (kinds & bits) != 0; }

}  // namespace

DragKind NormalizeDragKind(DragKind kinds) { return kinds == 0 ? kDragNote : kinds; }

std::string DragTypeString(DragKind kinds) {
  kinds = NormalizeDragKind(kinds);
  // Each step replaces the whole string: the last one that applies wins.
  std::string type;
  if (kinds & kDragDate) type = kTypeDate;
  if (kinds & kDragTime) type = kTypeTime;
  if (kinds & kDragTimeAndDate) type = kTypeTimeAndDate;
  if (kinds & kDragView) type = kTypeView;
  if (kinds & kDragNoteType) type = kTypeNoteType;
  if ((kinds & kDragNote) || type.empty()) {
    type = (kinds & kDragSummaryLine) ? kTypeNoteSummary : Any(kinds, kDragBookEntry) ? kTypeBookEntry : kTypeNote;
  }
  if (!(kinds & kDragDate)) type += ",Plain Text";
  if (kinds & kDragCommand) type = kTypeCommand;
  return type;
}

std::string DragRenderList(DragKind kinds) {
  kinds = NormalizeDragKind(kinds);
  if ((kinds & kDragNote) && !(kinds & kDragView)) {
    return "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>,<DRM_DISCARD,DRF_TEXT>";
  }
  if (kinds & kDragView) return "<DRM_OS2FILE,DRF_TEXT>,<DRM_OS2FILE,DRF_ZORVELVIEW>,<DRM_PRINT,DRF_TEXT>";
  if (kinds & kDragDate) return "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>";
  if (kinds & kDragCommand) return "<DRM_OS2FILE,DRF_UNKNOWN>";
  return "<DRM_OS2FILE,DRF_TEXT>";
}

USHORT DragSupportedOps(DragKind kinds) {
  kinds = NormalizeDragKind(kinds);
  if ((kinds & kDragNote) && !(kinds & kDragSummaryLine) && !Any(kinds, kDragDateOrTime | kDragView | kDragNoteType |
                                                                             kDragCommand)) {
    return DO_COPYABLE | DO_MOVEABLE;
  }
  return DO_COPYABLE;
}

ULONG DragPointerId(DragKind kinds, uint32_t itemId) {
  kinds = NormalizeDragKind(kinds);
  ULONG id = 0;
  if (kinds & kDragNote) id = kNoteDragPointer;
  if (Any(kinds, kDragDateOrTime)) id = kDateDragPointer;
  if (kinds & kDragView) id = kViewDragPointer;
  if (kinds & kDragNoteType) id = NoteTypePointerId(static_cast<uint16_t>(itemId));
  if (kinds & kDragCommand) id = GetCommandIconId(static_cast<uint16_t>(itemId & 0xFFFF));
  return id ? id : kNoteDragPointer;
}

DragKind DraggedKindsOfType(const char* t) {
  if (Is(t, kTypeNote)) return kDragNote;
  if (Is(t, kTypeNoteSummary)) return kDragNote | kDragSummaryLine;
  if (Is(t, kTypeBookEntry)) return kDragNote | kDragBookEntry;
  if (Is(t, kTypeDate)) return kDragDate;
  if (Is(t, kTypeTime)) return kDragTime;
  if (Is(t, kTypeTimeAndDate)) return kDragTimeAndDate;
  if (Is(t, kTypeView)) return kDragView;
  if (Is(t, kTypeNoteType)) return kDragNoteType;
  if (Is(t, kTypeCommand)) return kDragCommand;
  return 0;
}

USHORT ResolveDragOperation(USHORT operation, DragKind dragged, uint32_t itemId, DragKind target) {
  if (operation == DO_COPY || operation == DO_MOVE) return operation;
  if (operation != DO_DEFAULT) return 0;
  if (itemId != 0 && (dragged & kDragNote)) {
    if (Any(dragged, kDragBookEntry) && !(target & kDragView)) return DO_COPY;
    return DO_MOVE;
  }
  return DO_COPY;
}

USHORT DragOverIndicator(DragKind T, DragKind D, uint32_t i, uint32_t t, USHORT op) {
  USHORT indicator = DOR_DROP;
  if (i == 0) return indicator;
  const bool move = op == DO_MOVE;
  // a: an item dropped on itself.
  if (i == t && !(T & kDragCommand)) indicator = DOR_NODROP;
  // b: a date on a date, a time on a time.
  if (Any(T, kDragDateOrTime) && D == T) indicator = DOR_NEVERDROP;
  // c: a bare time of day fits no date target, and a time-of-day target takes no date.
  if ((Any(T, kDragDateOrTime) && (D & kDragTime)) || ((T & kDragTime) && Any(D, kDragDateOrTime))) {
    indicator = DOR_NEVERDROP;
  }
  // d: a date or time between list lines.
  if ((T & kDragBetween) && Any(D, kDragDateOrTime)) indicator = DOR_NODROP;
  // e, f: moving a date into a phone book line, or a phone book entry onto a date.
  if ((T & kDragBookEntryLow) && Any(D, kDragDateOrTime) && move) indicator = DOR_NODROPOP;
  if (Any(T, kDragDateOrTime) && (D & kDragBookEntryLow) && move) indicator = DOR_NODROPOP;
  // g: a note type on the palette.
  if ((T & kDragNoteType) && (D & kDragNoteType)) indicator = DOR_NODROP;
  // h, i: moving a type into a phone book line, or a phone book entry onto the palette.
  if ((T & kDragBookEntryHigh) && (D & kDragNoteType) && move) indicator = DOR_NODROPOP;
  if ((T & kDragNoteType) && (D & kDragBookEntryHigh) && move) indicator = DOR_NODROPOP;
  // j: a phone book entry on a note line.
  if ((T & kDragNote) && Any(D, kDragBookEntry)) indicator = DOR_NODROP;
  // k: a view is never dropped inside the client.
  if (D & kDragView) indicator = DOR_NEVERDROP;
  // l, m: commands go only to the icon bar, and the icon bar takes only commands.
  if ((D & kDragCommand) && !(T & kDragCommand)) indicator = DOR_NODROP;
  if ((T & kDragCommand) && !(D & kDragCommand)) indicator = DOR_NODROP;
  return indicator;
}

DropRequest ClassifyDrop(DragKind T, uint32_t t, const char* type, uint32_t itemId, USHORT operation) {
  DropRequest r;
  r.ontoKinds = T;
  r.targetId = t;
  r.ontoValue = t;
  DragKind N = 0, P = 0, K = 0, extra = 0;
  if (Is(type, kTypeNote)) N = kDragNote;
  if (Is(type, kTypeNoteSummary)) N = kDragNote, extra = kDragSummaryLine;
  if (Is(type, kTypeBookEntry)) N = kDragNote, extra = kDragBookEntry;
  if (Is(type, kTypeNoteType)) P = kDragNoteType;
  if (Is(type, kTypeDate)) K = kDragDate;
  if (Is(type, kTypeTime)) K = kDragTime;
  if (Is(type, kTypeTimeAndDate)) K = kDragTimeAndDate;
  if (Is(type, kTypeCommand)) extra = kDragCommand;

  if (N || P || K) {
    r.itemId = itemId;
    r.itemKinds = static_cast<DragKind>(P | extra | K | N);
    r.action = kDropNote;
    if (operation == DO_MOVE) {
      if (K || P) r.action = kDropNothing;  // dates, times and types are never moved
    } else if (operation == DO_COPY) {
      if (N) r.ontoKinds |= kDragCopy;
      // A date, time or type dropped on a note line changes that note: the
      // roles swap.
      auto swapOnto = [&](DragKind onto) {
        r.ontoKinds = onto;
        r.itemKinds = T;
        r.itemId = t;
        r.ontoValue = itemId;
        if (Any(T, kDragBookEntry)) r.ontoKinds |= kDragCopy;
      };
      if (K) {
        if (T & kDragNote) {
          swapOnto(K);
        } else if (Any(T, kDragNoteType | kDragView | kDragDateOrTime)) {
          r.action = kDropDateTimeOrType;
        } else {
          r.action = kDropNothing;
        }
      }
      if (P) {
        if (T & kDragNote) {
          if (T & kDragBetween) {
            r.action = kDropDateTimeOrType;
          } else {
            swapOnto(kDragNoteType);
          }
        } else if (Any(T, kDragDateOrTime | kDragView)) {
          r.action = kDropDateTimeOrType;
        } else {
          r.action = kDropNothing;
        }
      }
    } else {
      r.action = kDropNothing;
    }
    return r;
  }
  if (extra & kDragCommand) {
    r.itemKinds = kDragCommand;
    r.action = kDropCommand;
    r.itemId = itemId;
  } else {
    r.action = kDropForeignItem;
    r.itemId = 0;
  }
  if (operation == DO_COPY) {
    r.ontoKinds |= kDragCopy;
  } else if (operation != DO_MOVE) {
    r.action = kDropNothing;
  }
  return r;
}

ULONG DropHelpPanelId(DragKind target, const char* type) {
  ULONG base = 0;
  switch (target) {
    case kDragNote: base = 7110; break;
    case kDragDate: base = 7120; break;
    case kDragTime: base = 7130; break;
    case kDragTimeAndDate: base = 7140; break;
    case kDragView: base = 7150; break;
    case kDragNoteType: base = 7160; break;
    default: return 7000;
  }
  ULONG offset = 0;
  if (Is(type, kTypeTimeAndDate)) {
    offset = 4;
  } else if (Is(type, kTypeTime)) {
    offset = 3;
  } else if (Is(type, kTypeDate)) {
    offset = 2;
  } else if (Is(type, kTypeNoteType)) {
    offset = 6;
  } else if (Is(type, kTypeNote) || Is(type, kTypeNoteSummary)) {
    offset = 1;
  }
  return base + offset;
}

}  // namespace olm
