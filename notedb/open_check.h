// A cheap look at a database the engine has just opened, before the
// keeper serves it: damage that the files' headers and update marks do not
// show (a file cut short, an index that lost or gained entries, a root or
// first leaf that cannot be read) sends the database to the builder.
//
// Looked at, for every open file: its length against the last byte its
// header claims (NUMREC); for a fixed-length data file, its ActiveCount
// against the records its length holds; for every index of a data file
// (members too, those without null keys), its ActiveCount against the data
// file's (fixed length) or against the other indexes of the same data file
// (variable length, whose header counts no records); and a first read
// through every index (root, first leaf, first record), which must find a
// record exactly when the index counts any. Costs a stat and a few node
// and record reads per file, whatever the database's size. A node that
// fails the engine's own checks is damage found, not the end of the
// process.
#ifndef NOTEDB_OPEN_CHECK_H_
#define NOTEDB_OPEN_CHECK_H_

#include <string>

namespace notedb {

// Empty when nothing was found; else what was found, naming the file.
std::string FindOpenDamage();

// Empty when the open files are the ones the keeper reads and writes: the
// note file of fixed-length records of a note's size (read and written
// whole through note-sized buffers), the item file of variable-length
// records behind the items' fixed part, each with the indexes the keeper
// finds its records by. Otherwise what differs, naming the file: the
// parameter file describes no database the keeper can serve.
std::string FindUnservableLayout();

}  // namespace notedb

#endif  // NOTEDB_OPEN_CHECK_H_
