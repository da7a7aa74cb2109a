// Programs the service starts for a request: the printing program (role
// 10) for a print request, the agent (role 14, or 40 in the network
// service) for the server information it is sent.
//
// Such a program is started when a request is for it and its queue does
// not exist, and its queue appears only once it has started. The service
// has one request thread: waiting there for the queue (up to a minute with
// the default start-up wait) would leave every other process unanswered
// meanwhile. So nothing here waits. What is for a program that is
// starting is kept, in order, and the request loop looks for the queue now
// and then (Pump); when it opens, what was kept goes to it; when the
// start-up poll would have given up, or the program could not be started,
// what was kept is given up and the failure is logged once for the start,
// with the texts the connection logs for a partner that does not come.
//
// Promises:
//  - For one role, what is kept runs in the order it was given, and
//    before anything given after it.
//  - While a program of a role is starting, no second one is started.
//  - A role whose queue exists runs what is given at once.
//  - Used by the request loop's thread alone.
#ifndef SERVICE_ROLE_STARTS_H_
#define SERVICE_ROLE_STARTS_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>

#include "foundation/roles.h"

namespace olm {

// How often the queues of starting programs are looked for.
constexpr int64_t kRoleStartLookMs = 250;

class RoleStarts {
 public:
  // Runs with the process id of the role's queue owner.
  using Ready = std::function<void(uint16_t pid)>;
  // Runs when the role's program does not come.
  using GiveUp = std::function<void()>;

  // How a program is started and its queue looked for; tests put stand-ins
  // here. `start` gives 0 or the start's error; `running` gives the owner's
  // process id, or 0 while the queue does not exist.
  struct Ports {
    std::function<int(Role role)> start;
    std::function<int(Role role)> running;
    std::function<int64_t()> nowMs;
    // How long a started program's queue is looked for.
    std::function<int64_t()> spanMs;
  };

  RoleStarts();
  explicit RoleStarts(Ports ports) : ports_(std::move(ports)) {}

  // Runs `ready` now when the role's queue exists and nothing waits for it;
  // otherwise keeps it, starting the role's program when no start is under
  // way. `giveUp` runs instead when the program does not come.
  void WhenRunning(Role role, Ready ready, GiveUp giveUp);

  // Looks for the queues of the programs starting (each at most every
  // kRoleStartLookMs, or at once with `now`: the program announced
  // itself), runs what waits for those that opened, and gives up on those
  // whose time ran out.
  void Pump(bool now = false);

  bool HasWaiting() const { return !starting_.empty(); }

  // Gives up everything that waits (the service shuts down).
  void Clear();

 private:
  struct Waiting {
    Ready ready;
    GiveUp giveUp;
  };
  struct Start {
    int64_t deadlineMs = 0;
    int64_t nextLookMs = 0;
    std::deque<Waiting> waiting;
  };

  // Runs what waits for `role` once its queue's owner is `pid`.
  void RunWaiting(Role role, uint16_t pid);
  void GiveUpWaiting(Role role);

  Ports ports_;
  std::map<Role, Start> starting_;
};

}  // namespace olm

#endif  // SERVICE_ROLE_STARTS_H_
