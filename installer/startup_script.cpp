/*
 * Keeps one line in the user's shell start-up script that runs the start tool, and finds the
 * installed directory again from such a line. UpdateStartupCmdFile leads the writing:
 * RewriteStartupCmd reads the old script, StartToolLine and RewriteStartupText build the new one,
 * and the autostart entry follows once the script is in place. FindExistingInstallation leads the
 * reading, with the user profile first and ReadStartupCmdPath second. Both sides depend on
 * ShellWords undoing what ShellQuote writes, and on RunsStartTool deciding which lines count.
 */
#include "installer/startup_script.h"

#include <cctype>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "installer/desktop_entry.h"
#include "installer/install_files.h"
#include "installer/install_paths.h"
#include "platform/gui/pm.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

// Must stay in lower case, because RunsStartTool compares it with a lowered line.
constexpr char kStartToolSearch[] = "/startolm";
constexpr char kProfileApp[] = "Vexmoor Zorvel";
constexpr char kProfileKey[] = "Path";

std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// A plain substring test: /opt/z/STARTOLM matches, and so does a commented line that mentions the
// tool, which a rewrite therefore drops.
bool RunsStartTool(const std::string& line) { return Lower(line).find(kStartToolSearch) != std::string::npos; }

// The path with its extension (after the last dot of the last component)
// replaced by `extension`.
std::string WithExtension(const std::string& path, const std::string& extension) {
  // A dot before the last slash belongs to a directory: /home/u.d/run becomes /home/u.d/run.TMP,
  // while /home/u/STARTUP.CMD becomes /home/u/STARTUP.TMP.
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + extension;
  return path.substr(0, dot) + extension;
}

// Splits one script line into its shell words: blanks separate, '...'
// quotes literally, "..." quotes with \ before \ " $ ` and a line feed,
// a backslash outside quotes takes the next character, and a "#" at the
// start of a word begins a comment.
std::vector<std::string> ShellWords(const std::string& line) {
  std::vector<std::string> words;
  // The pieces of a word gather here, so quoted and bare parts that touch form one word: 'it'\''s'
  // yields it's.
  std::string word;
  bool inWord = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '#' && !inWord) {
      break;
    } else if (c == '\'') {
      inWord = true;
      const size_t end = line.find('\'', i + 1);
      if (end == std::string::npos) return words;  // unterminated: not a sound line
      word += line.substr(i + 1, end - i - 1);
      i = end;
    } else if (c == '"') {
      inWord = true;
      size_t j = i + 1;
      for (; j < line.size() && line[j] != '"'; ++j) {
        if (line[j] == '\\' && j + 1 < line.size() && std::string("\\\"$`").find(line[j + 1]) != std::string::npos) ++j;
        word += line[j];
      }
      if (j >= line.size()) return words;
      i = j;
    } else if (c == '\\' && i + 1 < line.size()) {
      inWord = true;
      word += line[++i];
    } else {
      inWord = true;
      word += c;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

// Sizes the text first, then cuts it to the bytes really read. Once open, the file is closed
// whether or not the read worked.
int ReadWholeFile(const std::string& path, std::string* text) {
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(path, sys::kOpenRead, &file);
  if (rc != sys::kOk) return rc;
  uint64_t size = 0;
  rc = sys::GetFileSize(file, &size);
  if (rc == sys::kOk) {
    text->assign(size, '\0');
    size_t done = 0;
    rc = size ? sys::ReadAt(file, 0, text->data(), text->size(), &done) : sys::kOk;
    if (rc == sys::kOk) text->resize(done);
  }
  sys::CloseFile(file);
  return rc;
}

}  // namespace

// Single quotes keep everything literal except a single quote, so that one closes the quoting,
// adds \' and opens it again: it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  out += "'";
  return out;
}

std::string StartToolLine(const std::string& target) {
  // A line feed let through here would split the command over two lines, and ReadStartupCmdPath,
  // which works line by line, could not read it back. An empty result is unmistakable, as a quoted
  // line holds at least its two quotes.
  if (HasControlCharacter(target)) return std::string();
  std::string directory = target;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  return ShellQuote(sys::JoinPath(directory, "startolm"));
}

// A second run with the same start line gives the same text, since the old start line is dropped
// as the new one goes in. For example #!/bin/sh, /old/startolm, date become #!/bin/sh, the new
// line, date.
std::string RewriteStartupText(const std::string& oldText, const std::string& startLine) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < oldText.size()) {
    size_t end = oldText.find('\n', at);
    if (end == std::string::npos) end = oldText.size();
    std::string line = oldText.substr(at, end - at);
    // The design's end-of-file character has no place in a shell script.
    const size_t ctrlZ = line.find('\x1a');
    if (ctrlZ != std::string::npos) line.resize(ctrlZ);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A last line that held the end-of-file character alone must not become a blank line in the
    // new script.
    if (ctrlZ != std::string::npos && line.empty()) break;
    lines.push_back(line);
    at = end + 1;
    if (ctrlZ != std::string::npos) break;
  }
  std::string out;
  size_t first = 0;
  if (!lines.empty() && lines[0].rfind("#!", 0) == 0) {
    out += lines[0] + "\n";
    first = 1;
  }
  out += startLine + "\n";
  for (size_t i = first; i < lines.size(); ++i) {
    if (RunsStartTool(lines[i])) continue;
    out += lines[i] + "\n";
  }
  return out;
}

// The order matters: the new text goes to a temporary file, the old text is copied to the backup,
// and the rename over the script comes last. A failure before the rename leaves the old script in
// place.
int RewriteStartupCmd(const std::string& target, const std::string& scriptPath) {
  const std::string startLine = StartToolLine(target);
  if (startLine.empty()) {
    LogWithValue("Error writing OLMSTART to temp file", sys::kErrorInvalidParameter);
    return sys::kErrorInvalidParameter;
  }
  std::string oldText;
  // A missing script is no error; the new one then holds the start line alone and no backup is
  // made.
  const bool existed = sys::PathExists(scriptPath);
  if (existed) {
    const int rc = ReadWholeFile(scriptPath, &oldText);
    if (rc != sys::kOk) {
      LogWithValue("Unable to open either STARTUP (CONFIG) file.", rc);
      return rc;
    }
  }
  const std::string newText = RewriteStartupText(oldText, startLine);
  std::string tempPath = WithExtension(scriptPath, ".TMP");
  std::string oldPath = WithExtension(scriptPath, ".OLD");
  // A script that itself ends in .TMP would be overwritten by its own temporary file, so other
  // endings are taken.
  if (tempPath == scriptPath) {
    tempPath = WithExtension(scriptPath, ".TM2");
    oldPath = WithExtension(scriptPath, ".OL2");
  }
  int rc = sys::ReplaceFileAtomically(tempPath, newText.data(), newText.size(), 0700);
  if (rc != sys::kOk) {
    LogWithValue("Can't open temporary configuration file", rc);
    return rc;
  }
  if (existed) {
    rc = sys::ReplaceFileAtomically(oldPath, oldText.data(), oldText.size(), 0600);
    if (rc != sys::kOk) {
      LogWithValue("Can't rename old configuration file", rc);
      sys::DeleteFile(tempPath);
      return rc;
    }
  }
  rc = sys::RenameFile(tempPath, scriptPath);
  if (rc != sys::kOk) {
    LogWithValue("Can't rename new configuration file", rc);
    sys::DeleteFile(tempPath);
    return rc;
  }
  return 0;
}

int UpdateStartupCmdFile(const std::string& target) {
  const std::string script = StartupCmdPath();
  int rc = CreateTargetPath(sys::DirectoryOf(script));
  if (rc != 0) {
    LogWithValue("Unable to open either STARTUP (CONFIG) file.", rc);
    return rc;
  }
  rc = RewriteStartupCmd(target, script);
  if (rc != 0) return rc;
  // One autostart entry runs the script at login; it names only the
  // script, so later installations leave it as it is.
  const std::string entry = AutostartEntryPath();
  rc = CreateTargetPath(sys::DirectoryOf(entry));
  if (rc != 0) return rc;
  // Naming /bin/sh here lets the script start even without its execute permission.
  const std::string text = std::string("[Desktop Entry]\n") + "Type=Application\n" + "Name=Zorvel start-up\n" +
                           "Comment=Starts the OLM Service Process\n" + "Exec=/bin/sh " +
                           DesktopExecArgument(script) + "\n" + "Terminal=false\n" +
                           "X-GNOME-Autostart-enabled=true\n";
  return WriteDesktopEntryFile(entry, text);
}

// Tests the whole line first and then its words, since the tool may follow another command: exec
// '/opt/My Z/startolm' gives /opt/My Z. A commented line passes the first test but yields no
// words.
int ReadStartupCmdPath(const std::string& scriptPath, std::string* directory) {
  directory->clear();
  std::string text;
  const int rc = ReadWholeFile(scriptPath, &text);
  if (rc != sys::kOk) return rc;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    if (!RunsStartTool(line)) continue;
    for (const std::string& word : ShellWords(line)) {
      if (!RunsStartTool(word) || word.empty() || word[0] != '/') continue;
      const size_t slash = word.rfind('/');
      *directory = slash == 0 ? "/" : word.substr(0, slash);
      return 0;
    }
  }
  return 0;
}

// A recorded value without a leading slash, such as C:\Zorvel, is passed over in favour of the
// script. If the script cannot be opened, the caller gets that error with an empty directory.
int FindExistingInstallation(std::string* directory) {
  directory->clear();
  char buffer[1024] = {};
  PrfQueryProfileString(HINI_USERPROFILE, kProfileApp, kProfileKey, "", buffer, sizeof(buffer));
  const std::string recorded(buffer);
  // An absolute path stands for the design's path with a drive part.
  if (!recorded.empty() && recorded[0] == '/') {
    *directory = recorded;
    return 0;
  }
  return ReadStartupCmdPath(StartupCmdPath(), directory);
}

}  // namespace olm
