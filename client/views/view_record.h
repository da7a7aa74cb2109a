// A record of what the summary pane shows, for tests that drive the client
// as a person would (through the X server) and then check what it shows
// through its state rather than through pixels. When the environment
// variable ZORVEL_VIEW_RECORD names a file, every refill of the pane
// appends one line to it:
//
//   view kind=K unit=U start=S end=E count=N notes=ID,ID,... first=X,Y
//
// K is the summary kind, U the schedule unit, S and E the period in the
// records' seconds, N the number of lines and the IDs the control numbers
// of the notes in list order (lines without a note left out); X,Y is where
// a person points at the first line's text, in the screen's pixels from
// its top left corner (as the X server counts them), 0,0 when the list is
// empty. Every search in the list (Find, Find next, a text typed into the
// list) appends
//
//   find found=F note=ID
//
// F is 1 when a line matched, else 0, and ID the control number of the note
// on the selected line after the search (0 when none). Every filling of a
// month schedule's grid appends
//
//   grid month=S days=D(N),...
//
// S the start of the month shown and D(N) the text of each day cell that
// shows a count of notes, without its leading blanks, in the order a
// person reads the grid. Without
// the variable nothing is written and nothing is read.
#ifndef CLIENT_VIEWS_VIEW_RECORD_H_
#define CLIENT_VIEWS_VIEW_RECORD_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

// Appends the line for the current summary as the container `list` shows
// it; the caller holds the summary list's lock.
void RecordShownView(HWND list);

// Appends the line for a search that ended with `found` in the container
// `list`.
void RecordFoundNote(HWND list, int found);

// Appends the line for the month grid starting `month` whose `count` day
// cells are `cells`, indexed by column * 7 + row (row 0 at the bottom).
void RecordMonthGrid(uint32_t month, const HWND* cells, int count);

}  // namespace olm

#endif  // CLIENT_VIEWS_VIEW_RECORD_H_
