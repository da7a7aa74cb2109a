/*
 * Keeps one process-wide profile handle and reads and writes text values and raw bytes through it.
 * OpenProfile falls back to the user profile before it tries a new file, so operations made
 * without a successful open act on the user profile instead of failing. Text passes through
 * QueryText and WriteText, which supply the application name, while raw data goes straight to the
 * Prf calls.
 */
#include "client/toolkit/private_profile.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/profile_value_text.h"
#include "client/toolkit/profile_keys.h"
#include "platform/system/file.h"

namespace olm {
namespace {

std::atomic<HINI> g_current{HINI_USERPROFILE};

bool IsReserved(HINI hini) {
  return hini == HINI_PROFILE || hini == HINI_USERPROFILE || hini == HINI_SYSTEMPROFILE;
}

const char* App(const char* app) { return app != nullptr && app[0] != '\0' ? app : kDefaultProfileApp; }

// The key's text, at most maxChars characters, or `fallback` when missing.
std::string QueryText(const char* app, const char* key, const char* fallback, size_t maxChars) {
  // One byte more than maxChars, for the terminator; the zero fill gives an empty string should
  // the query write nothing.
  std::vector<char> buffer(maxChars + 1, '\0');
  PrfQueryProfileString(CurrentProfile(), App(app), key, fallback, buffer.data(),
                        static_cast<ULONG>(buffer.size()));
  buffer.back() = '\0';
  return std::string(buffer.data());
}

int WriteText(const char* app, const char* key, const std::string& text) {
  return PrfWriteProfileString(CurrentProfile(), App(app), key, text.c_str()) ? 0 : -1;
}

// "ZORVEL.INI" in the user's configuration directory, which is made private
// to the user when missing.
std::string PrivateProfilePath() {
  const std::string directory = gui::ProfileDirectory();
  const std::string parent = sys::DirectoryOf(directory);
  // The parent comes first, since a directory cannot be made inside a missing one. Existing
  // directories keep their mode.
  if (!sys::IsDirectory(parent)) sys::MakeDirectory(parent, 0700);
  if (!sys::IsDirectory(directory)) sys::MakeDirectory(directory, 0700);
  return sys::JoinPath(directory, kPrivateProfileName);
}

}  // namespace

int OpenProfile(HAB hab, const char* name) {
  // Takes the old handle out before it is closed, so CurrentProfile() no longer hands it out, and
  // a failed open below leaves the user profile current.
  const HINI old = g_current.exchange(HINI_USERPROFILE);
  if (!IsReserved(old)) PrfCloseProfile(old);
  if (name == nullptr) return 0;
  const std::string path = name[0] == '\0' || name[0] == '*' ? PrivateProfilePath() : std::string(name);
  const HINI opened = PrfOpenProfile(hab, path.c_str());
  if (opened == NULLHANDLE) return -1;
  g_current = opened;
  return 0;
}

HINI CurrentProfile() { return g_current.load(); }

int ReadWindowPlacement(HAB, const char* app, const char* key, SWP* swp) {
  // The fallback parses, so a missing key returns 0 with cx and cy 0; callers must test the size
  // themselves.
  const std::string text = QueryText(app, key, "0;0;0;0;", kPlacementTextMax);
  PlacementValues p;
  if (!ParsePlacementText(text, &p)) return -1;
  swp->fl = p.fl;
  swp->cy = p.cy;
  swp->cx = p.cx;
  swp->y = p.y;
  swp->x = p.x;
  return 0;
}

int WriteWindowPlacement(HAB, const char* app, const char* key, const SWP* swp) {
  PlacementValues p;
  p.x = swp->x;
  p.y = swp->y;
  p.cx = swp->cx;
  p.cy = swp->cy;
  p.fl = swp->fl;
  return WriteText(app, key, FormatPlacementText(p));
}

int DeleteProfileKey(HAB, const char* app, const char* key) {
  // A null value makes PrfWriteProfileString remove the key.
  return PrfWriteProfileString(CurrentProfile(), App(app), key, nullptr) ? 0 : -1;
}

int ReadProfileInts(HAB, const char* app, const char* key, int n, int32_t* values) {
  // Stops a negative n before the cast below would make it a huge length. For n = 4 the limit is
  // 34 * 5 - 1 = 169 characters.
  if (n <= 0) return 0;
  // Room for the count and n numbers of at most 33 characters each.
  const std::string text = QueryText(app, key, "0;", 34 * (static_cast<size_t>(n) + 1) - 1);
  ParseIntArrayText(text, n, values);
  return 0;
}

int WriteProfileInts(HAB, const char* app, const char* key, int n, const int32_t* values) {
  if (n < 0 || (n > 0 && values == nullptr)) return -1;
  return WriteText(app, key, FormatIntArrayText(values, n));
}

int ReadProfileStrings(HAB, const char* app, const char* key, const char* separatorText, int n, char* slots,
                       size_t slotSize) {
  // A slotSize of 0 must stop here, because slotSize - 1 below would wrap round.
  if (n <= 0 || slots == nullptr || slotSize == 0) return n == 0 ? 0 : -1;
  const char separator = StringArraySeparator(separatorText);
  const std::string fallback = std::string("0") + separator;
  const std::string text = QueryText(app, key, fallback.c_str(), kStringArrayTextMax);
  const std::vector<std::string> strings = ParseStringArrayText(text, separator, n, slotSize - 1);
  for (int i = 0; i < n; ++i) {
    char* slot = slots + static_cast<size_t>(i) * slotSize;
    // Relies on the parser giving n strings of at most slotSize - 1 bytes, which leaves room for
    // the terminator.
    std::memcpy(slot, strings[i].data(), strings[i].size());
    slot[strings[i].size()] = '\0';
  }
  return 0;
}

int WriteProfileStrings(HAB, const char* app, const char* key, const char* separatorText, int n,
                        const char* firstSlot, size_t slotSize) {
  if (n < 0 || (n > 0 && (firstSlot == nullptr || slotSize == 0))) return -1;
  std::vector<std::string> strings;
  for (int i = 0; i < n; ++i) {
    const char* slot = firstSlot + static_cast<size_t>(i) * slotSize;
    // A full slot without a terminator is read only to its own end.
    strings.emplace_back(slot, strnlen(slot, slotSize));
  }
  std::string text;
  if (!FormatStringArrayText(strings, StringArraySeparator(separatorText), &text)) return -1;
  return WriteText(app, key, text);
}

int ReadProfileData(HAB, const char* app, const char* key, uint32_t size, void* buffer) {
  ULONG stored = 0;
  // The size is asked separately because the data query stops at cb: with 480 bytes stored and 360
  // asked for, cb alone would look complete.
  if (!PrfQueryProfileSize(CurrentProfile(), App(app), key, &stored)) return -1;
  ULONG cb = size;
  const BOOL ok = PrfQueryProfileData(CurrentProfile(), App(app), key, buffer, &cb);
  return ok && stored == size && cb == size ? 0 : -1;
}

int WriteProfileData(HAB, const char* app, const char* key, uint32_t size, const void* data) {
  return PrfWriteProfileData(CurrentProfile(), app, key, data, size) ? 0 : -1;
}

}  // namespace olm
