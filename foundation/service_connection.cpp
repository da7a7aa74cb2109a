#include "foundation/service_connection.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "foundation/diagnostic_log.h"
#include "foundation/process_info.h"
#include "foundation/queue_drop_log.h"
#include "foundation/queue_names.h"
#include "foundation/service_buffer_header.h"
#include "foundation/spawn_by_role.h"
#include "foundation/startup_poll.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/exit_list.h"
#include "platform/system/mutex_marker.h"
#include "platform/system/result_codes.h"

namespace olm {

namespace {

// How often a service that could not start finds out whether its reporter
// has ended.
constexpr int64_t kReporterEndPollMs = 50;

ServiceConnection g_connection;
// Set by OpenStandInConnection: the process announces nothing and has no
// exit routine.
bool g_stand_in = false;

// Guards g_connection.service once the connection is open, and the
// following of the service's process: an ordinary process replaces both
// on whatever thread finds its service gone (ReopenServiceQueue).
std::mutex g_service_mutex;
sys::ProcessWatch g_service_watch;
uint32_t g_service_reconnections = 0;

// Follows the process owning the held service queue; a service that
// cannot be watched (it ended already) is not followed, and a write to it
// finds it gone instead. The caller holds g_service_mutex.
void FollowServiceLocked() {
  if (g_service_watch.Watch(static_cast<sys::ProcessId>(g_connection.service.pid)) != 0) g_service_watch.Close();
}

void CloseHeld(HeldQueue* queue) {
  if (queue->handle != sys::kNoQueue) sys::CloseQueue(queue->handle);
  queue->handle = sys::kNoQueue;
  queue->pid = 0;
}

void CloseOwnSemaphores(ServiceConnection& c) {
  if (c.request_semaphore != sys::kNoSemaphore) sys::CloseEventSemaphore(c.request_semaphore);
  if (c.response_semaphore != sys::kNoSemaphore) sys::CloseEventSemaphore(c.response_semaphore);
  c.request_semaphore = sys::kNoSemaphore;
  c.response_semaphore = sys::kNoSemaphore;
}

// Reads a wait from the first of the three spellings that exists; 0 when
// none does or its value lies outside 1..599.
int WaitFromEnvironment(const char* mixed, const char* upper, const char* lower) {
  const char* value = std::getenv(mixed);
  if (value == nullptr) value = std::getenv(upper);
  if (value == nullptr) value = std::getenv(lower);
  if (value == nullptr) return 0;
  char* end = nullptr;
  long seconds = std::strtol(value, &end, 10);
  if (end == value) return 0;
  return seconds >= 1 && seconds <= 599 ? static_cast<int>(seconds) : 0;
}

// Records role and pid and builds the own names; the first steps of every
// way of connecting.
void PrepareOwnNames(Role own_role) {
  ServiceConnection& c = g_connection;
  c.own_role = own_role;
  c.own_pid = GetOwnPid();
  MakeQueueName(&c.request_queue.name, kRequestQueue, own_role, c.own_pid);
  MakeQueueName(&c.response_queue.name, kResponseQueue, own_role, c.own_pid);
  MakeSemaphoreNameFromQueue(c.request_queue.name, &c.request_semaphore_name);
  MakeSemaphoreNameFromQueue(c.response_queue.name, &c.response_semaphore_name);
}

int CreateOwnQueues() {
  ServiceConnection& c = g_connection;
  InstallQueueDropLog();
  int rc = sys::CreateQueue(c.request_queue.name, &c.request_queue.handle, kLargestServiceBufferSize);
  if (rc != 0) {
    LogWithValue("Request Queue create error: %d", rc);
    c.request_queue.handle = sys::kNoQueue;
    return rc;
  }
  c.request_queue.pid = c.own_pid;
  if (!IsServiceRole(c.own_role)) {
    rc = sys::CreateQueue(c.response_queue.name, &c.response_queue.handle, kLargestServiceBufferSize);
    if (rc != 0) {
      LogWithValue("Response Queue create error: %d", rc);
      c.response_queue.handle = sys::kNoQueue;
      return rc;
    }
    c.response_queue.pid = c.own_pid;
  }
  if (IsServiceRole(c.own_role)) c.service = c.request_queue;
  return 0;
}

// Starts the program that owns `role`'s request queue, as OpenRoleQueue
// does when the queue is missing. *marker is the start-up marker when this
// call created it. Result 0 (also when another process is already
// starting the service), 343 for a role that is never started, or the
// result of the start.
int StartProgramForRole(Role role, sys::MarkerHandle* marker) {
  const Role own_role = g_connection.own_role;
  switch (role) {
    case kRoleService:
      if (own_role != kRoleReporter && ClientProgramPresent()) {
        if (sys::CreateMutexMarker(kStartupMarkerName, marker) != 0) {
          *marker = sys::kNoMarker;
          return 0;  // someone else is starting the service: only poll
        }
        // The marker is free again once the one who held it found the
        // service's queue: a process that looked for the queue before the
        // service made it and takes the marker after must start nothing,
        // or it would start a second service (the queue is there now).
        if (RoleQueueHeld(kRoleService, nullptr)) return 0;
        // A reporter whose service ended without a shutdown still holds its
        // queue; a second one could never take it and would start nothing.
        // The service is started directly and takes up that reporter.
        int reporter = 0;
        if (RoleQueueHeld(kRoleReporter, &reporter)) {
          LogWithValue("Reporter running without service, PID: %d", reporter);
          return SpawnRole(kRoleService);
        }
        // The reporter starts the service through its own connection.
        unsigned saved = GetSpawnFlags();
        SetSpawnFlags(saved | kSpawnReporterIsZorvel);
        int rc = SpawnRole(kRoleReporter);
        SetSpawnFlags(saved);
        return rc;
      }
      return SpawnRole(kRoleService);
    case kRoleNetService:
      return SpawnRole(own_role == kRoleNetAgent ? kRoleNetService : kRoleNetAgent);
    case kRoleKeeper:
    case kRoleNetKeeper:
    case kRoleAgent:
    case kRoleNetAgent:
    case kRoleReporter:
    case kRolePrinter:
      return SpawnRole(role);
    default:
      return sys::kErrorQueueNameNotExist;
  }
}

// A reporter reads its queue only once its own connection stands, which
// needs the service's queue: one that has made its queue but not yet
// opened the service's would find none once this service closed it, and
// would start a second service rather than read the ShutServer that waits
// for it. So the queue stays until the reporter has ended (its queue is
// gone), for as long as a start may take at most.
void AwaitReporterEnd(const std::string& reporter_queue) {
  const int64_t deadline = sys::DeadlineAfter(StartupPollSpanMs(g_connection.startup_wait, false));
  for (;;) {
    sys::QueueHandle handle = sys::kNoQueue;
    sys::ProcessId owner = 0;
    if (sys::OpenQueue(reporter_queue, &handle, &owner) != 0) return;
    sys::CloseQueue(handle);
    if (sys::MonotonicMilliseconds() >= deadline) {
      LogWithValue("Reporter still running at shutdown, PID: %d", owner);
      return;
    }
    sys::SleepMilliseconds(kReporterEndPollMs);
  }
}

}  // namespace

ServiceConnection& GetServiceConnection() { return g_connection; }

void SetUseQueueSemaphores(bool on) { g_connection.use_queue_semaphores = on; }
bool GetUseQueueSemaphores() { return g_connection.use_queue_semaphores; }
void SetRequestWait(int seconds) { g_connection.request_wait = seconds; }
int GetRequestWait() { return g_connection.request_wait; }
int GetResponseWait() { return g_connection.response_wait; }
int GetStartupWait() { return g_connection.startup_wait; }

void SetResponseWait(int seconds) {
  if (g_connection.response_wait_locked) return;
  g_connection.response_wait = seconds > 0 ? seconds : kDefaultResponseWait;
}

void SetStartupWait(int seconds) {
  if (g_connection.startup_wait_locked) return;
  g_connection.startup_wait = seconds > 0 ? seconds : kDefaultStartupWait;
}

void ReadWaitEnvironment() {
  ServiceConnection& c = g_connection;
  if (c.response_wait == kDefaultResponseWait) {
    int seconds = WaitFromEnvironment("ZorvelResponseWait", "ZORVELRESPONSEWAIT", "zorvelresponsewait");
    if (seconds > 0) {
      SetResponseWait(seconds);
      c.response_wait_locked = true;
    }
  }
  if (c.startup_wait == kDefaultStartupWait) {
    int seconds = WaitFromEnvironment("ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait");
    if (seconds > 0) {
      SetStartupWait(seconds);
      c.startup_wait_locked = true;
    }
  }
}

int OpenRoleQueue(Role role, std::string* name, sys::QueueHandle* handle, int* owner_pid) {
  MakeQueueName(name, kRequestQueue, role, 0);
  sys::ProcessId owner = 0;
  int rc = sys::OpenQueue(*name, handle, &owner);
  if (rc != sys::kErrorQueueNameNotExist) {
    *owner_pid = rc == 0 ? owner : 0;
    return rc;
  }

  sys::MarkerHandle marker = sys::kNoMarker;
  rc = StartProgramForRole(role, &marker);
  if (rc == sys::kErrorQueueNameNotExist) return rc;
  if (rc != 0) {
    LogWithValue("Can't open connection -- spawn: %d", rc);
    if (marker != sys::kNoMarker) sys::CloseMutexMarker(marker);
    return rc;
  }

  const std::string queue_name = *name;
  StartupPollResult poll = PollForStartedQueue(
      g_connection.startup_wait, !ServiceProgramInCurrentDirectory(),
      [&] { return sys::OpenQueue(queue_name, handle, &owner); }, NapUntilQueueChanges(queue_name));

  if (marker != sys::kNoMarker) sys::CloseMutexMarker(marker);
  if (poll.result != 0) {
    LogWithValue("Can't open connection -- queue open error: %d", poll.result);
    *handle = sys::kNoQueue;
    *owner_pid = 0;
    return poll.result;
  }
  *owner_pid = owner;
  return 0;
}

void LetGoOfKeeperQueue() {
  ServiceConnection& c = g_connection;
  if (!IsServiceRole(c.own_role)) return;
  CloseHeld(&c.keeper);
  // Writes keep the partners' semaphores open; the ended keeper's must not
  // stand in for the one its successor creates.
  ForgetWriteTargets();
}

int ReopenKeeperQueue() {
  ServiceConnection& c = g_connection;
  if (!IsServiceRole(c.own_role)) return sys::kErrorQueueNameNotExist;
  LetGoOfKeeperQueue();
  const Role keeper = c.own_role == kRoleNetService ? kRoleNetKeeper : kRoleKeeper;
  MakeQueueName(&c.keeper.name, kRequestQueue, keeper, 0);
  sys::ProcessId owner = 0;
  const int rc = sys::OpenQueue(c.keeper.name, &c.keeper.handle, &owner);
  if (rc != 0) {
    c.keeper.handle = sys::kNoQueue;
    c.keeper.pid = 0;
    return rc;
  }
  c.keeper.pid = owner;
  return 0;
}

int ReopenReporterQueue() {
  ServiceConnection& c = g_connection;
  if (c.own_role != kRoleService) return sys::kErrorQueueNameNotExist;
  CloseHeld(&c.reporter);
  ForgetWriteTargets();
  MakeQueueName(&c.reporter.name, kRequestQueue, kRoleReporter, 0);
  sys::ProcessId owner = 0;
  const int rc = sys::OpenQueue(c.reporter.name, &c.reporter.handle, &owner);
  if (rc != 0) {
    c.reporter.handle = sys::kNoQueue;
    c.reporter.pid = 0;
    return rc;
  }
  c.reporter.pid = owner;
  return 0;
}

bool RoleQueueHeld(Role role, int* pid) {
  std::string name;
  MakeQueueName(&name, kRequestQueue, role, 0);
  sys::QueueHandle handle = sys::kNoQueue;
  sys::ProcessId owner = 0;
  if (sys::OpenQueue(name, &handle, &owner) != 0) return false;
  sys::CloseQueue(handle);
  if (pid) *pid = owner;
  return true;
}

int PrepareConnection(Role role) {
  std::string name;
  sys::QueueHandle handle = sys::kNoQueue;
  int pid = 0;
  int rc = OpenRoleQueue(role, &name, &handle, &pid);
  if (rc != 0) {
    LogWithValue("Can't prepare connection: %d", rc);
    return rc;
  }
  sys::CloseQueue(handle);
  return 0;
}

int OpenServiceConnection(Role own_role) {
  ServiceConnection& c = g_connection;
  g_stand_in = false;
  PrepareOwnNames(own_role);
  ReadWaitEnvironment();

  if (IsProgramOnRemoteDrive()) {
    if (c.startup_wait == kDefaultStartupWait) {
      SetStartupWait(kRemoteStartupWait);
      if (c.startup_wait == kRemoteStartupWait)
        LogWithValue("Adjusting IPC for remote startup: %d", kRemoteStartupWait);
    }
    if (c.response_wait == kDefaultResponseWait) {
      SetResponseWait(kRemoteResponseWait);
      if (c.response_wait == kRemoteResponseWait)
        LogWithValue("Adjusting IPC for remote startup response: %d", kRemoteResponseWait);
    }
  }

  int rc = CreateOwnQueues();
  if (rc != 0) return rc;

  if (own_role == kRoleService) {
    rc = OpenRoleQueue(kRoleReporter, &c.reporter.name, &c.reporter.handle, &c.reporter.pid);
    if (rc != 0) {
      LogWithValue("Reporter not responding: %d", rc);
      CloseHeld(&c.request_queue);
      c.service = HeldQueue{};
      return rc;
    }
    rc = OpenRoleQueue(kRoleKeeper, &c.keeper.name, &c.keeper.handle, &c.keeper.pid);
    if (rc != 0) {
      LogWithValue("Keeper not responding: %d", rc);
      // A reporter that was started for this service must not linger.
      sys::WriteQueue(c.reporter.handle, kShutServer, 0, nullptr, kBareCodePriority);
      AwaitReporterEnd(c.reporter.name);
      CloseHeld(&c.request_queue);
      c.service = HeldQueue{};
      CloseHeld(&c.reporter);
      return rc;
    }
  } else if (own_role == kRoleNetService) {
    rc = OpenRoleQueue(kRoleNetKeeper, &c.keeper.name, &c.keeper.handle, &c.keeper.pid);
    if (rc != 0) {
      LogWithValue("Keeper not responding: %d", rc);
      CloseHeld(&c.request_queue);
      c.service = HeldQueue{};
      return rc;
    }
  } else {
    HeldQueue service;
    rc = OpenRoleQueue(ServiceRoleFor(own_role), &service.name, &service.handle, &service.pid);
    if (rc != 0) {
      LogWithValue("Server not responding: %d", rc);
      return rc;
    }
    {
      std::lock_guard<std::mutex> lock(g_service_mutex);
      c.service = service;
      FollowServiceLocked();
      g_service_reconnections = 0;
    }
    SendCodeToService(static_cast<RequestId>(ConnectCodeForRole(own_role)));
  }
  c.open = true;

  rc = sys::AddExitRoutine(CloseServiceConnectionOnExit);
  if (rc != 0) LogWithValue("Can't setup CloseServiceConnectionOnExit: %d", rc);
  return rc;
}

int OpenStandInConnection(Role own_role) {
  g_stand_in = true;
  PrepareOwnNames(own_role);
  ReadWaitEnvironment();
  int rc = CreateOwnQueues();
  if (rc != 0) return rc;
  g_connection.open = true;
  return 0;
}

namespace {

void CloseConnectionState() {
  ServiceConnection& c = g_connection;
  if (!c.open) return;
  if (!g_stand_in) SendCodeToService(static_cast<RequestId>(DisconnectCodeForRole(c.own_role)));
  ForgetWriteTargets();
  const bool service_role = IsServiceRole(c.own_role);
  CloseHeld(&c.request_queue);
  CloseHeld(&c.response_queue);
  std::lock_guard<std::mutex> lock(g_service_mutex);
  if (service_role) {
    CloseHeld(&c.keeper);
    CloseHeld(&c.reporter);
    c.service = HeldQueue{};  // it was the own request queue
  } else {
    CloseHeld(&c.service);
  }
  g_service_watch.Close();
  CloseOwnSemaphores(c);
  c.open = false;
}

}  // namespace

void CloseServiceConnectionOnExit() { CloseConnectionState(); }

int CloseServiceConnection() {
  CloseConnectionState();
  sys::RemoveExitRoutine(CloseServiceConnectionOnExit);
  return 0;
}

bool ServiceHasEnded() {
  std::lock_guard<std::mutex> lock(g_service_mutex);
  return g_service_watch.IsWatching() && g_service_watch.HasEnded();
}

int ReopenServiceQueue() {
  ServiceConnection& c = g_connection;
  sys::QueueHandle fresh = sys::kNoQueue;
  sys::QueueHandle stale = sys::kNoQueue;
  sys::ProcessId owner = 0;
  {
    std::lock_guard<std::mutex> lock(g_service_mutex);
    if (!c.open || g_stand_in || IsServiceRole(c.own_role)) return sys::kErrorQueueNameNotExist;
    if (g_service_watch.IsWatching() && !g_service_watch.HasEnded()) return 0;
    const int rc = sys::OpenQueue(c.service.name, &fresh, &owner);
    if (rc != 0) return rc;
    stale = c.service.handle;
    c.service.handle = fresh;
    c.service.pid = owner;
    FollowServiceLocked();
    ++g_service_reconnections;
  }
  if (stale != sys::kNoQueue) sys::CloseQueue(stale);
  LogWithValue("Service started again, PID: %d", owner);
  // Written straight to the new queue: a write through the transport that
  // found it gone at once would come back here.
  const int sent = sys::WriteQueue(fresh, static_cast<uint32_t>(ConnectCodeForRole(c.own_role)), 0, nullptr,
                                   kBareCodePriority);
  if (sent != 0) LogWithValue("Can't announce to the service: %d", sent);
  return 0;
}

bool IsHeldService(int pid, int realPid) {
  std::lock_guard<std::mutex> lock(g_service_mutex);
  const ServiceConnection& c = g_connection;
  if (c.service.pid == 0 || pid != c.service.pid) return false;
  return realPid == 0 || !g_service_watch.IsWatching() || g_service_watch.WatchedRealPid() == realPid;
}

uint32_t ServiceReconnections() {
  std::lock_guard<std::mutex> lock(g_service_mutex);
  return g_service_reconnections;
}

sys::QueueHandle ServiceQueueHandle() {
  std::lock_guard<std::mutex> lock(g_service_mutex);
  return g_connection.service.handle;
}

int GetRolePid(Role role) {
  ServiceConnection& c = g_connection;
  switch (role) {
    case kRoleService:
    case kRoleNetService: {
      std::lock_guard<std::mutex> lock(g_service_mutex);
      return c.service.pid;
    }
    case kRoleReporter:
      return c.reporter.pid;
    case kRoleKeeper:
    case kRoleNetKeeper:
      return c.keeper.pid;
    case kRoleAgent:
    case kRolePrinter:
    case kRoleNetAgent: {
      Role wanted = (role == kRoleAgent && c.own_role == kRoleNetService) ? kRoleNetAgent : role;
      std::string name;
      sys::QueueHandle handle = sys::kNoQueue;
      int pid = 0;
      if (OpenRoleQueue(wanted, &name, &handle, &pid) != 0) {
        LogWithValue("Connection not responding, Role: %d", wanted);
        return 0;
      }
      sys::CloseQueue(handle);
      return pid;
    }
    default:
      return c.own_pid;
  }
}

void ResetServiceConnectionForTesting() {
  ServiceConnection& c = g_connection;
  ForgetWriteTargets();
  std::lock_guard<std::mutex> lock(g_service_mutex);
  g_service_watch.Close();
  g_service_reconnections = 0;
  // A failed open leaves its own queues for the process's end; a test
  // that goes on in the same process closes them here.
  if (c.service.handle == c.request_queue.handle) c.service.handle = sys::kNoQueue;
  for (HeldQueue* q : {&c.request_queue, &c.response_queue, &c.service, &c.keeper, &c.reporter}) CloseHeld(q);
  CloseOwnSemaphores(c);
  c.own_role = 0;
  c.own_pid = 0;
  c.open = false;
  c.request_queue = HeldQueue{};
  c.response_queue = HeldQueue{};
  c.request_semaphore_name.clear();
  c.response_semaphore_name.clear();
  c.request_semaphore = sys::kNoSemaphore;
  c.response_semaphore = sys::kNoSemaphore;
  c.service = HeldQueue{};
  c.keeper = HeldQueue{};
  c.reporter = HeldQueue{};
  c.use_queue_semaphores = true;
  c.request_wait = kDefaultRequestWait;
  c.response_wait = kDefaultResponseWait;
  c.startup_wait = kDefaultStartupWait;
  c.response_wait_locked = false;
  c.startup_wait_locked = false;
  g_stand_in = false;
}

}  // namespace olm
