// What the keeper's open of the database at its start found, said to the
// person: written as the database open report for whoever started the
// organizer (foundation/database_open_report.h: startolm says it on the
// terminal, the client in its box). A repair is not told in a box of the
// reporter: a box there would hold back every reminder until answered.
//
// Promises:
//  - A database that cannot be opened is named with its directory, the
//    open's error and what the builder said of it.
//  - A repair names the directory, the notes the note file holds
//    afterwards and what the builder mended.
#ifndef NOTEDB_STARTUP_OPEN_REPORT_H_
#define NOTEDB_STARTUP_OPEN_REPORT_H_

namespace notedb {

// At the keeper's start, before it makes its queue: the open is under way.
void ReportStartupOpening(int role);
// After OpenDatabase at the keeper's start, with its result.
void ReportStartupOpen(int role, int openResult);

}  // namespace notedb

#endif  // NOTEDB_STARTUP_OPEN_REPORT_H_
