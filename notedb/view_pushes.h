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
//
// A push goes a batch of pieces at a time, between the keeper's requests
// (request_loop.h continues the pushes under way after each request and
// while none waits): a request that comes while a view of thousands of
// notes is pushed to a window that reads it slowly is answered after the
// batch under way, not after the whole push. While pieces for a process
// wait at the service (it reads more slowly than its views are pushed),
// the service tells the keeper to hold back the pushes to that process
// (HoldPushesTo), and the keeper sends it nothing more until told to go
// on, while the pushes to every other process go on: it never waits for
// buffers the service keeps back for a slow reader, and a slow window's
// view simply arrives later. Each push keeps its own place
// in the indexes (template_walk.h), so the requests between its batches
// may search and change notes. A view pushed again while its push is under
// way (a change of its notes, a registration) starts afresh with a first
// piece (30): the new push holds everything, and a delivery goes to the
// viewer whole or is followed by a whole one. A push whose view was
// deregistered meanwhile ends.
#ifndef NOTEDB_VIEW_PUSHES_H_
#define NOTEDB_VIEW_PUSHES_H_

#include <cstddef>

#include "notedb/monitor_table.h"

namespace notedb {

constexpr int kNotesPerPiece = 50;

// Starts the push of one view (again, from its first piece, when one is
// under way); nothing for a free entry. 0.
int NotifyMonitor(MonitorEntry& entry);
// Starts the push of every view whose changeMark is set (and clears it),
// or of every view; counts each push in outboundCount. 0.
int NotifyMarkedMonitors();
int NotifyAllMonitors();

// Whether a push is under way.
bool PushesUnderWay();
// The service holds pieces of the pushes to process `pid` for it (`held`:
// it lags behind), or no longer; `pid` 0 with `held` false: no process
// (a keeper started again learns afresh where the holds stand). While
// held, no push to the process sends a piece: each keeps its place and
// goes on once resumed. Pushes to it start (and start again) as ever
// meanwhile, and pushes to other processes go on.
void HoldPushesTo(uint16_t pid, bool held);
// Whether a push under way may send its next batch now (one whose process
// is not held).
bool PushesMayGo();
// Sends the next batch of pieces of the push that waited longest among
// those not held (nothing when every push is held). 0, or
// the push's failing code (logged): a failed buffer request or send ends
// that push, the view keeps its entry and is pushed again at its next
// change.
int ContinuePushes();
// Continues every push under way to its end, held or not: the bitwise or
// of their results.
int FinishPushes();
// Ends every push under way unsent (the keeper stops).
void DropPushes();

}  // namespace notedb

#endif  // NOTEDB_VIEW_PUSHES_H_
