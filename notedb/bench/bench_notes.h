// The notes of the keeper's benchmarks, and a database of them: notes
// spread at random (a fixed seed) over five years, half an hour to two
// hours long, each waiting for its start (status 5) and never to be posted
// (the defaults of a new note), so that the same numbers, times and texts
// come whichever way they are stored. Benchmarks and tests that need a
// large database of past notes build it here.
#ifndef NOTEDB_BENCH_BENCH_NOTES_H_
#define NOTEDB_BENCH_BENCH_NOTES_H_

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "foundation/note_record.h"

namespace notedb::bench {

// Control numbers of the notes start here (the index added).
constexpr uint32_t kBenchFirstNumber = 100000000u;

// What was made of one note.
struct Generated {
  uint32_t number, start, end;
};

// The notes between `first` and `last` (times), the i-th by its index.
class NoteMaker {
 public:
  NoteMaker(uint32_t first, uint32_t last) : first_(first), last_(last) {}
  // Notes must be made in index order: each draws on the one generator.
  olm::NoteRecord Make(size_t index, Generated* g);

 private:
  uint32_t first_, last_;
  std::mt19937 rng_{11};
};

// The first and last times of the five years (1998 to 2002, fixed zone).
uint32_t FiveYearsFirst();
uint32_t FiveYearsLast();

// Creates the database in the current directory and stores `count` notes
// made by `maker` (appended to `notes`) through the keeper's notes layer,
// each change unflushed, then makes them durable and closes. False on any
// failure (printed).
bool FillThroughNotesLayer(size_t count, NoteMaker* maker, std::vector<Generated>* notes);

}  // namespace notedb::bench

#endif  // NOTEDB_BENCH_BENCH_NOTES_H_
