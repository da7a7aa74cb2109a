// Folding of repeated log entries: an entry that a loop makes again and
// again (a queue that cannot be written while its reader is stopped, a
// send that fails for every note of a walk) is written once; its repeats
// are counted, and the count is written as an entry of its own.
//
// Promises:
//  - An entry is told apart by its value and text together (its "key").
//    A loop makes the same few entries over and over: an entry is a repeat
//    when its key is among the last kLogRepeatWindow keys met and was met
//    within kLogRepeatQuietSeconds. Any other entry is written: so the
//    entries of a report asked for again (a status, a dump: more than that
//    many entries each) are written every time.
//  - The first kLogRepeatBurst entries of a run of repeats are written
//    (events that come in a row for a reason, the files of one rebuild,
//    stay in the log); the ones after them are not written but counted. The count is given out (to be written) when the
//    key has been quiet for that interval, when the key is written again,
//    every kLogRepeatReportSeconds while the repeats go on, and at the end
//    (TakeAll); a count is never lost nor given twice.
//  - At most kLogRepeatKeysMost keys are followed; a new one beyond that
//    pushes out the one met longest ago (its count given out).
//  - A clock that went back counts as the quiet interval having passed.
//
// Not thread-safe: the log calls it inside its critical section.
#ifndef FOUNDATION_LOG_REPEATS_H_
#define FOUNDATION_LOG_REPEATS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace olm {

constexpr int64_t kLogRepeatQuietSeconds = 60;
constexpr int64_t kLogRepeatReportSeconds = 600;
constexpr size_t kLogRepeatKeysMost = 64;
constexpr size_t kLogRepeatWindow = 4;
constexpr uint64_t kLogRepeatBurst = 20;

// Repeats of one key that were not written.
struct LogRepeatCount {
  std::string key;
  uint64_t count = 0;
};

class LogRepeats {
 public:
  // An entry of `key` made at `now` (seconds). True when it is to be
  // written. Counts due now are appended to `due`, to be written before
  // the entry.
  bool Admit(const std::string& key, int64_t now, std::vector<LogRepeatCount>* due);

  // Counts of keys quiet since before `now` (appended to `due`).
  void TakeQuiet(int64_t now, std::vector<LogRepeatCount>* due);

  // Every count not yet given out; forgets every key.
  void TakeAll(std::vector<LogRepeatCount>* due);

 private:
  struct Run {
    std::string key;
    int64_t last = 0;      // the key's last entry
    int64_t reported = 0;  // its last entry written or count given out
    uint64_t count = 0;    // repeats not written since then
    uint64_t written = 0;  // entries of the run written
  };
  static bool Quiet(const Run& run, int64_t now);

  std::vector<Run> runs_;
  std::vector<std::string> recent_;  // the last keys met, newest last
};

}  // namespace olm

#endif  // FOUNDATION_LOG_REPEATS_H_
