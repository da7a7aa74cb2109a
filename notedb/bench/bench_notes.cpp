/*
 * Makes reproducible notes and stores them in a database created for them. A note's number and
 * times also go into a Generated, appended to the caller's list only once AddNote has succeeded,
 * so the list's length is the next index to make.
 */
#include "notedb/bench/bench_notes.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "foundation/field_text.h"
#include "foundation/roles.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/keeper_database.h"
#include "notedb/note_store.h"
#include "platform/system/fixed_zone.h"

namespace notedb::bench {

olm::NoteRecord NoteMaker::Make(size_t index, Generated* g) {
  g->number = kBenchFirstNumber + static_cast<uint32_t>(index);
  // The span must exceed 86400 seconds, or the divisor is zero or wraps. Leaving that day off
  // keeps each end before last_, as the longest note lasts 1800 + 3 * 1800 = 7200 seconds.
  g->start = first_ + static_cast<uint32_t>(rng_() % (last_ - first_ - 86400));
  g->end = g->start + 1800 + static_cast<uint32_t>(rng_() % 4) * 1800;
  olm::NoteRecord n;
  olm::InitNoteRecord(&n);
  n.controlNumber = g->number;
  n.startTime = g->start;
  n.endTime = g->end;
  n.duration = g->end - g->start;
  n.absolute = g->start;
  n.status = olm::kStatusStartPending;
  n.type = static_cast<int16_t>(1 + index % 5);
  olm::SetFieldText(n.what, "Benchmark note " + std::to_string(index));
  return n;
}

uint32_t FiveYearsFirst() { return static_cast<uint32_t>(sys::FixedZoneTime(1998, 1, 1)); }
uint32_t FiveYearsLast() { return static_cast<uint32_t>(sys::FixedZoneTime(2003, 1, 1)); }

bool FillThroughNotesLayer(size_t count, NoteMaker* maker, std::vector<Generated>* notes) {
  // The temporary stream closes with this statement, so the text is written out before
  // CreateIsamDatabase gets the file's name.
  std::ofstream("OLM.DEF") << isam::kDefaultParameterFileText;
  if (isam::CreateIsamDatabase("OLM.DEF") != 0 || isam::CloseAllIsamFiles() != 0) {
    std::printf("cannot create the database\n");
    return false;
  }
  if (OpenDatabase(olm::kRoleKeeper, kOpenRebuildNotAllowed) != 0) {
    std::printf("cannot open the database\n");
    return false;
  }
  SetDeferredCommit(true);
  for (size_t i = 0; i < count; ++i) {
    Generated g;
    // Indexes continue from the list: with 10 notes in it, i = 0 makes number 100000010.
    const olm::NoteRecord n = maker->Make(notes->size(), &g);
    if (AddNote(n) != 0) {
      std::printf("cannot store note %zu\n", i);
      return false;
    }
    notes->push_back(g);
  }
  SetDeferredCommit(false);
  return FlushDiskBuffers() == 0 && CloseDatabase() == 0;
}

}  // namespace notedb::bench
