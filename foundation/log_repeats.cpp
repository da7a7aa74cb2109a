/*
 * Decides for each log entry whether it is written or only counted. Admit first closes the runs
 * that have gone quiet, then updates the window of recent keys in recent_, and last looks up the
 * key's run in runs_. Counts that fall due on the way are appended to the caller's list, and
 * TakeAll empties both lists at the end.
 */
#include "foundation/log_repeats.h"

#include <algorithm>

namespace olm {

bool LogRepeats::Quiet(const Run& run, int64_t now) {
  return now < run.last || now - run.last >= kLogRepeatQuietSeconds;
}

void LogRepeats::TakeQuiet(int64_t now, std::vector<LogRepeatCount>* due) {
  auto quiet = [&](const Run& run) { return Quiet(run, now); };
  for (const Run& run : runs_) {
    if (quiet(run) && run.count != 0) due->push_back({run.key, run.count});
  }
  // Erased only after the loop above has handed out the counts, since the runs hold the only copy
  // of them.
  runs_.erase(std::remove_if(runs_.begin(), runs_.end(), quiet), runs_.end());
}

bool LogRepeats::Admit(const std::string& key, int64_t now, std::vector<LogRepeatCount>* due) {
  TakeQuiet(now, due);  // a quiet run of this key ends here too
  // The window keeps the keys met last, the one met now at its end.
  const auto inWindow = std::find(recent_.begin(), recent_.end(), key);
  const bool recent = inWindow != recent_.end();
  // Removing the key before it is appended keeps each key in the window once, so one busy key
  // cannot push out the others.
  if (recent) recent_.erase(inWindow);
  recent_.push_back(key);
  if (recent_.size() > kLogRepeatWindow) recent_.erase(recent_.begin());
  auto it = std::find_if(runs_.begin(), runs_.end(), [&](const Run& run) { return run.key == key; });
  if (it != runs_.end() && !recent) {
    // Met again, but not in a loop: written, after the count of its last run.
    if (it->count != 0) due->push_back({it->key, it->count});
    *it = Run{key, now, now, 0, 1};
    return true;
  }
  if (it == runs_.end()) {
    if (runs_.size() >= kLogRepeatKeysMost) {
      auto oldest = std::min_element(runs_.begin(), runs_.end(),
                                     [](const Run& a, const Run& b) { return a.last < b.last; });
      if (oldest->count != 0) due->push_back({oldest->key, oldest->count});
      runs_.erase(oldest);
    }
    runs_.push_back({key, now, now, 0, 1});
    return true;
  }
  it->last = now;
  // The entry that opened the run counts as the first written, so with a burst of 20 the 21st is
  // the first to be held back.
  if (it->written < kLogRepeatBurst) {
    ++it->written;
    it->reported = now;
    return true;
  }
  ++it->count;
  if (now - it->reported >= kLogRepeatReportSeconds) {
    due->push_back({it->key, it->count});
    it->count = 0;
    it->reported = now;
  }
  return false;
}

void LogRepeats::TakeAll(std::vector<LogRepeatCount>* due) {
  for (const Run& run : runs_) {
    if (run.count != 0) due->push_back({run.key, run.count});
  }
  runs_.clear();
  recent_.clear();
}

}  // namespace olm
