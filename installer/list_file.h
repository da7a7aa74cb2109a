// The list file: the installation medium's list of what to install, read
// line by line. The first character of a line says what it is:
//
//   (empty line)  end of the list      *      comment
//   #n            total seconds        |n     total, only into the source
//   %n            progress percent, only when not into the source
//   =n  +n  -n    the following files only on version n, from n, below n
//   \name         create a directory   ~name  delete a file
//   anything else a file to copy from the source to the target
//
// Names are relative to the target (or source); a name that would leave
// its directory (absolute, "..", a symbolic link on the way) is refused.
#ifndef INSTALLER_LIST_FILE_H_
#define INSTALLER_LIST_FILE_H_

#include <cstdint>
#include <string>

namespace olm {

struct WorkerBlock;

enum class ListLineKind { kEnd, kComment, kTotal, kSourceTotal, kPosition, kOnlyVersion, kFromVersion,
                          kBeforeVersion, kMakeDirectory, kDelete, kFile };

struct ListLine {
  ListLineKind kind = ListLineKind::kEnd;
  int32_t number = 0;
  std::string name;
};

ListLine ParseListLine(const std::string& line);

// The version that list-file selectors are compared with: 240 here (the
// latest release the selectors name), unless a test set another.
int QueryOs2Version();
void SetOs2VersionForTesting(int version);  // 0 restores

// Processes the list `listName` (from the target in diskette mode, else the
// source). Result 0, the open or read error, or the copy's error; on a
// failure `cause`, when given, says in one line what failed, naming the
// list file or the file that could not be copied.
int ProcessListFile(WorkerBlock* block, const std::string& listName, const std::string& source,
                    const std::string& target, std::string* cause = nullptr);

}  // namespace olm

#endif  // INSTALLER_LIST_FILE_H_
