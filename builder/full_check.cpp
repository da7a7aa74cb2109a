#include "builder/full_check.h"

#include <string>

#include "builder/build_report.h"
#include "builder/build_state.h"
#include "builder/census.h"
#include "builder/chain_check.h"
#include "builder/compaction.h"
#include "builder/data_file_examination.h"
#include "builder/database_layout.h"
#include "builder/definition_file.h"
#include "builder/file_access.h"
#include "builder/index_rebuild.h"
#include "builder/leftover_recovery.h"
#include "builder/note_span_recovery.h"
#include "builder/shared_numbers.h"
#include "foundation/diagnostic_log.h"
#include "foundation/file_checks.h"
#include "foundation/roles.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"
#include "platform/system/file.h"

namespace builder {
namespace {

constexpr uint32_t kSortAreaSize = 64000;
constexpr uint32_t kSmallSortAreaSize = 32760;
constexpr int kCheckNodeBuffers = 4;

// Creates the files of the data files that are missing, with their indexes
// and members; a data file that exists is left alone with its indexes.
class MissingFileCreator : public isam::DatabaseFileVisitor {
 public:
  int DataFile(const isam::DataFileLine& line) override {
    skip_ = sys::PathExists(line.path);
    if (skip_) return 0;
    return isam::CreateDataFile(line.number, line.path, line.recordLength, line.extensionSize, line.mode);
  }
  int Index(const isam::IndexLine& line) override {
    if (skip_) return 0;
    return isam::CreateIndexFile(line.number, line.path, line.keyLength, line.keyType, line.duplicates, line.members,
                                 line.extensionSize, line.mode);
  }
  int Member(const isam::MemberLine& line) override {
    if (skip_) return 0;
    return isam::CreateIndexMember(line.hostNumber, line.keyLength, line.keyType, line.duplicates, line.memberNumber);
  }

 private:
  bool skip_ = false;
};

// CreateDatabaseFiles: every file of the parameter file (stopping at the
// first that exists), or with `onlyMissing` the data files that are
// missing. The files are left open; CloseCreatedFiles closes them.
int CreateDatabaseFiles(bool onlyMissing) {
  olm::LogMessage("Creating files...\n");
  int rc;
  if (onlyMissing) {
    MissingFileCreator creator;
    rc = isam::ReadParameterFile(kDefinitionFileName, &creator);
  } else {
    rc = isam::CreateIsamDatabase(kDefinitionFileName);
  }
  if (rc != 0) olm::LogMessage("ISAM error during create: %d\n", rc);
  return rc;
}

int CloseCreatedFiles() {
  if (isam::CloseAllIsamFiles() == 0) return 0;
  olm::LogMessage("ISAM file close error during rebuild: %d\n", isam::IsamError());
  olm::LogMessage("...File Number: %d\n", isam::IsamErrorFile());
  return -1;
}

// The per-file work of the check, in the parameter file's order: each data
// file, then each of its indexes with its members.
class FileCheck : public isam::DatabaseFileVisitor {
 public:
  explicit FileCheck(bool* itemFileRebuilt) : itemFileRebuilt_(itemFileRebuilt) {}

  int DataFile(const isam::DataFileLine& line) override {
    BuildState& b = TheBuild();
    if (line.recordLength > b.recordBufferSize && !GrowRecordBuffer(static_cast<size_t>(line.recordLength))) {
      return SetBuildError(120);
    }
    const bool variable = (line.mode & isam::kModeVariable) != 0;
    data_ = DataFileParameters{line.number, line.path, line.recordLength, line.extensionSize, line.mode,
                               line.indexNumbers > 0, RecordCheckFor(line.number, line.recordLength, variable)};
    remaining_ = line.indexNumbers;
    olm::LogMessage("Starting work on file number: %d\n", line.number);
    bool rebuilt = false;
    int rc = ExamineDataFile(data_, &rebuilt);
    if (rc == isam::kSeekFailed || rc == isam::kReadFailed) {
      if (isam::FileSlot(line.number)->state != isam::FileState::kFree) isam::CloseIsamFile(line.number, line.mode);
      rc = ExamineDataFile(data_, &rebuilt);
    }
    if (rc != 0) {
      NoteFailure(line.path, "cannot be examined");
      return SetBuildError(rc);
    }

    const uint64_t length = olm::GetFileLength(line.path);
    olm::LogWithUnsigned("Allocated size: %ld\n", static_cast<uint32_t>(length));
    if (b.compactionEnabled && length > kCompactionThreshold) {
      CompactFile(line.path);
      const bool rebuildData = b.rebuildData;
      b.rebuildData = false;
      ExamineDataFile(data_, &rebuilt);
      b.rebuildData = rebuildData;
    } else {
      olm::LogMessage("Skipping file compaction...\n");
    }
    // Before its indexes: each number then leads to one record. The note
    // file comes first, so the item file's mend sees the notes mended.
    if (line.number == kNoteFileNumber) noteFile_ = line.path;
    if (const int mended = MendSharedControlNumbers(data_, noteFile_)) return mended;
    if (line.number == 1 && rebuilt) *itemFileRebuilt_ = true;
    return 0;
  }

  int Index(const isam::IndexLine& line) override {
    index_ = line;
    if (const int rc = ExamineIndexFile(data_, line)) {
      NoteFailure(line.path, "cannot be rebuilt");
      return rc;
    }
    return OneIndexNumberDone();
  }

  int Member(const isam::MemberLine& line) override {
    if (TheBuild().membersMustBeRebuilt) {
      if (const int rc = RebuildIndexMember(data_, index_, line)) return rc;
    }
    return OneIndexNumberDone();
  }

 private:
  // After the last index number of the data file, its indexes fit it
  // again: the 99 that the examination left on it goes.
  int OneIndexNumberDone() {
    if (--remaining_ > 0) return 0;
    if (const int rc = ReplaceUpdateFlag(data_.path, isam::kUpdateCompacted, isam::kUpdateClean)) {
      return SetBuildError(rc);
    }
    return 0;
  }

  bool* itemFileRebuilt_;
  DataFileParameters data_;
  isam::IndexLine index_;
  int remaining_ = 0;
  std::string noteFile_;  // the note file's path once it was examined
};

// Renames the damaged parameter file to the first free name of
// "OLM.DEF.BAD", "OLM.DEF.BAD2", ... so that an earlier one is kept too.
// The name given, or "" when it could not be renamed.
std::string SetAsideDamagedDefinitionFile() {
  for (int n = 1; n < 100; ++n) {
    const std::string name = std::string(kDefinitionFileName) + ".BAD" + (n == 1 ? "" : std::to_string(n));
    if (sys::PathExists(name)) continue;
    return sys::RenameFile(kDefinitionFileName, name) == 0 ? name : "";
  }
  return "";
}

}  // namespace

int RebuildHelpInfo(int role) {
  (void)role;
  return 0;
}

void LogNextFileHandle() {
  sys::FileHandle handle = sys::kNoFile;
  if (sys::OpenFile(kDefinitionFileName, sys::kOpenRead, &handle) != 0) return;
  olm::LogWithUnsigned("Next C file handle is: %ld\n", static_cast<uint32_t>(handle));
  sys::CloseFile(handle);
}

int CheckAllFiles(bool* itemFileRebuilt) {
  BuildState& b = TheBuild();
  if (b.sortArea == nullptr) {
    uint32_t size = kSortAreaSize;
    b.sortArea = static_cast<uint8_t*>(isam::AllocateEngineMemory(1, size));
    if (b.sortArea == nullptr) {
      size = kSmallSortAreaSize;
      b.sortArea = static_cast<uint8_t*>(isam::AllocateEngineMemory(1, size));
    }
    if (b.sortArea == nullptr) return SetBuildError(121);
    b.sortAreaSize = size;
  }
  olm::LogWithUnsigned("Sort space: %ld\n", b.sortAreaSize);

  FileCheck check(itemFileRebuilt);
  // The check runs with four node buffers whatever the parameter file asks
  // for: it walks one index at a time.
  if (const int rc = isam::ReadParameterFile(kDefinitionFileName, &check, kCheckNodeBuffers)) {
    return SetBuildError(rc);
  }
  if (isam::CloseAllIsamFiles() != 0 && isam::IsamError() != isam::kFileNotOpen) {
    olm::LogMessage("ISAM close error after index rebuild: %d\n", isam::IsamError());
    olm::LogMessage("...File Number: %d\n", isam::IsamErrorFile());
    return SetBuildError(isam::IsamError());
  }
  return 0;
}

int FullDatabaseCheck() {
  BuildState& b = TheBuild();
  olm::LogMessage("Checking for existence of definition file...\n");
  bool remake = !olm::CanOpenFile(kDefinitionFileName);
  if (!remake) {
    // A parameter file that is there but does not read (damaged) is kept
    // beside for a look and made anew, as a missing one is: the data files
    // of the default database are then examined by it.
    const DatabaseLayout read = ReadDatabaseLayout(kDefinitionFileName);
    const int error = read.parameterFileError;
    if (error != 0 && error != isam::kNoParameterFile) {
      const std::string fault =
          DefinitionFileFault(error, read.parameterFileErrorFile) + ", error " + std::to_string(error);
      const std::string aside = SetAsideDamagedDefinitionFile();
      if (aside.empty()) {
        NoteFailure(kDefinitionFileName, "is damaged (" + fault + ") and cannot be set aside");
        return SetBuildError(error);
      }
      olm::LogPair("Damaged definition file set aside as:", aside);
      olm::LogPair("Damaged definition file:", fault);
      NoteMend(kDefinitionFileName, Mend::kDefinitionRemade, aside);
      remake = true;
    }
  }
  if (remake) {
    olm::LogMessage("Creating definition file!\n");
    if (const int rc = CreateDefinitionFile()) {
      olm::LogMessage("Missing def file can't be created in rebuild: %d\n", rc);
      NoteFailure(kDefinitionFileName, "cannot be written");
      return rc;
    }
    DeleteObsoleteIndexes();
  }
  const DatabaseLayout layout = ReadDatabaseLayout(kDefinitionFileName);
  // A data file that is there but no regular file (a link to a device, a
  // pipe) cannot be read and would be taken for missing and made anew in
  // its place: refused, with what it is, and left as it is.
  for (const DataFileEntry& data : layout.dataFiles) {
    const std::string kind = olm::NonRegularFileKind(data.name);
    if (kind.empty()) continue;
    olm::LogPair("Data file is no regular file:", data.name);
    NoteFailure(data.name, "is " + kind + ", where a regular file is expected");
    return SetBuildError(isam::kCannotOpenFile);
  }
  // Read before any file changes: what the keeper held.
  const long notesBefore = NotesBeforeCheck(layout);
  ForgetNoteSpan();
  if (const int rc = RecoverLeftoverFiles(layout)) return rc;
  DiscardUnfinishedDataFiles(layout);
  LogNextFileHandle();

  const std::string itemFile = layout.ItemFileName();
  const std::string noteFile = layout.NoteFileName();
  olm::LogMessage("Checking for existence of item file...\n");
  const bool itemPresent = olm::CanOpenFile(itemFile);
  olm::LogMessage("Checking for existence of note file...\n");
  const bool notePresent = olm::CanOpenFile(noteFile);
  if (itemPresent && !notePresent) {
    olm::LogMessage("Creating note file!\n");
    DeleteNoteIndexFiles(layout);
    CreateDatabaseFiles(false);
    if (CloseCreatedFiles() != 0) return -1;
  } else if (!itemPresent && notePresent) {
    // The note file stays where it is: only the missing files are made.
    olm::LogMessage("Creating item file!\n");
    DeleteNoteIndexFiles(layout);
    DeleteItemIndexFiles(layout);
    CreateDatabaseFiles(true);
    if (CloseCreatedFiles() != 0) return -1;
    b.itemFileRebuilt = true;
  } else if (!itemPresent && !notePresent) {
    olm::LogMessage("Creating item and note files!\n");
    DeleteNoteIndexFiles(layout);
    DeleteItemIndexFiles(layout);
    CreateDatabaseFiles(false);
    if (CloseCreatedFiles() != 0) return -1;
    b.itemFileRebuilt = true;
  }

  b.rebuildData = true;
  isam::FreeEngineMemory(b.recordBuffer);
  b.recordBuffer = nullptr;
  b.recordBufferSize = 0;
  olm::LogMessage("Checking/rebuilding indexes...\n");
  const int rc = CheckAllFiles(&b.itemFileRebuilt);
  if (rc != 0) {
    olm::LogMessage("Index rebuild failed: %d\n", rc);
    return rc;
  }
  if (const int chains = CheckRepeatingChains()) return chains;
  RecoverNoteSpan(noteFile);
  NoteCensus(TakeCensus(notesBefore));
  if (b.itemFileRebuilt && b.role == olm::kRoleBuilder) {
    olm::LogMessage("Rebuilding help info since item file rebuilt.\n");
    return RebuildHelpInfo(b.role);
  }
  return rc;
}

}  // namespace builder
