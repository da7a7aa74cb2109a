/*
 * Runs the installer from its client window's message procedure. Creation sets up the status line,
 * worker and ruler and posts UM_INSTALL_START, which opens the wizard or, unattended, releases the
 * worker directly. The worker then posts its questions, errors and end back here; a question is
 * answered by setting the shared worker block and releasing the worker once. A refused question or
 * an error leads back to UM_INSTALL_START, while UM_INSTALL_DONE records the target after a
 * success and closes the window.
 */
#include "installer/install_window.h"

#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "foundation/diagnostic_log.h"
#include "installer/install_config.h"
#include "installer/install_log.h"
#include "installer/install_progress.h"
#include "installer/install_run.h"
#include "installer/install_strings.h"
#include "installer/install_worker.h"
#include "installer/prog_rule.h"
#include "installer/status_line.h"
#include "installer/wizard.h"
#include "installer/wizard_ids.h"

namespace olm {

namespace {

constexpr char kProfileApp[] = "Vexmoor Zorvel";
constexpr char kProfileKey[] = "Path";
constexpr ULONG kFrameClientId = 0x8008;

WorkerBlock g_worker;
std::string g_messageTitle = "Zorvel";
HAB g_hab = 0;
HPOINTER g_waitPointer = 0;
// True only for a pointer loaded from the resources; the system's own wait pointer must not be
// destroyed.
bool g_ownWaitPointer = false;
LONG g_averageCharWidth = 0;
LONG g_maxBaselineExtent = 0;

ULONG Box(HWND owner, const std::string& text, ULONG style) {
  return WinMessageBox(HWND_DESKTOP, owner, text.c_str(), g_messageTitle.c_str(), 0, style | MB_MOVEABLE);
}

void OnCreate(HWND hwnd) {
  g_waitPointer = WinQuerySysPointer(HWND_DESKTOP, SPTR_WAIT, FALSE);
  if (!g_waitPointer) {
    g_waitPointer = WinLoadPointer(HWND_DESKTOP, 0, ID_WAIT_POINTER);
    g_ownWaitPointer = g_waitPointer != 0;
  }
  HPS hps = WinGetPS(hwnd);
  FONTMETRICS fm{};
  if (hps) {
    GpiQueryFontMetrics(hps, sizeof(fm), &fm);
    WinReleasePS(hps);
  }
  g_averageCharWidth = fm.lAveCharWidth;
  g_maxBaselineExtent = fm.lMaxBaselineExt;
  // Posted and not sent, so it is handled from the message queue after this setup has made the
  // worker, the default target and the ruler.
  WinPostMsg(hwnd, UM_INSTALL_START, nullptr, nullptr);
  CreateStatusLine(g_hab, hwnd);
  g_worker.clientWindow = hwnd;
  g_worker.state = kWorkerRestart;
  g_worker.answer = kWorkerRestart;
  g_worker.quit = false;
  g_worker.releases = 0;
  g_worker.taken = 0;
  // The semaphore exists before the thread, so no release can be lost.
  if (CreateWorkerEvent(&g_worker) == 0) StartInstallWorker(&g_worker);
  SetDefaultTargetPath();
  CreateProgRule(g_hab, hwnd);
  ShowProgRule(hwnd, -1, TRUE);
  SetupProgRule(hwnd, -1, 0, 100, 1);
  SetProgressWindow(g_hab, hwnd);
}

void OnDone(HWND hwnd) {
  SetProgressPosition(100);
  ShowProgress(false);
  // Only an installation that went through is recorded as the installed
  // copy (a failed unattended run also ends here).
  if (LastRunNotes().succeeded && Settings().exitCode == 0) {
    // The profile gets the path in the form the run used, not the text as typed.
    const std::string target = CompleteDirectory(WizardValues().target);
    PrfWriteProfileString(HINI_USERPROFILE, kProfileApp, kProfileKey, target.c_str());
  }
  if (!Settings().unattendedMode) {
    WinDlgBox(HWND_DESKTOP, hwnd, &CompleteDialogProcedure, 0, ID_WIZARD_DIALOG, nullptr);
  }
  WinSendMsg(hwnd, WM_CLOSE, nullptr, nullptr);
}

}  // namespace

WorkerBlock* InstallWorker() { return &g_worker; }
HAB InstallAnchorBlock() { return g_hab; }
void SetInstallAnchorBlock(HAB hab) { g_hab = hab; }

void SetMessageBoxTitle(const std::string& title) { g_messageTitle = title; }

ULONG AskInstallQuestion(HWND owner, const std::string& text) {
  const ULONG r = Box(owner, text, MB_YESNO | MB_QUERY | MB_DEFBUTTON2);
  return (r == MBID_YES || r == MBID_OK || r == MBID_ENTER) ? kWorkerRestart : kWorkerGoOn;
}

ULONG ShowErrorBox(HWND owner, const std::string& text) {
  Box(owner, text, MB_CANCEL | MB_CRITICAL);
  return 12;
}

ULONG AskForDiskette(HWND owner, const std::string& text) {
  // Every result but Cancel counts as OK.
  return Box(owner, text, MB_OKCANCEL | MB_INFORMATION) == MBID_CANCEL ? kWorkerGoOn : kWorkerRestart;
}

MRESULT ClientProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE:
      OnCreate(hwnd);
      return nullptr;
    case WM_SIZE: {
      const LONG width = SHORT1FROMMP(mp2);
      PostStatusLinePlace(hwnd);
      // The ruler leaves two average characters of the width free: at 640 wide with characters of
      // 8 it gets 624. With a line height of 16 it is 64 high.
      SetProgRuleGeometry(hwnd, -1, -1, -1, width - 2 * g_averageCharWidth, 4 * g_maxBaselineExtent);
      return nullptr;
    }
    case WM_PAINT: {
      RECTL update;
      HPS hps = WinBeginPaint(hwnd, 0, &update);
      if (hps) {
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        FillColorRect(hps, all, GetSchemeColor(1, 0));
        WinEndPaint(hps);
      }
      return nullptr;
    }
    case WM_MOUSEMOVE:
      // Returning without the default procedure keeps the wait pointer from being replaced by the
      // normal arrow.
      WinSetPointer(HWND_DESKTOP, g_waitPointer);
      return nullptr;
    case WM_FOCUSCHANGE:
      // Acts only when the focus is gained. The client's own id is passed over, so that focus on
      // the empty client does not change the hint.
      if (SHORT1FROMMP(mp2)) {
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        const ULONG id = focus ? WinQueryWindowUShort(focus, QWS_ID) : 0;
        if (id != kFrameClientId) PostStatusHint(id);
      }
      break;
    case WM_DESTROY:
      if (g_ownWaitPointer) WinDestroyPointer(g_waitPointer);
      g_waitPointer = 0;
      // From here on progress calls only keep their numbers, so a worker still running posts
      // nothing to a ruler that is gone.
      SetProgressWindow(0, 0);
      break;
    case UM_INSTALL_START:
      if (Settings().unattendedMode) {
        // The values are read and logged before the release, because the worker may begin the run
        // at once.
        ReadWizardValues(0);
        LogInstallOptions();
        g_worker.state = kWorkerRestart;
        ReleaseWorker(&g_worker);
        ShowProgress(true);
      } else if (WinDlgBox(HWND_DESKTOP, hwnd, &DialogProcedure, 0, ID_WIZARD_DIALOG, nullptr) ==
                 ID_WIZARD_CANCEL) {
        WinSendMsg(hwnd, WM_CLOSE, nullptr, nullptr);
      }
      return nullptr;
    case UM_INSTALL_DONE:
      OnDone(hwnd);
      return nullptr;
    case UM_INSTALL_ERROR:
      ShowProgress(false);
      // The text lies in the worker block. It stays unchanged while the box is up, since the
      // worker waits for its next release before it writes there again.
      ShowErrorBox(hwnd, static_cast<const char*>(PVOIDFROMMP(mp1)));
      g_worker.state = kWorkerRestart;
      WinPostMsg(hwnd, UM_INSTALL_START, nullptr, nullptr);
      return nullptr;
    case UM_INSTALL_CONFIRM:
      ShowProgress(false);
      // The same numbers mean opposite things here: the box gives kWorkerRestart (21) for Yes, but
      // in `state` 21 means abandoned. Yes therefore becomes kWorkerGoOn (22), and No becomes 21.
      if (AskInstallQuestion(hwnd, static_cast<const char*>(PVOIDFROMMP(mp1))) == kWorkerRestart) {
        g_worker.state = kWorkerGoOn;
        ReleaseWorker(&g_worker);
        ShowProgress(true);
      } else {
        g_worker.state = kWorkerRestart;
        // Lets the worker leave the refused run and wait again; the next run needs a release of
        // its own.
        ReleaseWorker(&g_worker);
        WinPostMsg(hwnd, UM_INSTALL_START, nullptr, nullptr);
      }
      return nullptr;
    case UM_INSTALL_DISKETTE: {
      HoldProgress(true);
      const ULONG answer = AskForDiskette(hwnd, static_cast<const char*>(PVOIDFROMMP(mp1)));
      // `state` says go on even after Cancel; the choice travels in `answer` alone, so whoever
      // asks for a diskette must read that.
      g_worker.state = kWorkerGoOn;
      g_worker.answer = answer;
      HoldProgress(false);
      ReleaseWorker(&g_worker);
      return nullptr;
    }
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace olm
