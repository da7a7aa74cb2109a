// A record of what the summary pane shows, for tests that drive the client
// as a person would (through the X server) and then check what it shows
// through its state rather than through pixels. When the environment
// variable ZORVEL_VIEW_RECORD names a file, every refill of the pane
// appends one line to it:
//
//   view kind=K unit=U start=S end=E count=N notes=ID,ID,...
//
// K is the summary kind, U the schedule unit, S and E the period in the
// records' seconds, N the number of lines and the IDs the control numbers
// of the notes in list order (lines without a note left out). Without the
// variable nothing is written and nothing is read.
#ifndef CLIENT_VIEWS_VIEW_RECORD_H_
#define CLIENT_VIEWS_VIEW_RECORD_H_

namespace olm {

// Appends the line for the current summary; the caller holds the summary
// list's lock.
void RecordShownView();

}  // namespace olm

#endif  // CLIENT_VIEWS_VIEW_RECORD_H_
