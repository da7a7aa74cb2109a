// OLMKEEP, the keeper: the program that owns the note database.
//
// Start-up, in this order: the fixed time zone and the command line
// (keeper_options.h); the log ("Startup!"); in the network role the
// network-role flag; the database directory; the context settings from
// "OLMSERVE.INI"; the service connection; the database (running the
// builder once when a file needs repair); the table of views. Then the
// request loop (request_loop.h) serves until ShutServer, and the keeper
// closes the database, its connection and its log ("Shutdown!").
//
// Exit code: 0 after an orderly shutdown; 1 after a fatal start-up or
// reopen failure (the service is told KeeperFailed once the connection
// stands).
#ifndef NOTEDB_KEEPER_PROGRAM_H_
#define NOTEDB_KEEPER_PROGRAM_H_

namespace notedb {

int KeeperMain(int argc, const char* const* argv);

}  // namespace notedb

#endif  // NOTEDB_KEEPER_PROGRAM_H_
