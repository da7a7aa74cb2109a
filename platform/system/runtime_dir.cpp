/*
 * Picks one directory from the environment, creates it when missing, checks its type, owner and
 * mode, and builds the paths of object files inside it. A path request flattens the name first, so
 * a bad name fails before the disk is touched. It then takes the remembered directory if that
 * still equals the current choice, and otherwise runs the full check. The remembered path is
 * process-wide state behind a mutex; each full check rewrites it, with an empty string on failure.
 */
#include "platform/system/runtime_dir.h"

#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <string_view>

#include "platform/system/result_codes.h"

namespace sys {

// A variable that is set but empty counts as unset. Trailing slashes are kept here. With neither
// variable set, effective user 1000 gets /tmp/zorvel-1000.
std::string RuntimeDirectoryChoice() {
  const char* explicitDir = getenv("ZORVEL_RUNTIME");
  if (explicitDir != nullptr && explicitDir[0] != '\0') return explicitDir;
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] != '\0') return std::string(xdg) + "/zorvel";
  return "/tmp/zorvel-" + std::to_string(static_cast<unsigned long>(geteuid()));
}

// Must follow the same order of choices as RuntimeDirectoryChoice; a change to one belongs in
// both. The comparison is by exact text, trailing slashes included.
bool IsRuntimeDirectoryChoice(const std::string& directory) {
  const char* explicitDir = getenv("ZORVEL_RUNTIME");
  if (explicitDir != nullptr && explicitDir[0] != '\0') return directory == explicitDir;
  const char* xdg = getenv("XDG_RUNTIME_DIR");
  if (xdg != nullptr && xdg[0] != '\0') {
    const std::string_view suffix = "/zorvel";
    const size_t length = strlen(xdg);
    // The size test comes first because compare throws when its start lies past the end. For
    // "/run/user/1000" (14 characters) plus the suffix (7), only a directory of 21 characters goes
    // on.
    return directory.size() == length + suffix.size() && directory.compare(0, length, xdg) == 0 &&
           directory.compare(length, suffix.size(), suffix) == 0;
  }
  return directory == RuntimeDirectoryChoice();
}

namespace {

void Say(std::string* problem, const std::string& text) {
  if (problem != nullptr) *problem = text;
}

// Trailing slashes must go before lstat: with one, "link/" would be resolved to its target and the
// symbolic link would go unnoticed. A lone "/" stays.
std::string NormalizedChoice() {
  std::string dir = RuntimeDirectoryChoice();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

// The directory that passed the checks last; empty when the last check
// failed or none was made.
struct Verified {
  std::mutex mutex;
  std::string path;
};

Verified& LastVerified() {
  static Verified* verified = new Verified;  // outlives exit-time users
  return *verified;
}

void Remember(const std::string& dir) {
  Verified& verified = LastVerified();
  std::lock_guard<std::mutex> hold(verified.mutex);
  verified.path = dir;
}

// Creates first and checks afterwards, so when two processes race, the loser gets EEXIST and
// examines the directory like any other.
int CheckRuntimeDirectory(const std::string& dir, std::string* problem) {
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    // Saved at once, since building the message may change errno.
    const int err = errno;
    Say(problem, "cannot create runtime directory " + dir + ": " + strerror(err));
    return ResultFromErrno(err, kErrorPathNotFound);
  }
  // lstat, not stat: a symbolic link planted in a shared /tmp must not lead
  // the objects of this user somewhere else.
  struct stat st;
  if (lstat(dir.c_str(), &st) != 0) {
    const int err = errno;
    Say(problem, "cannot examine runtime directory " + dir + ": " + strerror(err));
    return ResultFromErrno(err, kErrorPathNotFound);
  }
  if (!S_ISDIR(st.st_mode)) {
    Say(problem, "runtime directory " + dir + " is not a directory; refusing it");
    return kErrorAccessDenied;
  }
  if (st.st_uid != geteuid()) {
    Say(problem, "runtime directory " + dir + " belongs to user " + std::to_string(st.st_uid) +
                     ", not to this user; refusing it");
    return kErrorAccessDenied;
  }
  // Mode 0750 leaves 050 under this mask and is refused; 0700 leaves 0 and passes.
  if ((st.st_mode & 077) != 0) {
    char mode[8];
    snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    Say(problem, "runtime directory " + dir + " is open to group or others (mode " + mode +
                     "); refusing it, it must be mode 0700");
    return kErrorAccessDenied;
  }
  return kOk;
}

}  // namespace

// `path` is written only on success.
int GetRuntimeDirectory(std::string* path, std::string* problem) {
  const std::string dir = NormalizedChoice();
  const int rc = CheckRuntimeDirectory(dir, problem);
  Remember(rc == kOk ? dir : std::string());
  if (rc == kOk) *path = dir;
  return rc;
}

int FlattenObjectName(const std::string& name, std::string* fileName) {
  // The design's names start with a backslash and use backslashes between
  // components; each component must be non-empty and must not contain the
  // dot that stands for the backslash, or two names could share a file.
  if (name.size() < 2 || name[0] != '\\') return kErrorInvalidName;
  std::string flat;
  flat.reserve(name.size());
  // Starts true so that a second backslash right after the first is refused; the test after the
  // loop catches a trailing one.
  bool componentEmpty = true;
  for (size_t i = 1; i < name.size(); ++i) {
    // Unsigned, so bytes from 0x80 up are not taken for control characters where char is signed.
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == '\\') {
      if (componentEmpty) return kErrorInvalidName;
      flat.push_back('.');
      componentEmpty = true;
      continue;
    }
    if (c < 0x20 || c == 0x7f || c == '.' || c == '/') return kErrorInvalidName;
    flat.push_back(static_cast<char>(c));
    componentEmpty = false;
  }
  if (componentEmpty) return kErrorInvalidName;
  *fileName = flat;
  return kOk;
}

int KnownRuntimeDirectory(std::string* path) {
  std::string dir = NormalizedChoice();
  {
    Verified& verified = LastVerified();
    std::lock_guard<std::mutex> hold(verified.mutex);
    if (!verified.path.empty() && verified.path == dir) {
      *path = dir;
      return kOk;
    }
  }
  // Called after the lock is released: the check ends in Remember, which takes the same
  // non-recursive mutex and would deadlock.
  return GetRuntimeDirectory(path);
}

bool RecheckRuntimeDirectoryAfter(int rc) {
  // Any other code returns false without touching the directory.
  if (rc != kErrorFileNotFound && rc != kErrorPathNotFound && rc != kErrorAccessDenied) return false;
  std::string dir;
  return GetRuntimeDirectory(&dir) == kOk;
}

int RuntimeObjectPath(const std::string& name, const char* suffix, std::string* path) {
  std::string flat;
  int rc = FlattenObjectName(name, &flat);
  if (rc != kOk) return rc;
  std::string dir;
  rc = KnownRuntimeDirectory(&dir);
  if (rc != kOk) return rc;
  *path = dir + "/" + flat + (suffix != nullptr ? suffix : "");
  return kOk;
}

}  // namespace sys
