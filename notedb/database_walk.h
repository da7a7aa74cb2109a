// The keeper's walk through its whole database while no request waits: the
// damage a cheap look at open cannot see (a flipped byte inside an index
// node, an entry that leads to a record of another key, a record that no
// index holds, a note or item whose bytes no program stores so) is found
// before a lookup stumbles on it, without making the open slower.
//
// One walk per keeper process: it starts at the first open, goes on a
// slice at a time between requests, and starts again from the beginning
// when the files changed meanwhile (a change, a suspension and reopen).
// Once it has been through every data file and its indexes, it is done.
// When it finds damage it logs "Damaged database:" naming the file, and
// marks the data file, so that an open refuses it and the builder mends it;
// the caller closes and reopens the database to have that happen at once.
#ifndef NOTEDB_DATABASE_WALK_H_
#define NOTEDB_DATABASE_WALK_H_

namespace notedb {

// Nodes and records the keeper's loop has walked between two looks at its
// request queue: a request waits for no more than such a slice.
constexpr int kDatabaseWalkSlice = 256;

// True while the walk has something left to look at.
bool DatabaseWalkPending();

// Walks on for about `work` nodes and records (the database is open).
// True when damage was found: logged, the file marked, the walk done.
bool WalkDatabase(int work);

// A walk from the beginning (the builder mended the files: they need no
// second look; tests start one afresh).
void RestartDatabaseWalk();
void FinishDatabaseWalk();

}  // namespace notedb

#endif  // NOTEDB_DATABASE_WALK_H_
