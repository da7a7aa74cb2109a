// Watching over the reporter.
//
// The reporter shows every due reminder; one that is killed or crashes
// says nothing, and without it no reminder reaches anyone. The guard
// follows the reporter's process instance (by its kernel handle), starts a
// new reporter when the one followed ended without disconnecting, and
// takes up a reporter when it connects (started by the guard, by startolm
// or by a client): the service then writes its posts to that one.
//
// Promises:
//  - Restart starts the program and returns: the new reporter is taken up
//    when it connects, so the request loop never waits for its start.
//  - A reporter that keeps failing is not started again and again: after
//    kMostReporterRestarts failing reporters in a row, Restart refuses. A
//    reporter fails when it ends with reminders posted to it and none
//    answered since it connected; one killed now and then does not count.
//  - Used by the request loop's thread only.
#ifndef SERVICE_REPORTER_GUARD_H_
#define SERVICE_REPORTER_GUARD_H_

#include <cstdint>

#include "platform/system/process_id.h"

namespace olm {

constexpr int kMostReporterRestarts = 3;

// The result of Restart when the restarts are spent.
constexpr int kReporterRestartsSpent = -1;

class ReporterGuard {
 public:
  // Follows the reporter whose queue the connection holds now (nothing
  // when none is held).
  void Follow();

  uint16_t Pid() const { return watch_.WatchedId(); }
  int32_t RealPid() const { return watch_.WatchedRealPid(); }

  // The reporter followed is closing in order: its end is no loss.
  void Left() { left_ = true; }
  bool HasLeft() const { return left_; }

  // The reporter followed answered a reminder.
  void Answered() { answered_ = true; }

  // Starts a new reporter; `posted` tells how many reminders the one that
  // ended had not answered. Result 0, kReporterRestartsSpent, or the
  // start's error.
  int Restart(int posted);

  // A reporter connected as `pid`: the connection opens its queue and
  // the guard follows it. True when that is another reporter than the one
  // followed (its queue could be opened).
  bool TakeUp(uint16_t pid);

 private:
  sys::ProcessWatch watch_;
  bool left_ = false;
  bool answered_ = false;
  int failedInARow_ = 0;
};

}  // namespace olm

#endif  // SERVICE_REPORTER_GUARD_H_
