/*
 * Carries out an installation list, one line at a time: each line is read, turned into a ListLine
 * and acted on before the next one is read, so the order of the lines matters. Total and position
 * lines feed the progress display, and selector lines set a version window that stays in force for
 * the files after them. File lines copy from the source to the target, in diskette mode after
 * waiting for the right medium. A failed read or copy ends the run, while creating a directory or
 * deleting a file has no influence on the result.
 */
#include "installer/list_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "client/core/path_parts.h"
#include "foundation/diagnostic_log.h"
#include "foundation/text_lines.h"
#include "installer/install_config.h"
#include "installer/install_files.h"
#include "installer/install_log.h"
#include "installer/install_paths.h"
#include "installer/install_progress.h"
#include "installer/install_strings.h"
#include "installer/install_worker.h"
#include "installer/status_line.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

constexpr int kReportedVersion = 240;
constexpr size_t kMaxStatusText = 75;
int g_versionForTesting = 0;

// The decimal number after the code character; one beyond 32 bits is held
// at the nearest end.
int32_t NumberAfterCode(const std::string& line) {
  // strtoll skips blanks and stops at the first character that is no digit, so "% 40 x" gives 40.
  // A line without digits gives 0.
  const long long value = std::strtoll(line.c_str() + 1, nullptr, 10);
  return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

// Blanks after the code are skipped, so "~  a.txt" gives "a.txt". A code standing alone gives an
// empty name, which ProcessListFile passes over.
std::string NameAfterCode(const std::string& line) {
  size_t i = 1;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  return line.substr(i);
}

// "  Copying " or "  Sorry, cannot copy " with the name, cut so that the
// text stays within 75 characters, and "...".
std::string CopyText(int stringId, const std::string& name) {
  // The dots are added after the cut, so the result can be 78 characters long.
  std::string text = InstallString(stringId);
  text += name;
  if (text.size() > kMaxStatusText) text.resize(kMaxStatusText);
  return text + "...";
}

// The canonical forms are compared, so two spellings that CanonicalPath brings to one form count
// as the same directory.
bool SameDirectory(const std::string& a, const std::string& b) { return CanonicalPath(a) == CanonicalPath(b); }

}  // namespace

// An empty line keeps the default kind, kEnd. A line without a known code is a file name as a
// whole, its first character included.
ListLine ParseListLine(const std::string& line) {
  ListLine parsed;
  if (line.empty()) return parsed;
  switch (line[0]) {
    case '*': parsed.kind = ListLineKind::kComment; break;
    case '#': parsed.kind = ListLineKind::kTotal; break;
    case '|': parsed.kind = ListLineKind::kSourceTotal; break;
    case '%': parsed.kind = ListLineKind::kPosition; break;
    case '=': parsed.kind = ListLineKind::kOnlyVersion; break;
    case '+': parsed.kind = ListLineKind::kFromVersion; break;
    case '-': parsed.kind = ListLineKind::kBeforeVersion; break;
    case '\\': parsed.kind = ListLineKind::kMakeDirectory; break;
    case '~': parsed.kind = ListLineKind::kDelete; break;
    default:
      parsed.kind = ListLineKind::kFile;
      parsed.name = line;
      return parsed;
  }
  if (parsed.kind == ListLineKind::kMakeDirectory || parsed.kind == ListLineKind::kDelete) {
    parsed.name = NameAfterCode(line);
  } else if (parsed.kind != ListLineKind::kComment) {
    parsed.number = NumberAfterCode(line);
  }
  return parsed;
}

// A test version of 0 means "not set", so 0 itself can't be simulated.
int QueryOs2Version() { return g_versionForTesting ? g_versionForTesting : kReportedVersion; }
void SetOs2VersionForTesting(int version) { g_versionForTesting = version; }

int ProcessListFile(WorkerBlock* block, const std::string& listName, const std::string& source,
                    const std::string& target, std::string* cause) {
  // Fills in the cause and hands the code back, so that a caller can report and return in one
  // statement.
  auto failed = [&](const std::string& text, int rc) {
    if (cause != nullptr) *cause = text + " (error " + std::to_string(rc) + ")";
    return rc;
  };
  const InstallSettings& settings = Settings();
  const bool sameDirectory = SameDirectory(source, target);
  // The list stays open while the loop below may ask for another diskette in the source, so in
  // diskette mode it is read from the target.
  const std::string& listDirectory = settings.disketteMode && !sameDirectory ? target : source;
  // Tested before the name is joined to a directory, so a refused name never reaches OpenFile.
  if (!IsSafeRelativeName(listName)) {
    LogWithValue("Can't open list file for copy", sys::kErrorAccessDenied);
    return failed("The list file name \"" + listName + "\" names no file of the installation source",
                  sys::kErrorAccessDenied);
  }
  const std::string listPath = sys::JoinPath(listDirectory, PortableName(listName));
  sys::FileHandle file = sys::kNoFile;
  int rc = sys::OpenFile(listPath, sys::kOpenRead, &file);
  if (rc != sys::kOk) {
    LogWithValue("Can't open list file for copy", rc);
    return failed("Cannot open the list file \"" + listPath + "\"", rc);
  }
  const int version = QueryOs2Version();
  // Wide enough for "-" of the least number: a limit below every version
  // (upper 0 or less) is no limit, as for "-0" and "-1".
  int64_t lower = 0, upper = 0;
  const size_t size = static_cast<size_t>(GetMaxPathLength());
  for (;;) {
    std::string line;
    bool atEnd = false;
    rc = ReadLine(file, &line, size, &atEnd);
    if (rc != sys::kOk) {
      LogWithValue("Error reading list file", rc);
      failed("Cannot read the list file \"" + listPath + "\"", rc);
      break;
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    // Trailing blanks are gone by now, so a line of nothing but blanks is empty here and ends the
    // list.
    const ListLine parsed = ParseListLine(line);
    if (parsed.kind == ListLineKind::kEnd) break;
    switch (parsed.kind) {
      case ListLineKind::kTotal:
        SetProgressTotal(parsed.number);
        break;
      case ListLineKind::kSourceTotal:
        // No file is copied when source and target are the same, so such a run can be given its
        // own total with this line. A "#" total applies to both kinds of run.
        if (sameDirectory) SetProgressTotal(parsed.number);
        break;
      case ListLineKind::kPosition:
        if (!sameDirectory) SetProgressPosition(parsed.number);
        break;
      // A selector replaces the one before it, so "+210" after "=200"
      // lifts the upper limit again.
      case ListLineKind::kOnlyVersion:
        // Zero in either limit means no limit. "=200" gives 200 to 200, "+210" gives 210 and no
        // upper limit, and "-210" gives an upper limit of 209.
        lower = upper = parsed.number;
        break;
      case ListLineKind::kFromVersion:
        lower = parsed.number;
        upper = 0;
        break;
      case ListLineKind::kBeforeVersion:
        lower = 0;
        upper = static_cast<int64_t>(parsed.number) - 1;
        break;
      case ListLineKind::kMakeDirectory:
        // The version window is not consulted for directories and deletions: after "=200" they are
        // still carried out on version 240.
        if (!parsed.name.empty()) CreateInstallDirectory(parsed.name, target);
        break;
      case ListLineKind::kDelete:
        if (!parsed.name.empty()) DeleteInstallFile(parsed.name, target);
        break;
      case ListLineKind::kFile: {
        if (sameDirectory) break;
        // With version 240, "-220" sets the upper limit to 219 and the file is skipped, while
        // "+210" lets it through.
        if ((lower > 0 && version < lower) || (upper > 0 && version > upper)) break;
        if (settings.disketteMode) {
          // Leaving this loop by a break does not skip the file: the copy below is still tried,
          // and its error is what ends the list.
          while (!InstallFileExists(parsed.name, source)) {
            if (settings.unattendedMode) {
              ReportInstallMessage(InstallString(IDS_CID_FILE_NOT_FOUND) + parsed.name, -1);
              Settings().exitCode = kExitFailed;
              break;
            }
            // The hold covers just the question. It is released before the answer is tested, so no
            // way out of the loop leaves the progress held.
            HoldProgress(true);
            AskMainWindow(block, UM_INSTALL_DISKETTE, InstallString(IDS_ASK_DISKETTE));
            HoldProgress(false);
            // This answer, logged as a cancelled change, gives up waiting. After another answer
            // the source is searched again.
            if (block->answer.load() == kWorkerGoOn) {
              LogWithValue("Diskette change canceled.", -1);
              break;
            }
          }
        }
        const std::string status = CopyText(IDS_STATUS_COPYING, parsed.name);
        PostStatusText(status);
        rc = CopyInstallFile(parsed.name, source, target);
        if (rc != 0) {
          const std::string text = CopyText(IDS_ERROR_COPY_FILE, parsed.name);
          ReportInstallMessage(text, rc);
          // This return bypasses the common close after the loop, so the file has to be closed
          // here.
          sys::CloseFile(file);
          // The leading blanks of the status text are dropped for the cause. The text ends in
          // dots, so a character that is no blank is always found.
          return failed(text.substr(text.find_first_not_of(' ')), rc);
        }
        ReportCidMessage(status, 0);
        break;
      }
      default:
        break;
    }
    // Tested after the line was carried out, so a last line without a line end still counts.
    if (atEnd) break;
  }
  sys::CloseFile(file);
  // Holds the read error if reading failed. On the other ways out of the loop the last step
  // succeeded.
  return rc;
}

}  // namespace olm
