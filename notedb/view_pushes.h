// Pushes of a view's notes to the process that registered it.
//
// A push sends every note the view's template selects (template_walk.h),
// leaving out hidden notes (killed, killed instances, dead records), each
// attached instance merged with its base note. The notes travel through
// the service to the viewer in pieces of at most 50 notes: the first piece
// as MonitorNotes (30), the others as 31. In each piece's header the spare
// word (offset 26) holds the piece's number (1, 2, ...) while more pieces
// follow and 0 on the last; count (38) the notes in the piece; returneePid
// and returneeRole the viewer; requestValue (30) and requestParam (28) the
// registration's value and view number. A view without notes gets one
// empty piece (30, count 0, spare 0), so that it is emptied.
//
// A push reads each note once: it reads the notes of the next few pieces
// (and one more, to know whether more follow), asks the service for their
// buffers together, each sized for the notes it will carry, and sends
// them. Every note slot of a piece that is not filled is zero: a piece
// never carries bytes of notes it does not hold.
//
// A view whose template is a diagnostic one (monitor_diagnostics.h) is
// pushed the pseudo-notes of the table's entries instead.
#ifndef NOTEDB_VIEW_PUSHES_H_
#define NOTEDB_VIEW_PUSHES_H_

#include <cstddef>

#include "notedb/monitor_table.h"

namespace notedb {

constexpr int kNotesPerPiece = 50;

// Pushes one view; 0 for a free entry. 0 or the first failing code
// (logged): a failed buffer request or send ends the push, the view keeps
// its entry and is pushed again at its next change.
int NotifyMonitor(MonitorEntry& entry);
// Pushes every view whose changeMark is set (and clears it), or every
// view; counts each push in outboundCount. The bitwise or of the results.
int NotifyMarkedMonitors();
int NotifyAllMonitors();

}  // namespace notedb

#endif  // NOTEDB_VIEW_PUSHES_H_
