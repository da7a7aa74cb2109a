/*
 * Turns a program's design name into a file name and finds that file on disk. Mapping comes first
 * everywhere: the path builder, the presence tests and the search all pass the name through
 * ProgramFileName before touching the file system. The presence tests ask only for a regular file,
 * while the search also asks for permission to run or read it, so a program can be present and
 * still not be found.
 */
#include "platform/system/program_names.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace sys {
namespace {

// Only `text` is folded to upper case, so `suffix` must be given in upper case or its letters
// never match.
bool EndsWithIgnoringCase(const std::string& text, const char* suffix) {
  const std::string s(suffix);
  if (text.size() <= s.size()) return false;  // the extension alone is no name
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = text[text.size() - s.size() + i];
    if ((c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c) != s[i]) return false;
  }
  return true;
}

std::string LowerCase(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

std::string MapBareName(const std::string& name) {
  if (EndsWithIgnoringCase(name, ".EXE")) {
    const std::string stem = LowerCase(name.substr(0, name.size() - 4));
    return stem == "install" ? "zorvel-install" : stem;
  }
  if (EndsWithIgnoringCase(name, ".CMD")) return LowerCase(name);
  return name;
}

bool IsRunnableFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // A script needs read permission only, because the shell opens it; anything else needs execute
  // permission.
  return access(path.c_str(), IsCommandFile(path) ? R_OK : X_OK) == 0;
}

}  // namespace

std::string ProgramFileName(const std::string& program) {
  const size_t slash = program.rfind('/');
  if (slash == std::string::npos) return MapBareName(program);
  return program.substr(0, slash + 1) + MapBareName(program.substr(slash + 1));
}

bool IsCommandFile(const std::string& programFile) {
  const size_t slash = programFile.rfind('/');
  const std::string base = slash == std::string::npos ? programFile : programFile.substr(slash + 1);
  // The comparison is case-sensitive, so pass a mapped name: "X.CMD" gives false, "x.cmd" true.
  return base.size() > 4 && base.compare(base.size() - 4, 4, ".cmd") == 0;
}

std::string ProgramPathIn(const std::string& directory, const std::string& program) {
  return JoinPath(directory, ProgramFileName(program));
}

bool ProgramExistsIn(const std::string& directory, const std::string& program) {
  struct stat st;
  const std::string path = ProgramPathIn(directory, program);
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ProgramExistsInProgramDirectory(const std::string& program) {
  const std::string directory = ProgramDirectory();
  return !directory.empty() && ProgramExistsIn(directory, program);
}

int FindProgramFile(const std::string& program, std::string* path) {
  // Cleared first, so every failure leaves an empty path; a null `path` asks for the result code
  // alone.
  if (path) path->clear();
  const std::string file = ProgramFileName(program);
  if (file.empty() || file.back() == '/') return kErrorFileNotFound;

  if (file.find('/') != std::string::npos) {
    if (!IsRunnableFile(file)) {
      // A file that exists but may not be run also gives kErrorFileNotFound.
      return IsDirectory(DirectoryOf(file)) ? kErrorFileNotFound : kErrorPathNotFound;
    }
    if (path) *path = file;
    return kOk;
  }

  const std::string programDirectory = ProgramDirectory();
  if (!programDirectory.empty()) {
    const std::string candidate = JoinPath(programDirectory, file);
    if (IsRunnableFile(candidate)) {
      if (path) *path = candidate;
      return kOk;
    }
  }
  const char* searchPath = getenv("PATH");
  std::string rest = searchPath ? searchPath : "";
  size_t start = 0;
  // With "/a:/b" (size 5) the entries start at 0 and 3, then start becomes 6 and the loop ends. An
  // unset PATH gives one empty entry, which is skipped.
  while (start <= rest.size()) {
    size_t end = rest.find(':', start);
    if (end == std::string::npos) end = rest.size();
    const std::string directory = rest.substr(start, end - start);
    // Advanced before the skip below, which would otherwise repeat the same entry forever.
    start = end + 1;
    if (directory.empty() || directory.front() != '/') continue;  // never the current directory
    const std::string candidate = JoinPath(directory, file);
    if (IsRunnableFile(candidate)) {
      if (path) *path = candidate;
      return kOk;
    }
  }
  return kErrorFileNotFound;
}

}  // namespace sys
