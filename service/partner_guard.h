// Watching over a partner of the service: the keeper or the reporter.
//
// The keeper owns the database, and nearly every note and item request is
// forwarded to it; the reporter shows every due reminder. Either may be
// killed or crash without a word. A guard follows its partner's process
// instance (by its kernel handle, so a later process with the same 16-bit
// id is never mistaken for it), tells the request loop when it has ended,
// and has a new one started. The request loop never waits for a start:
//  - the keeper: Restart lets go of the ended keeper's queue, the request
//    loop starts the next keeper as it starts the printing program
//    (role_starts.h), and TakeUp follows it once its queue exists;
//  - the reporter (the client program with "-r"): started, and taken up
//    when it connects (TakeUp). A reporter started by startolm or a client
//    is taken up the same way.
//
// Promises:
//  - HasEnded is a cheap look at the followed instance; it is false while
//    no partner is followed (a keeper that could not be watched is taken
//    to be alive: its end then shows as a failed forward).
//  - A partner that keeps failing is not started again and again: after
//    kMostPartnerRestarts failing partners in a row, Restart refuses. The
//    caller says whether the one that ended failed (it ended with work in
//    hand that it never answered: a keeper that cannot start or dies on a
//    request, a reporter with reminders posted and none answered); one
//    killed now and then, idle or after answering, does not count, so the
//    organizer outlives any number of kills.
//  - Used by the request loop's thread only.
#ifndef SERVICE_PARTNER_GUARD_H_
#define SERVICE_PARTNER_GUARD_H_

#include <cstdint>

#include "foundation/roles.h"
#include "platform/system/process_id.h"

namespace olm {

constexpr int kMostPartnerRestarts = 3;

// The result of Restart when the restarts are spent.
constexpr int kPartnerRestartsSpent = -1;

class PartnerGuard {
 public:
  // kRoleKeeper or kRoleReporter.
  explicit PartnerGuard(Role role) : role_(role) {}

  // Follows the partner whose queue the connection holds now (nothing
  // when none is held), as one that has neither left nor answered yet.
  void Follow();

  bool HasEnded() const { return watch_.IsWatching() && watch_.HasEnded(); }
  uint16_t Pid() const { return watch_.WatchedId(); }
  int32_t RealPid() const { return watch_.WatchedRealPid(); }

  // The partner followed is closing in order: its end is no loss.
  void Left() { left_ = true; }
  bool HasLeft() const { return left_; }

  // The partner followed answered work it was given.
  void Answered() { answered_ = true; }
  bool HasAnswered() const { return answered_; }

  // Counts the end of the partner followed (`failed` as above): false when
  // that spends the restarts, and no new partner may be started.
  bool MayRestart(bool failed);

  // The partner followed ended: counts it (MayRestart) and has a new one
  // started as above (a reporter is started here; for the keeper, its
  // queue is let go of). Result 0, kPartnerRestartsSpent, or the error of
  // the reporter's start.
  int Restart(bool failed);

  // A partner runs as `pid` (a reporter connected, a keeper's queue
  // exists): the connection opens its queue and the guard follows it.
  // True when that is another partner than the one followed (its queue
  // could be opened).
  bool TakeUp(uint16_t pid);

 private:
  Role role_;
  sys::ProcessWatch watch_;
  bool left_ = false;
  bool answered_ = false;
  int failedInARow_ = 0;
};

}  // namespace olm

#endif  // SERVICE_PARTNER_GUARD_H_
