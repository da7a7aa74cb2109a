// Finding and entering the database directory and the program directory,
// the current directory, and the process-wide name buffer size.
//
// The database directory is "ZORVELDB" (or "zorveldb") from the
// environment, else the program directory; from there a chain of
// "WHERE.OLM" files, each naming the next directory in its first line, is
// followed for at most five hops. Directories written as drive paths
// ("D:\OLM") are mapped through the port's drive table (port_paths.h);
// plain Linux paths are used as they stand, relative ones from the
// current directory (so a "WHERE.OLM" may name a directory beside its own).
#ifndef FOUNDATION_DIRECTORIES_H_
#define FOUNDATION_DIRECTORIES_H_

#include <string>

namespace olm {

// Flags of ChangeToDatabaseDirectory; every program passes 3.
enum DatabaseDirectoryFlag : unsigned {
  kDatabaseDirFromEnvironment = 0x01,  // look at "ZORVELDB"
  kDatabaseDirFollowWhere = 0x02,      // follow "WHERE.OLM"
  kDatabaseDirIgnoreEnvironment = 0x40,
};

constexpr const char* kWhereFileName = "WHERE.OLM";
// The database's parameter file, in the database directory: it names the
// files of the database (notedb/isam/parameter_file.h).
constexpr const char* kDatabaseParameterFileName = "OLM.DEF";
constexpr int kMaxWhereHops = 5;

// Changes to the database directory as described above, logging each
// directory it enters ("Changing directories to...\n", the directory, a
// line feed) and the result of each "WHERE.OLM" lookup ("InternalRC from
// next path lookup: %d"). Result 0; the change's error (logged "Can't
// change to correct drive/directory: %d"); or -2 when a sixth "WHERE.OLM"
// is found (logged "Too many directory indirections...\n"), leaving the
// current directory in the sixth directory.
int ChangeToDatabaseDirectory(unsigned flags);

// Changes to `path` (a drive path is mapped first). Result 0 or the error,
// logged "Can't select drive: %d" (a drive without a directory) or "Can't
// change directories: %d".
int ChangeDriveAndDirectory(const std::string& path);

// ChangeDriveAndDirectory to the program directory.
int ChangeToProgramDirectory();

// True when `name` exists in the program directory (a program name such as
// "ZORVEL.EXE" is looked for under its file name, platform/system/program_names.h).
bool FileExistsInProgramDirectory(const std::string& name);

// The current directory. With `size` above 0 the text must fit a buffer of
// that size with 4 to spare (the design's drive letter, colon, backslash
// and zero); otherwise it is logged "Not enough space for current
// diretory: %d", *directory is empty and the result -1. Result 0 or the
// platform's error (logged "Can't determine current directory: %d").
int GetCurrentDirectory(std::string* directory, int size = 0);

// True when drive `letter`'s directory lies on a network file system.
bool IsRemoteDrive(char letter);

// Removes every trailing `c` from the text.
void StripTrailingChar(std::string* text, char c);

// The size of the path and name buffers of the library (initially 260);
// names that must fit "with room to spare" are checked against it.
int GetNameBufferSize();
void SetNameBufferSize(int size);

}  // namespace olm

#endif  // FOUNDATION_DIRECTORIES_H_
