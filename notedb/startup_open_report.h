// What the keeper's open of the database at its start found, said to the
// person: written as the database open report for whoever started the
// organizer (foundation/database_open_report.h: startolm says it on the
// terminal, the client in its box). A repair is not told in a box of the
// reporter: a box there would hold back every reminder until answered.
//
// Promises:
//  - A database that cannot be opened is named with its directory, the
//    open's error and what the builder said of it. A repair whose every
//    builder run was ended from outside says so, with the signal, and that
//    a new start repairs it: nothing is wrong with the database that the
//    builder found.
//  - A repair names the directory, what the builder's census found kept
//    and lost (notes, the memos they name; else the notes the note file
//    holds), and the builder's sentences (what it mended, each note lost,
//    where their bytes are kept, what to do or that nothing was lost), a
//    line each, in a person's words: what the keeper found goes to its
//    log. The definition file damaged alone is told as that.
//  - A notice (a settings file that could not be used) is said after an
//    open or a repair, on a line of its own.
#ifndef NOTEDB_STARTUP_OPEN_REPORT_H_
#define NOTEDB_STARTUP_OPEN_REPORT_H_

#include <string>

namespace notedb {

// At the keeper's start, before it makes its queue: the open is under way.
void ReportStartupOpening(int role);
// After OpenDatabase at the keeper's start, with its result; `notice`, when
// not empty, is said too after an open that succeeded (a settings file
// that could not be used).
void ReportStartupOpen(int role, int openResult, const std::string& notice = "");
// After an open later on that had the builder repair the database (damage
// the walk found): the report says the repair, so that the next window to
// start tells it. Nothing after an open without a repair.
void ReportRepairSinceStart(int role);

}  // namespace notedb

#endif  // NOTEDB_STARTUP_OPEN_REPORT_H_
