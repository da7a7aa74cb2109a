/*
 * Passes control between the window thread and one worker thread by counted releases. The worker
 * takes a release, runs an installation and goes round again while `state` asks for a restart;
 * otherwise it reports the end and stops. CreateWorkerEvent must come before StartInstallWorker,
 * which refuses a block without a semaphore.
 */
#include "installer/install_worker.h"

#include <thread>

#include "foundation/diagnostic_log.h"
#include "installer/install_run.h"
#include "installer/status_line.h"
#include "platform/system/result_codes.h"

namespace olm {

int CreateWorkerEvent(WorkerBlock* block) {
  const int rc = sys::CreateEventSemaphore("", false, &block->event);
  if (rc != sys::kOk) LogWithValue("Thread Semaphore Create Error.", rc);
  return rc;
}

void ReleaseWorker(WorkerBlock* block) {
  // Counted before the post: in the other order the worker could wake, find no new release, reset
  // the semaphore and sleep on.
  block->releases.fetch_add(1);
  sys::PostEventSemaphore(block->event);
}

int WaitForRelease(WorkerBlock* block) {
  // With 2 releases given and 1 taken this returns without waiting and leaves 2 taken.
  while (block->releases.load() == block->taken) {
    const int rc = sys::WaitEventSemaphore(block->event, sys::kWaitForever);
    if (rc != sys::kOk) return rc;
    // The count decides; the reset only readies the next wait.
    sys::ResetEventSemaphore(block->event);
  }
  ++block->taken;
  return 0;
}

uint32_t AskMainWindow(WorkerBlock* block, ULONG msg, const std::string& text) {
  // The posted message carries only a pointer, so the text must stay in the block until the answer
  // comes.
  block->message = text;
  if (!block->clientWindow ||
      !WinPostMsg(block->clientWindow, msg, MPFROMP(block->message.c_str()), MPFROMP(block))) {
    block->state = kWorkerRestart;
    block->answer = kWorkerGoOn;
    return kWorkerRestart;
  }
  WaitForRelease(block);
  return block->state.load();
}

void InstallWorkerThread(WorkerBlock* block) {
  while (block->state.load() == kWorkerRestart) {
    block->state = kWorkerGoOn;
    if (WaitForRelease(block) != 0 || block->quit) return;
    RunInstallation(block);
    if (block->quit) return;
  }
  PostStatusText("");
  if (block->clientWindow) WinPostMsg(block->clientWindow, UM_INSTALL_DONE, nullptr, nullptr);
}

namespace {
std::thread g_workerThread;
}  // namespace

int StartInstallWorker(WorkerBlock* block) {
  if (block->event == sys::kNoSemaphore) return sys::kErrorInvalidHandle;
  g_workerThread = std::thread(InstallWorkerThread, block);
  return 0;
}

void StopInstallWorker(WorkerBlock* block) {
  if (!g_workerThread.joinable()) return;
  block->quit = true;
  block->state = kWorkerRestart;  // "no" to a question
  block->answer = kWorkerGoOn;    // "cancel" to a diskette prompt
  block->clientWindow = 0;
  ReleaseWorker(block);
  // Joined before the semaphore is closed, because the worker may use it until its thread ends.
  g_workerThread.join();
  sys::CloseEventSemaphore(block->event);
  block->event = sys::kNoSemaphore;
}

}  // namespace olm
