// The service connection: the one link of a process to the other programs.
//
// Every program that talks to others opens its connection once at start-up
// and keeps it until it ends. Opening creates the process's own queues,
// finds the partner it talks to (starting its program when its queue is
// missing, and polling for the queue on a fixed schedule), announces the
// process to the service with its role's connect code, and registers a
// routine that closes everything at process exit. The service connects as
// role 1 (or 27) and, instead of a service queue, opens the queues of the
// keeper and (role 1) the reporter, starting them when they are missing.
//
// The state is process-wide. It is written only while the connection opens
// and closes, from the start-up thread before other threads run or at exit;
// the wait settings and the switch for timed reads are atomics because the
// reading threads may change them (a failed semaphore turns timed reads off
// for good).
//
// Starting the service through the reporter is serialised between
// processes by the start-up marker "\SEM32\OLMSERVE\STARTUP": of several
// processes that find no service at once, one starts the reporter and the
// others only poll. A reporter that outlived its service (the service was
// killed) still holds the reporter's queue, and a second reporter could
// never take it: the service is then started directly, and takes up the
// reporter that is there. The start tool holds the marker again while it
// waits for the keeper to open the database, so a process that finds the
// service gone meanwhile (ended with a keeper that could not open it) waits
// for that start to end rather than start a second back end beside it.
//
// A service whose keeper cannot be started tells the reporter started for
// it to shut down, and keeps its own queue until that reporter has ended
// (at most as long as a start may take): a reporter reads its queue only
// once its own connection has found the service's.
//
// A service that ends without a shutdown (killed, or crashed) leaves the
// other processes holding the queue of a process that is gone. An ordinary
// process (any role but the service's) follows the service's process, and
// takes up a service started after it: ReopenServiceQueue opens the queue
// that runs under the service's name now and announces the process to it
// with its connect code. It never starts a service itself: starting is the
// start tool's call, and a process that took a clean shutdown for a crash
// would start the service again behind the user's back. Every write to the
// service that finds its queue gone tries this once, so does every read of
// an element that another process wrote after the held service ended
// (transport.h), and the client's background thread does it while it waits
// for requests.
#ifndef FOUNDATION_SERVICE_CONNECTION_H_
#define FOUNDATION_SERVICE_CONNECTION_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "foundation/roles.h"
#include "platform/system/event_semaphore.h"
#include "platform/system/queue.h"

namespace olm {

// The start-up marker.
constexpr char kStartupMarkerName[] = "\\SEM32\\OLMSERVE\\STARTUP";

constexpr int kDefaultRequestWait = 0;    // seconds; 0 blocks
constexpr int kDefaultResponseWait = 12;  // seconds
constexpr int kDefaultStartupWait = 30;   // seconds
constexpr int kRemoteStartupWait = 90;
constexpr int kRemoteResponseWait = 30;

// A queue of another process (or the own one) held open: its name, the
// handle (sys::kNoQueue when not held) and its owner's process id.
struct HeldQueue {
  std::string name;
  sys::QueueHandle handle = sys::kNoQueue;
  int pid = 0;
};

struct ServiceConnection {
  Role own_role = 0;
  int own_pid = 0;
  bool open = false;

  HeldQueue request_queue;   // own, created
  HeldQueue response_queue;  // own, created; not by roles 1 and 27
  std::string request_semaphore_name;
  std::string response_semaphore_name;
  // Created by the first timed read of each queue, by that queue's reader.
  sys::EventSemaphoreHandle request_semaphore = sys::kNoSemaphore;
  sys::EventSemaphoreHandle response_semaphore = sys::kNoSemaphore;

  // Roles 1 and 27: their own request queue. Other roles: replaced by
  // ReopenServiceQueue on any thread, so read it through
  // ServiceQueueHandle and GetRolePid once the connection is open.
  HeldQueue service;
  HeldQueue keeper;    // roles 1 and 27 only
  HeldQueue reporter;  // role 1 only

  std::atomic<bool> use_queue_semaphores{true};
  std::atomic<int> request_wait{kDefaultRequestWait};
  std::atomic<int> response_wait{kDefaultResponseWait};
  std::atomic<int> startup_wait{kDefaultStartupWait};
  std::atomic<bool> response_wait_locked{false};
  std::atomic<bool> startup_wait_locked{false};
};

// The process's connection state.
ServiceConnection& GetServiceConnection();

// Opens the connection for `own_role`. Result 0, or the first error (a
// result code of the platform, or the result of starting a program), each
// failure logged.
int OpenServiceConnection(Role own_role);

// Sends the role's disconnect code, closes the own queues, the partners'
// queues (also those the transport keeps open), and the own semaphores,
// and removes the exit routine. Result 0.
int CloseServiceConnection();

// The exit routine OpenServiceConnection registers: what
// CloseServiceConnection does, without touching the exit list.
void CloseServiceConnectionOnExit();

// Opens the request queue of `role`, starting its program when the queue
// does not exist and polling for it. Gives the handle and the owner's
// process id. Result 0 or an error (343 after the start-up wait ran out, or
// at once for a role that is never started this way).
int OpenRoleQueue(Role role, std::string* name, sys::QueueHandle* handle, int* owner_pid);

// Roles 1 and 27: lets go of the keeper's queue the connection holds (its
// keeper ended); until ReopenKeeperQueue, no keeper is held, and writes to
// the keeper fail.
void LetGoOfKeeperQueue();

// Roles 1 and 27: lets go of the keeper's queue the connection holds and
// opens the one that exists now, without starting a keeper (the service
// starts one without waiting for it, and takes it up once its queue
// exists). Result 0 or the open's error (343 while none runs; the keeper
// is then not held).
int ReopenKeeperQueue();

// Role 1: lets go of the reporter's queue the connection holds and opens
// the one that exists now, without starting a reporter (one that
// announced itself). Result 0 or the open's error (343 while none runs;
// the reporter is then not held).
int ReopenReporterQueue();

// An ordinary process: true when the service the connection holds has
// ended (false while no service process is followed: it could not be
// watched, or the connection is not open).
bool ServiceHasEnded();

// An ordinary process: when the service the connection holds has ended (or
// is not followed), opens the queue of the service that runs now, follows
// its process and sends it the role's connect code. Result 0 when a live
// service is held afterwards (also when the one held still runs), 343
// while no service runs, or the error of the open. Any thread may call it;
// the handle it replaces reads as closed to a writer that still uses it.
int ReopenServiceQueue();

// An ordinary process: whether an element written by process `pid`
// (instance `realPid` as the kernel names the writer; 0 when unknown) was
// written by the service the connection holds, ended or not. A service
// started after another was killed may take the dead one's 16-bit id: the
// instance tells them apart wherever the held one is followed.
bool IsHeldService(int pid, int realPid);

// How many times the connection has taken up a new service since it
// opened.
uint32_t ServiceReconnections();

// The handle of the service's queue the connection holds (for the service
// roles their own request queue); sys::kNoQueue when none is held.
sys::QueueHandle ServiceQueueHandle();

// True when a live process holds the request queue of `role` (one of the
// roles with a fixed queue name: service, keeper, reporter, printing
// program, agent); gives its process id when `pid` is not null. Nothing is
// started.
bool RoleQueueHeld(Role role, int* pid = nullptr);

// OpenRoleQueue and close the handle at once, so that the role's program
// runs. Logs "Can't prepare connection: %d" on failure.
int PrepareConnection(Role role);

// The process id of a role's queue owner, or 0: the service, keeper and
// reporter as held; the printing program and the agent by opening their
// queues (which may start them); the own id for any other role.
int GetRolePid(Role role);

// Stand-ins for partners (test doubles, diagnostics): creates the own
// queues of `own_role` and takes them as the connection, without finding
// or starting partners, announcing the process, or registering the exit
// routine. A stand-in for the service answers on its request queue like
// the service. Result 0 or the create error.
int OpenStandInConnection(Role own_role);

// Wait settings, in seconds.
void SetUseQueueSemaphores(bool on);
bool GetUseQueueSemaphores();
void SetRequestWait(int seconds);   // stored unchanged; 0 blocks, negative waits 1 ms
void SetResponseWait(int seconds);  // ignored while locked; 0 or below stores 12
void SetStartupWait(int seconds);   // ignored while locked; 0 or below stores 30
int GetRequestWait();
int GetResponseWait();
int GetStartupWait();

// Reads "ZorvelResponseWait" and "ZorvelStartupWait" (each also in upper
// and in lower case, the first that exists counting), each only while its
// wait still has its start value; a decimal value from 1 to 599 is stored
// and locked.
void ReadWaitEnvironment();

// Puts the connection state back to its start (for tests that open several
// connections in one process), closing whatever queues and semaphores it
// still holds without sending anything.
void ResetServiceConnectionForTesting();

}  // namespace olm

#endif  // FOUNDATION_SERVICE_CONNECTION_H_
