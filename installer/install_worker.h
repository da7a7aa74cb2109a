// The hand-over between the installer's window thread and its worker
// thread, which runs the installations (install_run.h).
//
// The worker waits for a release; the window thread releases it to start a
// run and to answer each question the run posts. A release is counted, so
// one given before the worker has started to wait (the unattended start
// gives it right after the window is made) is never lost: the event
// semaphore exists before the thread starts, and the worker compares the
// releases given with those it has taken rather than trusting the
// semaphore's state alone.
//
// `state` and `answer` are written by the window thread before it releases
// and read by the worker only after its wait returned.
#ifndef INSTALLER_INSTALL_WORKER_H_
#define INSTALLER_INSTALL_WORKER_H_

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/gui/pm.h"
#include "platform/system/event_semaphore.h"

namespace olm {

// The installer's message box results, used as the worker's states.
inline constexpr uint32_t kWorkerRestart = 21;  // (re)start when released; the run was abandoned
inline constexpr uint32_t kWorkerGoOn = 22;     // the run goes on, or is over

// Private messages of the installer's client window.
inline constexpr ULONG UM_INSTALL_START = 4097;
inline constexpr ULONG UM_INSTALL_DONE = 4098;
inline constexpr ULONG UM_INSTALL_ERROR = 4099;
inline constexpr ULONG UM_INSTALL_CONFIRM = 4100;
inline constexpr ULONG UM_INSTALL_DISKETTE = 4102;

struct WorkerBlock {
  HWND clientWindow = 0;
  sys::EventSemaphoreHandle event = sys::kNoSemaphore;
  std::atomic<uint32_t> state{kWorkerRestart};
  std::atomic<uint32_t> answer{kWorkerRestart};
  std::atomic<uint32_t> releases{0};  // given by the window thread
  std::atomic<bool> quit{false};      // the process ends: no further run
  uint32_t taken = 0;                 // taken by the worker
  // The text of the question or error the worker posted; read by the window
  // thread while the worker waits.
  std::string message;
};

// Creates the block's event semaphore (before the worker starts).
int CreateWorkerEvent(WorkerBlock* block);
// Window thread: one release.
void ReleaseWorker(WorkerBlock* block);
// Worker: waits until a release it has not taken yet, and takes it.
int WaitForRelease(WorkerBlock* block);
// Worker: posts `msg` with `text` to the window and waits for the answer;
// gives `state` afterwards. Without a window, answers kWorkerRestart at once
// (a question nobody can answer is a "no").
uint32_t AskMainWindow(WorkerBlock* block, ULONG msg, const std::string& text);

// The worker thread's body: waits for each go and runs an installation,
// until a run is over; then clears the status line and posts
// UM_INSTALL_DONE.
void InstallWorkerThread(WorkerBlock* block);
// Starts the thread.
int StartInstallWorker(WorkerBlock* block);
// Ends the thread before the process ends: a waiting worker is released
// with "no" to any question it asked, runs nothing more and is joined (a
// run under way is let finish its current step).
void StopInstallWorker(WorkerBlock* block);

}  // namespace olm

#endif  // INSTALLER_INSTALL_WORKER_H_
