// How long the keeper's database layer takes to store a long chain of
// instances when another long chain already holds its first candidates
// (not a test: prints its figures).
//
//   notedb_chain_bench [instances]     (default 8303)
//
// Two notes repeating every minute, their control numbers 256 apart, so
// that the second one's candidate numbers coincide with the first one's
// from the 256th instance on. It works in a fresh directory under $TMPDIR
// and removes it afterwards.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/note_record.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/keeper_database.h"
#include "notedb/note_store.h"
#include "notedb/repeating_notes.h"
#include "platform/system/file.h"
#include "platform/system/fixed_zone.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// What the keeper does with ScheduleNote for a note repeating every minute.
bool Schedule(uint32_t number, int count) {
  olm::NoteRecord n;
  olm::InitNoteRecord(&n);
  n.controlNumber = number;
  n.startTime = static_cast<uint32_t>(sys::FixedZoneTime(1998, 3, 2, 10, 0, 0));
  n.endTime = n.startTime + 60;
  n.duration = 60;
  n.type = olm::kNoteMeeting;
  n.status = olm::kStatusStartPending;
  n.periodMask = 4;  // repeat kind: minute
  n.instance = static_cast<uint16_t>(count);
  n.granularity = 4;
  n.ownerId = 7;
  if (notedb::ExpandIfRepeating(&n) != 0) return false;
  n.specialFlags &= static_cast<uint16_t>(~olm::kSpecialRewriteInstances);
  return notedb::AddNote(n) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 8303;
  if (count < 1 || count > 65535) return 2;
  const char* base = getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/olm-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return 1;
  sys::ChangeDirectory(dir);
  std::ofstream(dir + "/OLM.DEF") << isam::kDefaultParameterFileText;
  if (isam::CreateIsamDatabase("OLM.DEF") != 0 || isam::CloseAllIsamFiles() != 0) return 1;
  if (notedb::OpenDatabase(2, notedb::kOpenRebuildNotAllowed) != 0) return 1;

  const uint32_t first = 1765900000;
  auto started = std::chrono::steady_clock::now();
  if (!Schedule(first, count)) return 1;
  const double alone = Seconds(started);
  started = std::chrono::steady_clock::now();
  if (!Schedule(first + 256, count)) return 1;
  const double colliding = Seconds(started);

  std::printf("instances per chain: %d\n", count);
  std::printf("first chain:                 %.2f s\n", alone);
  std::printf("second chain, 256 above it:  %.2f s\n", colliding);
  notedb::CloseDatabase();
  sys::ChangeDirectory("/");
  std::filesystem::remove_all(dir);
  return 0;
}
