// The note palette's cells and shape: which note type each cell stands
// for, its command and popup menu (its pointer: NoteTypePointerId), and
// the grid shape a frame size gives. The palette window's operations are in client_views.h.
#ifndef CLIENT_VIEWS_NOTE_PALETTE_H_
#define CLIENT_VIEWS_NOTE_PALETTE_H_

#include <cstdint>

#include "client/views/client_views.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG kNotePaletteValueSetId = 1601;

// Cell index 1..6 (column + (row - 1) x columns): appointment, meeting,
// notation, phone call, run program, to do; any other index a notation.
uint16_t GetPaletteCellNoteType(int index);
ULONG NoteTypeCommandId(uint16_t type);
ULONG NoteTypePopupMenuId(uint16_t type);

// Six columns when the inside is more than three times as wide as high,
// three by two when wider than high, one column when more than three
// times as high as wide, else two by three.
void NotePaletteShape(LONG frameCx, LONG frameCy, int* columns, int* rows);

void SetNotePaletteGrid(HWND valueSet, int rows, int columns);
void FillNotePaletteCells(HWND window, HWND valueSet);
void GetNotePaletteDefaultSize(HWND window, LONG* cx, LONG* cy);

}  // namespace olm

#endif  // CLIENT_VIEWS_NOTE_PALETTE_H_
