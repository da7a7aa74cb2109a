// How fast the database layer stores notes and walks a one-week view near
// the end of a five-year database, and how long the keeper's walk through
// the whole database takes, with its longest slice (what a request that
// arrives during the walk may wait) (not a test: prints its figures).
//
//   notedb_search_bench [notes]     (default 100000)
//
// It works in a fresh directory under $TMPDIR and removes it afterwards.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/note_record.h"
#include "notedb/database_walk.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "platform/system/file.h"
#include "platform/system/fixed_zone.h"

namespace {

double Milliseconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* base = getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/olm-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return 1;
  sys::ChangeDirectory(dir);
  std::ofstream(dir + "/OLM.DEF") << isam::kDefaultParameterFileText;
  if (isam::CreateIsamDatabase("OLM.DEF") != 0 || isam::CloseAllIsamFiles() != 0) return 1;
  if (notedb::OpenDatabase(2, notedb::kOpenRebuildNotAllowed) != 0) return 1;

  // Five years from 1998, notes spread evenly, an hour long each.
  const uint32_t first = static_cast<uint32_t>(sys::FixedZoneTime(1998, 1, 1));
  const uint32_t last = static_cast<uint32_t>(sys::FixedZoneTime(2003, 1, 1));
  const uint32_t step = (last - first) / static_cast<uint32_t>(count);
  notedb::SetDeferredCommit(true);
  auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) {
    olm::NoteRecord note;
    olm::InitNoteRecord(&note);
    note.controlNumber = 900000000u + static_cast<uint32_t>(i);
    note.startTime = first + static_cast<uint32_t>(i) * step;
    note.endTime = note.startTime + 3600;
    note.absolute = note.startTime;
    note.type = static_cast<int16_t>(1 + i % 7);
    note.status = 2;
    if (notedb::AddNote(note) != 0) return 1;
  }
  notedb::FlushDiskBuffers();
  const double storeMs = Milliseconds(started);
  notedb::SetDeferredCommit(false);

  // A one-week view near the end, counted and then walked again from its
  // first note, as a push does.
  const uint32_t from = static_cast<uint32_t>(sys::FixedZoneTime(2002, 11, 3));
  const uint32_t to = from + 7 * 86400;
  const int rounds = 20;
  int found = 0;
  started = std::chrono::steady_clock::now();
  for (int r = 0; r < rounds; ++r) {
    olm::NoteRecord templ;
    olm::NoteRecord note;
    uint32_t firstNumber = 0;
    found = 0;
    for (unsigned flags = 0; notedb::FindNoteOverlapRange(from, to, flags, &note, &templ) == 0;
         flags = notedb::kSearchContinue) {
      if (found++ == 0) firstNumber = note.controlNumber;
    }
    templ.controlNumber = firstNumber;
    for (unsigned flags = notedb::kSearchAtTemplateNote;
         notedb::FindNoteOverlapRange(from, to, flags, &note, &templ) == 0;
         flags = notedb::kSearchAtTemplateNote | notedb::kSearchContinue) {
    }
  }
  const double viewMs = Milliseconds(started) / rounds;
  std::printf("notes stored: %d in %.0f ms (%.0f per second, deferred commit)\n", count, storeMs,
              count * 1000.0 / storeMs);
  std::printf("one-week view near the end: %d notes, count and walk %.2f ms\n", found, viewMs);

  // The walk, slice by slice as the keeper's loop makes it.
  notedb::RestartDatabaseWalk();
  double longestSliceMs = 0;
  int slices = 0;
  bool damaged = false;
  started = std::chrono::steady_clock::now();
  while (notedb::DatabaseWalkPending()) {
    const auto slice = std::chrono::steady_clock::now();
    damaged = notedb::WalkDatabase(notedb::kDatabaseWalkSlice) || damaged;
    longestSliceMs = std::max(longestSliceMs, Milliseconds(slice));
    ++slices;
  }
  std::printf("database walk: %.0f ms in %d slices, longest slice %.2f ms%s\n", Milliseconds(started), slices,
              longestSliceMs, damaged ? " (damage found!)" : "");
  notedb::CloseDatabase();
  std::filesystem::remove_all(dir);
  return 0;
}
