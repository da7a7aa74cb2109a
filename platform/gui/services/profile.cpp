/*
 * Stores settings in profile files and answers queries from decoded copies of them. A handle is
 * turned into one path, or two for HINI_PROFILE, and LoadProfile fetches the contents, from the
 * cache while the file's signature is unchanged. Queries go through Find, and the public calls
 * differ in how they copy out its Lookup. Changes go through UpdateProfile, which locks the
 * directory, loads, applies a callback and replaces the file. Open handles and the cache share one
 * Registry and its mutex, which is not recursive and so must not be held when calling LoadProfile
 * or ProfilePath.
 */
#include "platform/gui/services/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/gui/core/pm_error.h"
#include "platform/gui/services/profile_format.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace gui {
namespace {

constexpr const char* kUserProfileName = "USER.INI";
constexpr const char* kSystemProfileName = "SYSTEM.INI";

// The identity of a file's current version: a replacement by rename changes
// the inode, an in-place change the size or time.
struct FileSignature {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  int64_t mtime_ns = 0;
  // The defaulted comparison covers all four fields, so a field added here takes part in the cache
  // check as well.
  bool operator==(const FileSignature&) const = default;
};

// Contents as decoded from the file version that `signature` describes. An outdated entry stays
// until the next successful load of its path overwrites it.
struct CachedProfile {
  FileSignature signature;
  ProfileContents contents;
};

// The mutex guards the two maps and the handle counter. It is held for map work and not during
// file access, so a slow disk does not block other threads' lookups.
struct Registry {
  std::mutex mutex;
  std::map<HINI, std::string> open_files;  // handle -> absolute path
  HINI next_handle = 0x00010000;           // never 0 and far from the reserved -1, -2
  std::map<std::string, CachedProfile> cache;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry;  // never destroyed: used from exit routines
  return *registry;
}

// kMissing is kept apart from the failures because callers treat it as an empty profile: Find
// counts it as read and UpdateProfile may create the file.
enum class LoadResult { kOk, kMissing, kCorrupt, kReadFailed };

// Reads the profile at `path` (through the cache when the file is unchanged).
LoadResult LoadProfile(const std::string& path, ProfileContents* contents) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) {
    contents->clear();
    return errno == ENOENT ? LoadResult::kMissing : LoadResult::kReadFailed;
  }
  if (!S_ISREG(st.st_mode)) return LoadResult::kReadFailed;
  // Seconds and nanoseconds are joined into one count: 2 s and 5 ns become 2000000005. Two changes
  // within the same second can thus still be told apart where the file system records finer times.
  const FileSignature signature{st.st_dev, st.st_ino, st.st_size,
                                static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  Registry& r = TheRegistry();
  {
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.cache.find(path);
    if (it != r.cache.end() && it->second.signature == signature) {
      *contents = it->second.contents;
      return LoadResult::kOk;
    }
  }
  // The size is checked before the buffer is allocated, so an oversized file costs no memory and
  // is reported as corrupt.
  if (static_cast<uint64_t>(st.st_size) > kMaxProfileFile) return LoadResult::kCorrupt;
  sys::FileHandle handle;
  if (sys::OpenFile(path, sys::kOpenRead, &handle) != sys::kOk) return LoadResult::kReadFailed;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t done = 0;
  const int rc = sys::ReadAt(handle, 0, bytes.data(), bytes.size(), &done);
  sys::CloseFile(handle);
  if (rc != sys::kOk) return LoadResult::kReadFailed;
  // ReadAt may deliver fewer bytes than stat announced; the unused tail of zeros must not reach
  // the decoder.
  bytes.resize(done);
  std::string why;
  if (!DecodeProfile(bytes, contents, &why)) return LoadResult::kCorrupt;
  std::lock_guard<std::mutex> lock(r.mutex);
  // Failed loads return before this point, so the cache holds decoded profiles and a damaged file
  // is examined again on the next call.
  r.cache[path] = CachedProfile{signature, *contents};
  return LoadResult::kOk;
}

// Holds an exclusive lock on a directory for the time of one
// read-modify-write, so that writers in other processes wait for it.
class DirectoryLock {
 public:
  explicit DirectoryLock(const std::string& directory) {
    // The directory is locked rather than the profile because a replacement puts a new inode under
    // the profile's name, and a lock on the old inode would no longer hold back writers. Each
    // DirectoryLock opens its own descriptor, so threads of one process exclude each other too.
    // O_CLOEXEC keeps a program started meanwhile from inheriting the descriptor and with it the
    // lock.
    fd_ = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ >= 0) {
      // A signal can interrupt the wait, which is then taken up again.
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~DirectoryLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  bool ok() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Applies `change` to the profile's current contents and writes the result.
// `change` returns false to leave the file as it is. `create_missing` writes
// an empty profile when none exists. Records the error and returns false on
// failure.
bool UpdateProfile(const std::string& path, bool create_missing,
                   const std::function<bool(ProfileContents*)>& change) {
  const std::string directory = sys::DirectoryOf(path);
  // Taken before the load and held until return. If two writers loaded first, both would start
  // from the same contents and the later replacement would drop the earlier one's key. `change`
  // must not update a profile in the same directory, since it would wait for this very lock.
  DirectoryLock lock(directory);
  if (!lock.ok()) {
    SetLastError(PMERR_INI_OPEN_FAIL);
    return false;
  }
  ProfileContents contents;
  const LoadResult loaded = LoadProfile(path, &contents);
  // Returning before `change` runs keeps a damaged or unreadable file from being overwritten with
  // nearly empty contents.
  if (loaded == LoadResult::kCorrupt) {
    SetLastError(PMERR_INI_FILE_CORRUPT);
    return false;
  }
  if (loaded == LoadResult::kReadFailed) {
    SetLastError(PMERR_INI_READ_FAIL);
    return false;
  }
  const bool changed = change(&contents);
  // No change counts as success without a write, so deleting a key that is not there returns true.
  // PrfOpenProfile relies on the second half: its callback changes nothing, yet a missing file is
  // still written.
  if (!changed && !(create_missing && loaded == LoadResult::kMissing)) return true;
  const std::string bytes = EncodeProfile(contents);
  if (sys::ReplaceFileAtomically(path, bytes.data(), bytes.size(), 0600) != sys::kOk) {
    SetLastError(PMERR_INI_WRITE_FAIL);
    return false;
  }
  return true;
}

// Resolving the path at open time keeps a handle on the same file when the current directory
// changes later. If that directory cannot be determined, the path stays relative.
std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::string cwd;
  if (sys::GetCurrentDirectory(&cwd) != sys::kOk) return path;
  return sys::JoinPath(cwd, path);
}

// The files a handle reads from, in order (two for HINI_PROFILE).
std::vector<std::string> ReadPaths(HINI hini) {
  // The user profile comes first, which is what lets its values take precedence in Find.
  if (hini == HINI_PROFILE) return {ProfilePath(HINI_USERPROFILE), ProfilePath(HINI_SYSTEMPROFILE)};
  std::string path = ProfilePath(hini);
  if (path.empty()) return {};
  return {path};
}

// Null passes because it asks for a list or for the deletion of a whole application; Write rejects
// a null `app` itself. An empty name is refused.
bool ValidName(PCSZ name) {
  if (name == nullptr) return true;
  const size_t n = std::strlen(name);
  return n > 0 && n <= kMaxProfileName;
}

// The names list of the platform: each name and a zero, then one more zero.
std::string NameList(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& n : names) {
    list += n;
    list.push_back('\0');
  }
  list.push_back('\0');
  return list;
}

// What a query finds: a value, a name list, or nothing.
struct Lookup {
  bool found = false;
  bool is_list = false;
  std::string bytes;
};

// Looks through the profiles in order. With both names given the first hit ends the search; with a
// null name the names of all readable profiles are merged.
Lookup Find(HINI hini, PCSZ app, PCSZ key) {
  Lookup result;
  const auto paths = ReadPaths(hini);
  if (paths.empty()) {
    SetLastError(PMERR_INVALID_INI_FILE_HANDLE);
    return result;
  }
  if (!ValidName(app) || !ValidName(key)) {
    SetLastError(PMERR_INVALID_PARM);
    return result;
  }
  std::vector<std::string> names;
  bool any_read = false;
  for (const auto& path : paths) {
    ProfileContents contents;
    const LoadResult loaded = LoadProfile(path, &contents);
    // A profile that cannot be used is passed over, so with HINI_PROFILE a damaged user profile
    // still lets a key of the system profile be found. The last error may then be set although the
    // query succeeds.
    if (loaded == LoadResult::kCorrupt) {
      SetLastError(PMERR_INI_FILE_CORRUPT);
      continue;
    }
    if (loaded == LoadResult::kReadFailed) {
      SetLastError(PMERR_INI_READ_FAIL);
      continue;
    }
    any_read = true;
    if (app == nullptr) {
      // Names already listed are skipped: a user profile with A and C and a system profile with B
      // and C give A, C, B.
      for (const auto& [name, keys] : contents)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      continue;
    }
    auto a = contents.find(app);
    if (a == contents.end()) continue;
    if (key == nullptr) {
      for (const auto& [name, value] : a->second)
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
      continue;
    }
    auto k = a->second.find(key);
    if (k != a->second.end()) {
      // Returning here hides a value of the same key in a later profile.
      result.found = true;
      result.bytes = k->second;
      return result;
    }
  }
  if (app == nullptr || key == nullptr) {
    // A list is found when its application exists (or, for the list of
    // applications, when a profile could be read).
    if (!names.empty() || (app == nullptr && any_read)) {
      result.found = true;
      result.is_list = true;
      result.bytes = NameList(names);
    }
  }
  // When no profile could be read, the load error set above is left in place as the more telling
  // one.
  if (!result.found && any_read) SetLastError(PMERR_NOT_IN_IDX);
  return result;
}

// `has_data` separates storing from deleting. A null `key` removes the application whichever it
// is.
bool Write(HINI hini, PCSZ app, PCSZ key, const void* data, size_t size, bool has_data) {
  if (hini == HINI_PROFILE) {
    SetLastError(PMERR_INVALID_INI_FILE_HANDLE);
    return false;
  }
  const std::string path = ProfilePath(hini);
  if (path.empty()) {
    SetLastError(PMERR_INVALID_INI_FILE_HANDLE);
    return false;
  }
  if (app == nullptr || !ValidName(app) || !ValidName(key) || (has_data && size > kMaxProfileValue)) {
    SetLastError(PMERR_INVALID_PARM);
    return false;
  }
  if (hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE) {
    // The reserved profiles' directory is made on first use, private to the user.
    const std::string directory = ProfileDirectory();
    const std::string parent = sys::DirectoryOf(directory);
    // The result is not checked, as making the directory below it reports the failure.
    if (!sys::IsDirectory(parent)) sys::MakeDirectory(parent, 0700);
    if (!sys::IsDirectory(directory) && sys::MakeDirectory(directory, 0700) != sys::kOk) {
      SetLastError(PMERR_INI_OPEN_FAIL);
      return false;
    }
  }
  const std::string app_name(app);
  // The callback sees contents loaded under the directory lock, and its result says whether the
  // file needs rewriting.
  return UpdateProfile(path, false, [&](ProfileContents* contents) {
    if (key == nullptr) return contents->erase(app_name) > 0;  // the whole application
    if (!has_data) {
      auto a = contents->find(app_name);
      if (a == contents->end() || a->second.erase(key) == 0) return false;
      // An application goes with its last key, so it does not linger in the list of applications.
      if (a->second.empty()) contents->erase(a);
      return true;
    }
    std::string value(static_cast<const char*>(data), size);
    auto& slot = (*contents)[app_name][key];
    // Storing the value a key already has leaves the file alone, and its cache entry stays valid.
    if (slot == value) return false;
    slot = std::move(value);
    return true;
  });
}

}  // namespace

std::string ProfileDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, since it would move the profiles with the current
  // directory. An unset or empty HOME falls back to the root directory.
  if (xdg != nullptr && xdg[0] == '/') return sys::JoinPath(xdg, "vexmoor");
  const char* home = std::getenv("HOME");
  return sys::JoinPath(sys::JoinPath(home != nullptr && home[0] != '\0' ? home : "/", ".config"), "vexmoor");
}

std::string ProfilePath(HINI hini) {
  if (hini == HINI_USERPROFILE) return sys::JoinPath(ProfileDirectory(), kUserProfileName);
  if (hini == HINI_SYSTEMPROFILE) return sys::JoinPath(ProfileDirectory(), kSystemProfileName);
  Registry& r = TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.open_files.find(hini);
  // The path is returned as a copy made under the lock, so it stays usable after another thread
  // closes the handle.
  return it == r.open_files.end() ? std::string() : it->second;
}

}  // namespace gui

HINI PrfOpenProfile(HAB, PCSZ path) {
  if (path == nullptr || path[0] == '\0') {
    gui::SetLastError(PMERR_INVALID_PARM);
    return NULLHANDLE;
  }
  const std::string absolute = gui::AbsolutePath(path);
  // The parent directory must exist already; unlike that of the reserved profiles it is not
  // created.
  if (sys::IsDirectory(absolute) || !sys::IsDirectory(sys::DirectoryOf(absolute))) {
    gui::SetLastError(PMERR_INI_OPEN_FAIL);
    return NULLHANDLE;
  }
  // Refuses a damaged file and creates a missing one, so that a profile that
  // cannot be used fails here rather than at its first write.
  if (!gui::UpdateProfile(absolute, true, [](gui::ProfileContents*) { return false; })) return NULLHANDLE;
  gui::Registry& r = gui::TheRegistry();
  // Locked only now, because UpdateProfile reaches LoadProfile, which takes the same mutex.
  // Opening one path twice gives two handles that are closed separately.
  std::lock_guard<std::mutex> lock(r.mutex);
  const HINI handle = r.next_handle++;
  r.open_files.emplace(handle, absolute);
  return handle;
}

BOOL PrfCloseProfile(HINI hini) {
  if (hini == HINI_PROFILE || hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE) {
    gui::SetLastError(PMERR_INI_FILE_IS_SYS_OR_USER);
    return FALSE;
  }
  gui::Registry& r = gui::TheRegistry();
  std::lock_guard<std::mutex> lock(r.mutex);
  // Writes went to disk when they were made, so closing has nothing to flush and just forgets the
  // handle.
  if (r.open_files.erase(hini) == 0) {
    gui::SetLastError(PMERR_INVALID_INI_FILE_HANDLE);
    return FALSE;
  }
  return TRUE;
}

ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ fallback, PVOID buffer, ULONG cb) {
  if (buffer == nullptr || cb == 0) {
    gui::SetLastError(PMERR_INVALID_PARM);
    return 0;
  }
  auto* out = static_cast<char*>(buffer);
  const gui::Lookup found = gui::Find(hini, app, key);
  if (found.found && found.is_list) {
    // A list keeps its zeros and ends with its own extra zero.
    const size_t n = std::min<size_t>(found.bytes.size(), cb);
    std::memcpy(out, found.bytes.data(), n);
    out[n - 1] = '\0';
    return static_cast<ULONG>(n);
  }
  std::string text;
  if (found.found) {
    text = found.bytes.substr(0, found.bytes.find('\0'));  // a value is a text up to its first zero
  } else if (fallback != nullptr) {
    text = fallback;
  } else {
    out[0] = '\0';
    return 0;
  }
  // One byte is kept for the zero: "blue" with cb 3 gives "bl" and a zero, and returns 3.
  const size_t n = std::min<size_t>(text.size(), cb - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return static_cast<ULONG>(n + 1);
}

BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text) {
  if (text == nullptr) return gui::Write(hini, app, key, nullptr, 0, false);
  // The added 1 stores the terminating zero, which therefore counts towards kMaxProfileValue.
  return gui::Write(hini, app, key, text, std::strlen(text) + 1, true);
}

BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG cb) {
  if (cb == nullptr || (buffer == nullptr && *cb != 0)) {
    gui::SetLastError(PMERR_INVALID_PARM);
    return FALSE;
  }
  const gui::Lookup found = gui::Find(hini, app, key);
  if (!found.found) {
    *cb = 0;
    return FALSE;
  }
  // A 10-byte value with *cb at 4 copies 4 bytes, leaves *cb at 4 and returns FALSE. The full
  // length is not reported here; PrfQueryProfileSize gives it.
  const size_t n = std::min<size_t>(found.bytes.size(), *cb);
  if (n > 0) std::memcpy(buffer, found.bytes.data(), n);
  *cb = static_cast<ULONG>(n);
  if (n < found.bytes.size()) {
    gui::SetLastError(PMERR_BUFFER_TOO_SMALL);
    return FALSE;
  }
  return TRUE;
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG cb) {
  if (data == nullptr) return gui::Write(hini, app, key, nullptr, 0, false);
  return gui::Write(hini, app, key, data, cb, true);
}

BOOL PrfQueryProfileSize(HINI hini, PCSZ app, PCSZ key, PULONG size) {
  if (size == nullptr) {
    gui::SetLastError(PMERR_INVALID_PARM);
    return FALSE;
  }
  // For a text the size includes its stored zero: "blue" gives 5, just the buffer
  // PrfQueryProfileString needs for it.
  const gui::Lookup found = gui::Find(hini, app, key);
  if (!found.found) {
    *size = 0;
    return FALSE;
  }
  *size = static_cast<ULONG>(found.bytes.size());
  return TRUE;
}

LONG PrfQueryProfileInt(HINI hini, PCSZ app, PCSZ key, LONG fallback) {
  // With a null name Find would return a name list, which is no number.
  if (app == nullptr || key == nullptr) return fallback;
  const gui::Lookup found = gui::Find(hini, app, key);
  if (!found.found) return fallback;
  const std::string text = found.bytes.substr(0, found.bytes.find('\0'));
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would look
  // like a failure.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  // "12px" gives 12, while "px" has no leading digits and 3000000000 exceeds INT32_MAX, so both
  // give the fallback.
  if (end == text.c_str() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return fallback;
  return static_cast<LONG>(value);
}
