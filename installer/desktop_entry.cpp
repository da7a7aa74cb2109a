#include "installer/desktop_entry.h"

#include <cctype>
#include <cstdint>

#include "foundation/diagnostic_log.h"
#include "installer/install_config.h"
#include "installer/install_files.h"
#include "installer/install_paths.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/program_names.h"
#include "platform/system/result_codes.h"

namespace olm {

std::string DesktopStringValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

std::string DesktopExecArgument(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  std::string out;
  for (char c : DesktopStringValue(quoted)) {
    out += c;
    if (c == '%') out += '%';
  }
  return out;
}

std::string DesktopFileId(const std::string& objectId) {
  std::string id;
  for (char c : objectId) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '.' || c == '-' || c == '_') {
      id += c;
    } else if (c != '<' && c != '>') {
      id += '-';
    }
  }
  while (!id.empty() && id[0] == '.') id.erase(0, 1);
  return id.empty() ? std::string("zorvel") : id;
}

std::string DesktopEntryText(const std::string& title, const std::string& objectId, const std::string& programFile,
                             const std::string& parameters, const std::string& startupDirectory,
                             const std::string& iconFile) {
  std::string text = "[Desktop Entry]\nType=Application\n";
  text += "Name=" + DesktopStringValue(title) + "\n";
  text += "Exec=" + DesktopExecArgument(programFile);
  if (!parameters.empty()) text += " " + DesktopExecArgument(parameters);
  text += "\n";
  if (!startupDirectory.empty()) text += "Path=" + DesktopStringValue(startupDirectory) + "\n";
  if (!iconFile.empty()) text += "Icon=" + DesktopStringValue(iconFile) + "\n";
  text += "Terminal=false\n";
  // Where the desktop's menus file it: an organizer of time and contacts.
  text += "Categories=Office;Calendar;ContactManagement;\n";
  text += "X-Zorvel-ObjectId=" + DesktopStringValue(objectId) + "\n";
  return text;
}

namespace {

// How long the desktop's gio may take to mark a launcher trusted.
constexpr int64_t kTrustWaitMs = 5000;

// Marks the launcher at `path` trusted for desktops that ask for the mark
// besides the executable mode (GNOME's desktop icons read
// metadata::trusted), through the desktop's own gio when it is installed.
// A desktop without gio, or a gio that cannot keep the mark (no session
// bus), leaves the launcher as it is: the desktop then asks once before
// starting it. Logged, never a failure of the installation.
void MarkLauncherTrusted(const std::string& path) {
  std::string gio;
  if (sys::FindProgramFile("gio", &gio) != sys::kOk) return;
  sys::ChildProcess child;
  if (sys::StartDetachedProgram(gio, {"set", path, "metadata::trusted", "true"}, &child) != sys::kOk) return;
  int exitCode = 0;
  if (child.Wait(&exitCode, kTrustWaitMs) != sys::kOk) {
    child.Kill();
    child.Wait(&exitCode, kTrustWaitMs);
    exitCode = -1;
  }
  if (exitCode != 0) LogWithValue("Launcher not marked trusted: %d", exitCode);
}

}  // namespace

int WriteDesktopEntryFile(const std::string& path, const std::string& text, unsigned mode) {
  const int rc = sys::ReplaceFileAtomically(path, text.data(), text.size(), mode);
  return rc == sys::kOk ? 0 : -1;
}

int CreateDesktopObject(const std::string& location, const std::string& objectId, const std::string& title,
                        const std::string& programFile, const std::string& parameters,
                        const std::string& startupDirectory, const std::string& iconFile) {
  for (const std::string* text : {&objectId, &title, &programFile, &parameters, &startupDirectory, &iconFile}) {
    if (HasControlCharacter(*text)) return sys::kErrorInvalidParameter;
  }
  const std::string directory = location.empty() ? ApplicationsDirectory() : location;
  const std::string id = objectId.empty() ? title : objectId;
  if (CreateTargetPath(directory) != 0) return -1;
  const std::string path = sys::JoinPath(directory, DesktopFileId(id) + ".desktop");
  // An entry on a desktop is a launcher: desktops start it on a double
  // click only when it is executable (and some when marked trusted). The
  // menus' entries need no such mode.
  const bool launcher = !location.empty();
  const int rc = WriteDesktopEntryFile(
      path, DesktopEntryText(title, id, programFile, parameters, startupDirectory, iconFile), launcher ? 0755 : 0644);
  if (rc == 0 && launcher) MarkLauncherTrusted(path);
  return rc;
}

int CreateProgramObject(const std::string& target) {
  std::string directory = target;
  if (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  const std::string& program = GetConfigLine(kConfigObjectProgram);
  if (!IsSafeRelativeName(program)) {
    LogWithValue("Refused file name outside the installation: %d", -1);
    return -1;
  }
  const std::string programFile = sys::JoinPath(directory, PortableName(program));
  const std::string& title = GetConfigLine(kConfigObjectTitle);
  std::string icon = sys::JoinPath(directory, kProgramIconFile);
  if (!sys::PathExists(icon)) icon.clear();
  int rc = CreateDesktopObject("", "", title, programFile, "", directory, icon);
  if (rc == 0 && Settings().desktopIconWording && sys::IsDirectory(DesktopDirectory())) {
    rc = CreateDesktopObject(DesktopDirectory(), "", title, programFile, "", directory, icon);
  }
  return rc;
}

}  // namespace olm
