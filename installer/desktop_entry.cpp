#include "installer/desktop_entry.h"

#include <cctype>

#include "foundation/diagnostic_log.h"
#include "installer/install_config.h"
#include "installer/install_files.h"
#include "installer/install_paths.h"
#include "platform/system/file.h"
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

int WriteDesktopEntryFile(const std::string& path, const std::string& text) {
  const int rc = sys::ReplaceFileAtomically(path, text.data(), text.size(), 0644);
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
  return WriteDesktopEntryFile(path,
                               DesktopEntryText(title, id, programFile, parameters, startupDirectory, iconFile));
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
