// How long the builder's check of repeating note chains takes on a large
// database of notes that do not repeat, as a repair of the benchmark's
// database runs it (not a test: prints its figures).
//
//   builder_chain_check_bench [notes]     (default 30000)
//
// The notes are the keeper's benchmark notes, stored through the keeper's
// notes layer in a fresh directory under $TMPDIR, removed afterwards.
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "builder/chain_check.h"
#include "notedb/bench/bench_notes.h"
#include "platform/system/file.h"

int main(int argc, char** argv) {
  const long count = argc > 1 ? std::atol(argv[1]) : 30000;
  if (count < 1) return 2;
  const char* base = getenv("TMPDIR");
  std::string dir = std::string(base && *base ? base : "/tmp") + "/olm-bench-XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return 1;
  sys::ChangeDirectory(dir);

  notedb::bench::NoteMaker maker(notedb::bench::FiveYearsFirst(), notedb::bench::FiveYearsLast());
  std::vector<notedb::bench::Generated> notes;
  const bool filled = notedb::bench::FillThroughNotesLayer(static_cast<size_t>(count), &maker, &notes);
  double seconds = 0;
  int rc = 1;
  if (filled) {
    const auto started = std::chrono::steady_clock::now();
    rc = builder::CheckRepeatingChains();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  }
  sys::ChangeDirectory("/");
  std::filesystem::remove_all(dir);
  if (!filled || rc != 0) {
    std::printf("the check failed: %d\n", rc);
    return 1;
  }
  std::printf("notes: %ld\n", count);
  std::printf("chain check: %.2f s\n", seconds);
  return 0;
}
