// The one table that maps the programs' names as the design writes them to
// the files that hold them here, and the search for a program file.
//
// "NAME.EXE" is the file `name` (lower case, no extension); "X.CMD" is the
// shell script `x.cmd`; the installer "INSTALL.EXE" is `zorvel-install`
// (a plain `install` would shadow the system's command). Any other name
// (a Linux program such as an external editor) passes unchanged. Every
// presence test and every start of a program goes through ProgramFileName,
// so no caller spells a file name of its own.
//
// A bare name is looked for in the program directory, then in the absolute
// directories of PATH; never in the current directory (an empty or
// relative PATH entry is skipped), so a file dropped where the user happens
// to stand is never run in place of a program of the system.
#ifndef PLATFORM_SYSTEM_PROGRAM_NAMES_H_
#define PLATFORM_SYSTEM_PROGRAM_NAMES_H_

#include <string>

namespace sys {

// The file name of a program: "OLMSERVE.EXE" -> "olmserve",
// "OLMTASK.CMD" -> "olmtask.cmd", "INSTALL.EXE" -> "zorvel-install".
// Only the last component of a path is mapped; the directory part is kept:
// "/opt/zv/OLMBUILD.EXE" -> "/opt/zv/olmbuild".
std::string ProgramFileName(const std::string& program);

// True when the mapped name is a shell script ("x.cmd"), which runs as
// /bin/sh FILE ARGS...
bool IsCommandFile(const std::string& programFile);

// The path of the program in `directory` (mapped), whether or not it exists.
std::string ProgramPathIn(const std::string& directory, const std::string& program);

// True when the program's file exists in `directory`, or in the program
// directory for the one-argument form.
bool ProgramExistsIn(const std::string& directory, const std::string& program);
bool ProgramExistsInProgramDirectory(const std::string& program);

// Finds the file to run for `program`. A name with a directory part is taken
// as it stands (after mapping); a bare name is searched as described above.
// A program file must be an executable regular file; a command file need
// only be a readable regular file. Gives 0 and the path, or
// kErrorFileNotFound (kErrorPathNotFound when a given directory is missing).
int FindProgramFile(const std::string& program, std::string* path);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_PROGRAM_NAMES_H_
