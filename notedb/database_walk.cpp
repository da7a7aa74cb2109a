#include "notedb/database_walk.h"

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_walk.h"
#include "notedb/keeper_database.h"
#include "notedb/note_keys.h"

namespace notedb {
namespace {

// Invariant: `walk`, when set, walks data file `file` of the files as they
// were at the generations noted; the data files before `file` were sound
// then.
struct WalkState {
  bool done = false;
  int file = -1;
  std::unique_ptr<isam::DataFileWalk> walk;
  uint64_t noteGeneration = 0;
  uint64_t itemGeneration = 0;
};

WalkState g_walk;

void Begin() {
  g_walk.file = -1;
  g_walk.walk.reset();
  g_walk.noteGeneration = NoteFileGeneration();
  g_walk.itemGeneration = ItemFileGeneration();
}

bool IsOpenDataFile(int number) {
  const isam::FileControlBlock* slot = isam::FileSlot(number);
  return slot != nullptr && (slot->state == isam::FileState::kOpen || slot->state == isam::FileState::kTemporarilyClosed) &&
         slot->header.FileType != isam::kIndexFile;
}

// The check of the bytes of each record of a data file: a note or an item
// that no program of the system stores so is damage found. A note file of
// another record length, or an item file of fixed length, is not the
// keeper's: its records are not looked at.
isam::RecordCheck CheckOf(int number) {
  const isam::FileControlBlock* file = isam::FileSlot(number);
  if (file == nullptr) return nullptr;
  const bool fixed = file->header.FileType == isam::kFixedDataFile;
  if (number == kNoteFile && fixed && file->header.RecordLength == olm::kNoteRecordSize) {
    return [](const uint8_t* record, uint32_t length) {
      const char* wrong = olm::StoredNoteDamage(record, length);
      return std::string(wrong != nullptr ? wrong : "");
    };
  }
  if (number == kItemFile && file->header.FileType == isam::kVariableDataFile) {
    return [](const uint8_t* record, uint32_t length) {
      const char* wrong = olm::StoredItemDamage(record, length);
      return std::string(wrong != nullptr ? wrong : "");
    };
  }
  return nullptr;
}

// Moves on to the next data file; false when there is none.
bool NextFile() {
  for (int number = g_walk.file + 1; number < isam::FileSlotCount(); ++number) {
    if (IsOpenDataFile(number)) {
      g_walk.file = number;
      g_walk.walk = std::make_unique<isam::DataFileWalk>(number, CheckOf(number));
      return true;
    }
  }
  return false;
}

}  // namespace

bool DatabaseWalkPending() { return !g_walk.done; }

bool WalkDatabase(int work) {
  DatabaseLock lock(DatabaseMutex());
  if (g_walk.done || !isam::IsEngineInitialised()) return false;
  if (g_walk.noteGeneration != NoteFileGeneration() || g_walk.itemGeneration != ItemFileGeneration()) Begin();
  if (g_walk.walk == nullptr && !NextFile()) {
    g_walk.done = true;
    olm::LogMessage("Database walked through: sound.\n");
    return false;
  }
  if (!g_walk.walk->Step(work)) return false;
  const std::string damage = g_walk.walk->Damage();
  g_walk.walk.reset();
  if (damage.empty()) return false;
  g_walk.done = true;
  olm::LogPair("Damaged database:", damage);
  NoteDamageFound(damage);
  isam::MarkFileDamaged(isam::GetFileControlBlock(g_walk.file));
  return true;
}

void RestartDatabaseWalk() {
  DatabaseLock lock(DatabaseMutex());
  g_walk.done = false;
  Begin();
}

void FinishDatabaseWalk() {
  DatabaseLock lock(DatabaseMutex());
  g_walk.done = true;
  g_walk.walk.reset();
}

}  // namespace notedb
