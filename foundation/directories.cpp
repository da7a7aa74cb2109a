/*
 * Moves the process into the database directory or the program directory, and answers questions
 * about paths and drives. The search for the database picks a start directory, enters it, and
 * reads there the name of the next one, until a lookup fails or the hop limit is passed. Each step
 * works through the process's current directory, so the order of entering and reading matters, and
 * a failure part-way leaves the process in the last directory it entered. Failures to enter a
 * directory are logged and handed back as result codes.
 */
#include "foundation/directories.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "foundation/diagnostic_log.h"
#include "foundation/port_paths.h"
#include "foundation/process_info.h"
#include "foundation/text_lines.h"
#include "platform/system/file.h"
#include "platform/system/program_names.h"
#include "platform/system/result_codes.h"

namespace olm {
namespace {

// Atomic, so threads may read and set it without a lock.
std::atomic<int> g_nameBufferSize{260};

// Room a directory name must leave in a name buffer (for a file name
// appended to it).
constexpr int kNameRoom = 12;

std::string DatabaseDirectoryFromEnvironment() {
  // The first name that is set decides: when its value is too long, the second name is not tried.
  // With the initial size of 260, a value of 247 characters passes (247 + 12 < 260) and one of 248
  // does not.
  for (const char* name : {"ZORVELDB", "zorveldb"}) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    const std::string directory = value;
    if (static_cast<int>(directory.size()) + kNameRoom < GetNameBufferSize()) return directory;
    break;  // too long for the name buffer: the program directory instead
  }
  return GetProgramDirectory();
}

// Enters `directory` (a drive path mapped first); the mapped path goes to
// *entered.
int EnterDirectory(const std::string& directory, std::string* entered) {
  int rc = MapDrivePath(directory, entered);
  if (rc == sys::kOk) rc = sys::ChangeDirectory(*entered);
  return rc;
}

}  // namespace

int ChangeToDatabaseDirectory(unsigned flags) {
  // The ignore flag wins when both are given.
  if (flags & kDatabaseDirIgnoreEnvironment) flags &= ~kDatabaseDirFromEnvironment;
  std::string directory =
      (flags & kDatabaseDirFromEnvironment) ? DatabaseDirectoryFromEnvironment() : GetProgramDirectory();
  int hops = 0;
  for (;;) {
    LogMessage("Changing directories to...\n");
    LogMessage(directory);
    LogMessage("\n");
    std::string entered;
    int rc = EnterDirectory(directory, &entered);
    if (rc != sys::kOk) {
      LogWithValue("Can't change to correct drive/directory: %d", rc);
      return rc;
    }
    if (!(flags & kDatabaseDirFollowWhere)) return 0;

    // The lower bound of 2 keeps a small name buffer size from turning negative and becoming a
    // huge size_t; with 260 the limit is 248.
    std::string next;
    // Read from the directory just entered (a relative `entered` would
    // now point elsewhere).
    rc = ReadFirstLineOfFile(kWhereFileName, &next,
                             static_cast<size_t>(std::max(GetNameBufferSize() - kNameRoom, 2)));
    LogWithValue("InternalRC from next path lookup: %d", rc);
    if (rc != sys::kOk) return 0;  // no "WHERE.OLM": this is the database directory
    // The start directory is no hop, so five names are followed and the sixth one found ends the
    // search.
    if (++hops > kMaxWhereHops) {
      LogMessage("Too many directory indirections...\n");
      return -2;
    }
    // A relative name is resolved from the directory just entered: "../b" read in /data/a leads to
    // /data/b.
    directory = next;
  }
}

// Unlike EnterDirectory, this logs a failed mapping and a failed change under separate texts.
int ChangeDriveAndDirectory(const std::string& path) {
  std::string mapped;
  int rc = MapDrivePath(path, &mapped);
  if (rc != sys::kOk) {
    LogWithValue("Can't select drive: %d", rc);
    return rc;
  }
  rc = sys::ChangeDirectory(mapped);
  if (rc != sys::kOk) LogWithValue("Can't change directories: %d", rc);
  return rc;
}

int ChangeToProgramDirectory() { return ChangeDriveAndDirectory(GetProgramDirectory()); }

bool FileExistsInProgramDirectory(const std::string& name) {
  const std::string directory = GetProgramDirectory();
  if (directory.empty() || name.empty()) return false;
  return sys::PathExists(sys::JoinPath(directory, sys::ProgramFileName(name)));
}

int GetCurrentDirectory(std::string* directory, int size) {
  std::string current;
  const int rc = sys::GetCurrentDirectory(&current);
  if (rc != sys::kOk) {
    LogWithValue("Can't determine current directory: %d", rc);
    directory->clear();
    return rc;
  }
  // For a size of 260, 256 characters still fit and 257 do not; a size of 0 or less skips the
  // check.
  if (size > 0 && static_cast<int>(current.size()) + 4 > size) {
    LogWithValue("Not enough space for current diretory: %d", 0);
    directory->clear();
    return -1;
  }
  *directory = current;
  return 0;
}

// A letter without a directory counts as not remote.
bool IsRemoteDrive(char letter) {
  const std::string directory = DriveDirectory(letter);
  return !directory.empty() && sys::IsOnRemoteFileSystem(directory);
}

void StripTrailingChar(std::string* text, char c) {
  while (!text->empty() && text->back() == c) text->pop_back();
}

int GetNameBufferSize() { return g_nameBufferSize.load(); }

void SetNameBufferSize(int size) { g_nameBufferSize.store(size); }

}  // namespace olm
