#include "foundation/startup_problem.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "foundation/context_file.h"
#include "foundation/directories.h"
#include "foundation/file_checks.h"
#include "foundation/port_paths.h"
#include "foundation/queue_names.h"
#include "platform/system/file.h"
#include "platform/system/lock_file.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace olm {
namespace {

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

// What is wrong with the directory named by ZORVELDB, "" when nothing.
std::string CheckNamedDatabaseDirectory() {
  const char* named = getenv("ZORVELDB");
  if (named == nullptr) named = getenv("zorveldb");
  if (named == nullptr || named[0] == '\0') return "";
  std::string path = named;
  if (IsDrivePath(path) && MapDrivePath(named, &path) != 0) {
    return "The database directory " + Quoted(named) + " (ZORVELDB) names a drive that is not mapped";
  }
  struct stat link;
  if (lstat(path.c_str(), &link) != 0) {
    return "The database directory " + Quoted(path) + " (ZORVELDB) does not exist";
  }
  struct stat target;
  if (stat(path.c_str(), &target) != 0) {
    char to[PATH_MAX] = {};
    const ssize_t n = readlink(path.c_str(), to, sizeof to - 1);
    return "The database directory " + Quoted(path) + " (ZORVELDB) is a link to " +
           (n > 0 ? Quoted(std::string(to, static_cast<size_t>(n))) : std::string("a path")) +
           ", which does not exist";
  }
  if (!S_ISDIR(target.st_mode)) return "The database directory " + Quoted(path) + " (ZORVELDB) is not a directory";
  return "";
}

// What is wrong with the files the programs read in the database directory
// (the current directory): each, when there, must be a regular file. The
// programs refuse anything else as though it were missing, and would go on
// without it (a "WHERE.OLM" that is a pipe would leave the database in the
// directory that holds it).
std::string CheckFilesRead(const std::string& dir) {
  for (const char* name : {kWhereFileName, kContextFileName}) {
    const std::string kind = NonRegularFileKind(name);
    if (!kind.empty()) return Quoted(sys::JoinPath(dir, name)) + " is " + kind + ", where a regular file is expected";
  }
  return "";
}

// What is wrong with the database directory the service would enter.
std::string CheckDatabaseDirectory() {
  if (std::string named = CheckNamedDatabaseDirectory(); !named.empty()) return named;
  char before[PATH_MAX];
  if (getcwd(before, sizeof before) == nullptr) return "";
  std::string problem;
  if (ChangeToDatabaseDirectory(kDatabaseDirFromEnvironment | kDatabaseDirFollowWhere) != 0) {
    problem = "The database directory cannot be entered (see " + std::string(kWhereFileName) + " and ZORVELDB)";
  } else {
    char here[PATH_MAX];
    const std::string dir = getcwd(here, sizeof here) != nullptr ? here : ".";
    struct statvfs fs;
    // A database that is there is served from a directory that cannot be
    // written (read-only) or from a full file system (what fits is stored,
    // and each change that does not is said); one that must be made first
    // cannot be.
    const bool database = access(kDatabaseParameterFileName, F_OK) == 0;
    if (std::string files = CheckFilesRead(dir); !files.empty()) {
      problem = files;
    } else if (access(".", W_OK) != 0 && !database) {
      problem = "The database directory " + Quoted(dir) + " is read-only and holds no database";
    } else if (statvfs(".", &fs) == 0 && fs.f_bavail == 0 && !database) {
      problem = "The file system of the database directory " + Quoted(dir) + " is full and holds no database";
    }
  }
  if (chdir(before) != 0) {
    // The directory left may be gone; nothing here depends on it.
  }
  return problem;
}

// What blocks the creation of the service's queue.
std::string CheckServiceQueueName(Role serviceRole) {
  std::string name;
  MakeQueueName(&name, kRequestQueue, serviceRole, 0);
  std::string stem;
  if (sys::RuntimeObjectPath(name, "", &stem) != sys::kOk) return "";
  for (const char* suffix : {".queue", ".qbell", ".qlock"}) {
    const std::string path = stem + suffix;
    struct stat s;
    if (lstat(path.c_str(), &s) != 0) continue;
    const bool fits = std::string(suffix) == ".qlock" ? S_ISREG(s.st_mode) : S_ISSOCK(s.st_mode);
    if (!fits) return "The queue name " + name + " is blocked by " + Quoted(path) + ", which is not the queue's";
  }
  // A lock held while no queue answers to the name.
  if (!ServiceQueuePresent(serviceRole) && sys::IsLockFileHeld(stem + ".qlock")) {
    return "The queue name " + name + " is held by another process (" + Quoted(stem + ".qlock") + " is locked)";
  }
  return "";
}

}  // namespace

bool ServiceQueuePresent(Role serviceRole) {
  std::string name;
  MakeQueueName(&name, kRequestQueue, serviceRole, 0);
  sys::QueueHandle queue = sys::kNoQueue;
  sys::ProcessId owner = 0;
  const int rc = sys::OpenQueue(name, &queue, &owner);
  if (rc == 0) sys::CloseQueue(queue);
  return rc != sys::kErrorQueueNameNotExist;
}

std::string FindStartupProblem(Role serviceRole) {
  std::string runtime;
  std::string problem;
  if (sys::GetRuntimeDirectory(&runtime, &problem) != 0) return problem;
  problem = CheckDatabaseDirectory();
  if (!problem.empty()) return problem;
  return CheckServiceQueueName(serviceRole);
}

}  // namespace olm
