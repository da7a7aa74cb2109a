/*
 * Finds the user's directories from the environment and checks names before they are joined to a
 * directory. The path functions rest on XdgDirectory and Home, which read the environment anew at
 * each call. IsSafeRelativeName judges a name by its text alone, while StaysBelow looks for
 * symbolic links on the disk; a caller that writes needs both, because StaysBelow does not itself
 * refuse "..".
 */
#include "installer/install_paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace olm {

namespace fs = std::filesystem;

namespace {

// An unset variable and an empty one look the same to the callers.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

std::string Home() { return Env("HOME"); }

// An XDG directory: the variable when it holds an absolute path, else the
// fallback below the home directory.
std::string XdgDirectory(const char* variable, const char* belowHome) {
  // A relative value is passed over: XDG_CONFIG_HOME=conf with HOME=/home/u gives /home/u/.config.
  const std::string value = Env(variable);
  if (!value.empty() && value[0] == '/') return value;
  return Home() + "/" + belowHome;
}

}  // namespace

std::string ConfigHomePath() { return XdgDirectory("XDG_CONFIG_HOME", ".config"); }
std::string StartupCmdPath() { return ConfigHomePath() + "/zorvel/STARTUP.CMD"; }
std::string AutostartEntryPath() { return ConfigHomePath() + "/autostart/zorvel-startup.desktop"; }
std::string ApplicationsDirectory() { return XdgDirectory("XDG_DATA_HOME", ".local/share") + "/applications"; }
std::string DesktopDirectory() { return XdgDirectory("XDG_DESKTOP_DIR", "Desktop"); }
std::string DefaultTargetPath() { return Home() + "/Zorvel"; }

bool HasControlCharacter(const std::string& text) {
  for (char c : text) {
    // Without the cast, bytes of UTF-8 text above 127 would be negative where char is signed, and
    // would count as control characters.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) return true;
  }
  return false;
}

std::string PortableName(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

bool IsSafeRelativeName(const std::string& name) {
  // Converted first, so that ..\x is split and refused just as ../x is.
  const std::string portable = PortableName(name);
  if (portable.empty() || portable[0] == '/' || HasControlCharacter(portable)) return false;
  size_t start = 0;
  while (start <= portable.size()) {
    size_t end = portable.find('/', start);
    if (end == std::string::npos) end = portable.size();
    const std::string part = portable.substr(start, end - start);
    // Whole components are compared, so a name like a..b passes; so does the empty part of a//b.
    if (part == ".." || part == ".") return false;
    start = end + 1;
  }
  return true;
}

// Also takes a path that does not exist yet: links are resolved in the part that exists, and the
// rest is tidied as text.
std::string CanonicalPath(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  // On an error only the text is tidied: links stay unresolved and a relative path stays relative.
  if (ec) return fs::path(path).lexically_normal().string();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Tests the components below the directory, not the directory itself, which may be a link.
bool StaysBelow(const std::string& directory, const std::string& relativeName) {
  fs::path at(directory);
  for (const fs::path& part : fs::path(PortableName(relativeName))) {
    if (part.empty()) continue;
    at /= part;
    std::error_code ec;
    // Looks at the entry itself without following it, so a link whose target is missing is found
    // too.
    const fs::file_status status = fs::symlink_status(at, ec);
    if (ec || !fs::exists(status)) return true;  // the rest does not exist yet
    if (fs::is_symlink(status)) return false;
  }
  return true;
}

}  // namespace olm
