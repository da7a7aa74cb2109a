/*
 * Runs actions that need another role's queue, at once if the queue is held, otherwise after
 * starting the role's program and waiting for it without blocking. WhenRunning either settles a
 * request on the spot or files it under its role in starting_; Pump, which must be called
 * repeatedly, later settles those filed. Each request ends in its ready or its giveUp callback,
 * run on the caller's thread.
 */
#include "service/role_starts.h"

#include <utility>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/startup_poll.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"

namespace olm {

RoleStarts::RoleStarts()
    : ports_{.start = [](Role role) { return SpawnRole(role); },
             .running =
                 [](Role role) {
                   int pid = 0;
                   // Zero stands for not running, so a program that was spawned but does not hold
                   // its queue yet still counts as absent.
                   return RoleQueueHeld(role, &pid) ? pid : 0;
                 },
             .nowMs = [] { return sys::MonotonicMilliseconds(); },
             .spanMs = [] { return StartupPollSpanMs(GetStartupWait(), !ServiceProgramInCurrentDirectory()); }} {}

void RoleStarts::WhenRunning(Role role, Ready ready, GiveUp giveUp) {
  // Looked up before the queue is tested: even if the queue has opened since the last Pump, a new
  // request joins the end and cannot overtake earlier ones.
  auto it = starting_.find(role);
  if (it != starting_.end()) {
    it->second.waiting.push_back(Waiting{std::move(ready), std::move(giveUp)});
    return;
  }
  const int pid = ports_.running(role);
  if (pid > 0) {
    ready(static_cast<uint16_t>(pid));
    return;
  }
  const int rc = ports_.start(role);
  if (rc != 0) {
    // A program that is missing, or could not be run.
    LogWithValue("Can't open connection -- spawn: %d", rc);
    LogWithValue("Connection not responding, Role: %d", role);
    giveUp();
    return;
  }
  const int64_t now = ports_.nowMs();
  Start start;
  start.deadlineMs = now + ports_.spanMs();
  start.nextLookMs = now + kRoleStartLookMs;
  start.waiting.push_back(Waiting{std::move(ready), std::move(giveUp)});
  starting_.emplace(role, std::move(start));
}

void RoleStarts::Pump(bool now) {
  // The roles are copied because callbacks may add to or erase from starting_, which would upset a
  // loop over the map itself.
  std::vector<Role> roles;
  for (const auto& [role, start] : starting_) roles.push_back(role);
  for (const Role role : roles) {
    auto it = starting_.find(role);
    if (it == starting_.end()) continue;
    const int64_t at = ports_.nowMs();
    // Passing true for now skips the pause between looks, but does not shorten the deadline.
    if (!now && at < it->second.nextLookMs) continue;
    const int pid = ports_.running(role);
    // Tested before the deadline, so a queue found open on a late look still counts as success.
    if (pid > 0) {
      RunWaiting(role, static_cast<uint16_t>(pid));
    } else if (at >= it->second.deadlineMs) {
      // Said once for the start, as for a program that is missing.
      LogWithValue("Can't open connection -- queue open error: %d", sys::kErrorQueueNameNotExist);
      LogWithValue("Connection not responding, Role: %d", role);
      GiveUpWaiting(role);
    } else {
      it->second.nextLookMs = at + kRoleStartLookMs;
    }
  }
}

void RoleStarts::Clear() {
  std::vector<Role> roles;
  for (const auto& [role, start] : starting_) roles.push_back(role);
  for (const Role role : roles) GiveUpWaiting(role);
}

void RoleStarts::RunWaiting(Role role, uint16_t pid) {
  // Taken off first: what runs may give more for the role, which then
  // finds its queue open.
  std::deque<Waiting> waiting = std::move(starting_[role].waiting);
  starting_.erase(role);
  for (Waiting& w : waiting) w.ready(pid);
}

void RoleStarts::GiveUpWaiting(Role role) {
  std::deque<Waiting> waiting = std::move(starting_[role].waiting);
  // Erased before the callbacks run, so one that asks for the role again begins a new attempt
  // instead of joining this ended one.
  starting_.erase(role);
  for (Waiting& w : waiting) w.giveUp();
}

}  // namespace olm
