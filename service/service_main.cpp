/*
 * Brings the service up, runs the request loop on the calling thread, and takes the service down
 * once the loop returns. One ServiceState, made first, is used by the loop, the timer thread and
 * the holder watch alike. A step that fails on the way up mostly ends the process through Fatal. A
 * failed restart as a detached copy, or an internal note that can't be scheduled, is only logged
 * and start-up goes on.
 */
#include "service/service_main.h"

#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

#include "foundation/applied_mark.h"
#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/spawn_role_table.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/runtime_dir.h"
#include "service/context_requests.h"
#include "service/internal_notes.h"
#include "service/note_timer.h"
#include "service/peer_outbox.h"
#include "service/request_loop.h"
#include "service/service_state.h"

namespace olm {

const char kServiceSessionBanner[] =
    "\r\n\r\n         This session is reserved for use by the OLM Service Process.\r\n\r\n"
    "            Please do not attempt to use it for any other purpose. \r\n\r\n\r\n\r\n"
    "         *  If it is necessary to stop the OLM Service Process, \r\n"
    "            run the STOPOLM program found in the directory in \r\n"
    "            which Zorvel was installed.\r\n\r\n";

namespace {

// Only the log sees rc; the caller returns exitCode, so one statement both reports and leaves.
int Fatal(const char* text, int rc, int exitCode) {
  LogWithValue(text, rc);
  return exitCode;
}

void ScheduleInternalNotes(ServiceState& state, uint32_t startTime) {
  static const char* const kFailureTexts[] = {
      "Can't schedule purge check: %d",
      "Can't schedule midnight prep: %d",
      "Can't schedule midnight rollover: %d",
      "Can't schedule activation: %d",
  };
  std::vector<NoteRecord> notes = MakeInternalNotes(startTime);
  // Text i belongs to note i: a change to the order or number of notes from MakeInternalNotes
  // needs the same change in kFailureTexts. A note that fails doesn't keep the later ones from
  // being scheduled.
  for (size_t i = 0; i < notes.size(); ++i) {
    int rc = state.actions.ScheduleNote(&notes[i]);
    if (rc != 0) LogWithValue(kFailureTexts[i], rc);
  }
}

}  // namespace

int ServiceMain() {
  SetFixedTimeZone();
  OpenLog(kRoleService);
  LogMessage("Startup!");
  auto state = std::make_unique<ServiceState>();
  state->startTime = static_cast<uint32_t>(sys::Now());

  int rc = ChangeToDatabaseDirectory(kDatabaseDirFromEnvironment | kDatabaseDirFollowWhere);
  if (rc != 0) return Fatal("FATAL ERROR! Can't change to home directory: %d", rc, 1);
  if (sys::PathExists("OLMSHUT.TMP")) sys::DeleteFile("OLMSHUT.TMP");
  rc = state->context.Load();
  if (rc != 0) return Fatal("FATAL ERROR! Can't set context: %d", rc, 1);
  rc = state->pool.InitBufferList(kDefaultBufferCount);
  if (rc != 0) return Fatal("FATAL ERROR! Can't initialize buffers: %d", rc, 1);
  const ContextRecord context = state->context.Get();
  // Has to precede the restart decision below, which reads the flags through GetSpawnFlags.
  SetSpawnFlagsFromContext(context.flags, context.flags2);

  if (!IsDetachedProcess() && !IsPmProcess() && !SpawnAsSession(kRoleService, GetSpawnFlags(), false)) {
    LogMessage("Restarting as detached process...");
    SetSpawnFlags(GetSpawnFlags() | 2);
    // The log is closed before the copy starts and opened again only if that start failed. This
    // process then carries on as the service itself, in the session.
    CloseLog();
    rc = SpawnRole(kRoleService);
    if (rc == 0) return 0;
    OpenLog(kRoleService);
    LogWithValue("Server restart failed: %d", rc);
  }
  if (!IsDetachedProcess() && !IsPmProcess()) {
    LogMessage("Running as session....");
    std::fputs(kServiceSessionBanner, stdout);
    std::fflush(stdout);
    // Without this, Ctrl+C in the session would by default end the whole service.
    std::signal(SIGINT, SIG_IGN);
  } else if (IsDetachedProcess()) {
    LogMessage("Running detached...");
  } else {
    LogMessage("Running hidden...");
  }

  // Every queue, semaphore and buffer lives in the runtime directory; one
  // that others may enter would let them read and forge requests.
  std::string runtime;
  std::string problem;
  rc = sys::GetRuntimeDirectory(&runtime, &problem);
  if (rc != 0) {
    LogMessage(problem);
    return Fatal("FATAL ERROR! Runtime directory refused: %d", rc, 1);
  }

  // Made before the timer thread starts and before any note is listed, since an insertion into the
  // note list posts this signal.
  rc = state->timer.Create();
  if (rc != 0) return Fatal("FATAL ERROR! Can't create timer sem: %d", rc, 1);

  rc = OpenServiceConnection(kRoleService);
  if (rc != 0) return Fatal("FATAL ERROR! No Service connection: %d", rc, 1);
  // Nothing the service writes waits for a full queue (the request loop
  // pumps what is kept).
  SetElementWriter(WriteWithoutWaiting);
  // This service numbers its requests to the keeper afresh.
  ResetAppliedMark(false);

  PropagateContext(*state, kRoleReporter, static_cast<uint16_t>(GetRolePid(kRoleReporter)));

  NoteTimer timer(*state);
  if (timer.Start() != 0) return Fatal("FATAL ERROR! Timer Thread creation: %d", -1, -1);
  // The callback only sends a code to the service's own role, so an ended holder is dealt with as
  // a received element and not on the watch's side.
  state->holders.Start([] { SendCodeToRole(kHolderEndedNotice, kRoleService, GetOwnPid()); });

  ScheduleInternalNotes(*state, state->startTime);

  RequestLoop loop(*state);
  loop.Run();

  // Timer and watch stop while the state and the connection still exist: both use the state, and
  // the watch's callback sends a notice to the service's role.
  timer.Stop();
  state->holders.Stop();
  SetElementWriter(nullptr);
  CloseServiceConnection();
  LogMessage("Shutdown!");
  CloseLog();
  return 0;
}

}  // namespace olm
