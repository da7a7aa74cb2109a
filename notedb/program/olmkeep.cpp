// OLMKEEP: the keeper, owner of the note database.
#include "notedb/keeper_program.h"

int main(int argc, char** argv) { return notedb::KeeperMain(argc, argv); }
