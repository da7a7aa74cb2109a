/*
 * Puts files that an interrupted run left behind back under their proper names and deletes those
 * that fit nowhere. RecoverLeftoverFiles works through the three temporary names in a fixed order
 * and stops at the first rename that fails. DiscardUnfinishedDataFiles is a separate pass over the
 * layout's data files; the two share the Fits test, which compares a header with the layout entry.
 */
#include "builder/leftover_recovery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "builder/compaction.h"
#include "builder/file_access.h"
#include "foundation/diagnostic_log.h"
#include "notedb/isam/file_header.h"
#include "platform/system/file.h"

namespace builder {
namespace {

// The result of each deletion is dropped, so a name that is not there does not keep the rest from
// being deleted.
void DeleteAll(const std::vector<std::string>& names) {
  for (const std::string& name : names) sys::DeleteFile(name);
}

// Adds the names the layout gives that the fixed list lacks.
std::vector<std::string> WithLayoutNames(std::vector<std::string> names, const std::vector<std::string>& more) {
  for (const std::string& name : more) {
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  return names;
}

bool Fits(const isam::FileHeader& header, const DataFileEntry& file) {
  const bool variable = (file.mode & isam::kModeVariable) != 0;
  const int16_t type = variable ? isam::kVariableDataFile : isam::kFixedDataFile;
  return header.FileType == type && header.RecordLength == file.recordLength;
}

// Puts a compaction leftover back in the place of the missing data file it
// fits. 0 when it went back or nothing fitted (then it is deleted), or the
// failed rename's code.
int RecoverCompactionLeftover(const std::string& leftover, const DatabaseLayout& layout) {
  if (!sys::PathExists(leftover)) return 0;
  isam::FileHeader header;
  if (ReadHeaderOfFile(leftover, &header) == 0) {
    for (const DataFileEntry& file : layout.dataFiles) {
      // A data file that exists is never replaced here; the first missing one in layout order
      // whose kind and record length match takes the leftover.
      if (sys::PathExists(file.name) || !Fits(header, file)) continue;
      olm::LogPair("Recovering data file from", leftover);
      if (const int rc = sys::RenameFile(leftover, file.name)) {
        olm::LogMessage("Can't recover data file: %d\n", rc);
        return rc;
      }
      ReplaceUpdateFlag(file.name, isam::kUpdateClean, isam::kUpdateCompacted);
      return 0;
    }
  }
  sys::DeleteFile(leftover);
  return 0;
}

}  // namespace

void DeleteObsoleteIndexes() { DeleteAll({"NSO.OLM", "NNMATCH.OLM"}); }

void DeleteNoteIndexFiles(const DatabaseLayout& layout) {
  DeleteAll(WithLayoutNames({"NCONTROL.OLM", "NMATCH.OLM", "NNMATCH.OLM", "NXMATCH.OLM", "NAS.OLM", "NXAS.OLM",
                             "NTO.OLM", "NSO.OLM", "NSMATCH.OLM", "NDO.OLM"},
                            layout.IndexFileNames(kNoteFileNumber)));
}

void DeleteItemIndexFiles(const DatabaseLayout& layout) {
  DeleteAll(WithLayoutNames({"ICONTROL.OLM", "IMATCH.OLM"}, layout.IndexFileNames(kItemFileNumber)));
}

void DiscardUnfinishedDataFiles(const DatabaseLayout& layout) {
  for (const DataFileEntry& file : layout.dataFiles) {
    uint64_t size = 0;
    // A size equal to the header area still counts as holding no record, so such a file goes on to
    // the header test.
    if (sys::GetPathSize(file.name, &size) != 0 || size > file.headerArea) continue;
    isam::FileHeader header;
    const bool sound = size >= isam::kFileHeaderSize && ReadHeaderOfFile(file.name, &header) == 0 &&
                       header.Version == isam::kHeaderVersion && Fits(header, file);
    if (sound) continue;
    olm::LogPair("Data file holds no records and no header:", file.name);
    sys::DeleteFile(file.name);
  }
}

int RecoverLeftoverFiles(const DatabaseLayout& layout) {
  if (sys::PathExists(kNoteCarryName)) {
    olm::LogPair("Recovering data file from", kNoteCarryName);
    // The indexes go before the rename: a run stopped between the two still finds the temporary
    // name next time and repeats both steps. In the other order, old indexes could stay beside the
    // replaced note file with nothing left to show it.
    DeleteNoteIndexFiles(layout);
    if (const int rc = sys::RenameFile(kNoteCarryName, layout.NoteFileName())) {
      olm::LogMessage("Can't recover data file: %d\n", rc);
      return rc;
    }
  }
  if (const int rc = RecoverCompactionLeftover(kCompactionSourceName, layout)) return rc;
  // If the source went back just before, its data file is no longer missing, so the copy is
  // deleted unless another missing file fits it.
  return RecoverCompactionLeftover(kCompactionCopyName, layout);
}

}  // namespace builder
