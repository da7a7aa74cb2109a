/*
 * Drives the installer's wizard dialog and its completion page from one step counter. A dialog
 * procedure sets the counter at WM_INITDLG and hands it to SetUpWizardPage, which arranges the
 * controls for that step, fills in the page's text and moves the counter on; OK in the wizard
 * repeats this. Once the entered values have been read, the worker is released to do the
 * installation and the dialog closes. The choices live in WizardValues(), so SetDefaultTargetPath
 * has to fill them before the wizard proposes a directory.
 */
#include "installer/wizard.h"

#include <algorithm>

#include "client/core/path_parts.h"
#include "client/toolkit/system_menu.h"
#include "client/toolkit/window_relations.h"
#include "installer/install_config.h"
#include "installer/install_paths.h"
#include "installer/install_progress.h"
#include "installer/install_run.h"
#include "installer/install_strings.h"
#include "installer/install_window.h"
#include "installer/install_worker.h"
#include "installer/startup_script.h"
#include "installer/wizard_ids.h"
#include "platform/system/exit_list.h"
#include "platform/system/file.h"

namespace olm {

namespace {

constexpr size_t kMaxPageLine = 80;
constexpr size_t kMaxTargetPath = 400;
// Steps of the counter after the pages 0 to 2: at 3 the controls are read, and at 4 the run
// starts. The completion page lies apart at 9, where OK in the wizard cannot take the counter.
constexpr int kReadingStep = 3;
constexpr int kStartRun = 4;
constexpr int kCompletionPage = 9;

// The step to set up next, so one more than the page on show: 1 during the introduction, 10 on the
// completion page. Both dialog procedures write it, so their dialogs must not be up at the same
// time.
int g_counter = 0;

void Show(HWND dialog, ULONG id, bool show) { WinShowWindow(WinWindowFromID(dialog, id), show); }

// The last page has only OK: it goes below the page's last line of text,
// at the dialog's right edge (where the other pages hold OK and Cancel
// above the text, beside the question).
void PlaceOkBelowText(HWND dialog) {
  const HWND ok = WinWindowFromID(dialog, ID_WIZARD_OK);
  SWP button{}, line{};
  if (!ok || !WinQueryWindowPos(ok, &button)) return;
  LONG below = -1;  // the bottom of the lowest line that shows text
  for (ULONG id = ID_WIZARD_LINE1; id <= ID_WIZARD_LINE_LAST; ++id) {
    const HWND text = WinWindowFromID(dialog, id);
    // Its own style: the dialog itself is not shown yet.
    if (!text || !(WinQueryWindowULong(text, QWL_STYLE) & WS_VISIBLE) || WinQueryWindowTextLength(text) == 0) continue;
    // y counts upwards from the dialog's bottom, so the lowest line has the smallest y.
    if (WinQueryWindowPos(text, &line) && (below < 0 || line.y < below)) below = line.y;
  }
  if (below < 0) return;
  // With a button 30 high and the lowest line at 100, the gap is 10 and OK moves to 100 - 10 - 30
  // = 60. The maximum below keeps it off the bottom edge when the text reaches far down.
  const LONG gap = button.cy / 3;
  // Above the text lines, which may reach across where it now stands.
  WinSetWindowPos(ok, HWND_TOP, button.x, std::max<LONG>(gap, below - gap - button.cy), 0, 0, SWP_MOVE | SWP_ZORDER);
}

// The search goes on behind the inserted text, so a replacement that itself contains the mark does
// not loop without end. The mark must not be empty, as that would match everywhere.
void ReplaceAll(std::string* line, const std::string& from, const std::string& to) {
  size_t at = 0;
  while ((at = line->find(from, at)) != std::string::npos) {
    line->replace(at, from.size(), to);
    at += to.size();
  }
}

std::string DialogText(HWND dialog, ULONG id, size_t max) {
  std::string text(max + 1, '\0');
  const ULONG n = WinQueryDlgItemText(dialog, id, static_cast<LONG>(text.size()), text.data());
  text.resize(std::min<size_t>(n, max));
  return text;
}

// Puts the lines into consecutive controls from firstStatic on. Lines beyond ID_WIZARD_LINE_LAST
// are dropped, and controls past the end of the text keep what they held, so a page shorter than
// the one before it needs blank lines in its text to clear the rest.
void FillPageText(HWND dialog, int pageText, ULONG firstStatic) {
  const gui::DataTemplate* data = gui::FindDataResource(0, RT_PAGE_TEXT, static_cast<uint32_t>(pageText));
  if (!data) return;
  const std::vector<std::string> lines =
      SplitPageText(reinterpret_cast<const char*>(data->data), data->size);
  ULONG id = firstStatic;
  for (const std::string& line : lines) {
    if (id > ID_WIZARD_LINE_LAST) break;
    const std::string text = SubstitutePageLine(line, GetConfigLine(kConfigSpaceText),
                                                GetConfigLine(kConfigNewVersion), GetConfigLine(kConfigOldestVersion));
    WinSetDlgItemText(dialog, id++, text.c_str());
  }
}

}  // namespace

// Only the first 1.5M is replaced, and only if there is a space text; the version marks are
// replaced wherever they occur, even by nothing. The length is cut last, since the substitutes can
// make the line longer.
std::string SubstitutePageLine(const std::string& line, const std::string& spaceText,
                               const std::string& newVersion, const std::string& oldestVersion) {
  std::string out = line;
  const size_t at = out.find("1.5M");
  if (at != std::string::npos && !spaceText.empty()) out.replace(at, 4, spaceText);
  ReplaceAll(&out, "v.vv", newVersion);
  ReplaceAll(&out, "o.oo", oldestVersion);
  if (out.size() > kMaxPageLine) out.resize(kMaxPageLine);
  return out;
}

// A carriage return ends a line, and a line feed right after it is swallowed. Blank lines are kept
// because a line's position decides which control it goes to. NUL or Ctrl-Z ends the text; a last
// line without a carriage return counts only if it has characters.
std::vector<std::string> SplitPageText(const char* data, size_t size) {
  std::vector<std::string> lines;
  std::string line;
  bool pending = false;
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\0' || c == '\x1a') break;
    if (c == '\r') {
      lines.push_back(line);
      line.clear();
      pending = false;
      if (i + 1 < size && data[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
    pending = true;
  }
  if (pending) lines.push_back(line);
  return lines;
}

int WizardPageCounter() { return g_counter; }

// Carries out the step that *counter names, then advances it. Where title, label or pageText stays
// 0, as in the reading step, the dialog keeps its present text.
int SetUpWizardPage(HWND dialog, int* counter) {
  const bool update = Settings().updateMode;
  const bool iconWording = Settings().desktopIconWording;
  int title = 0, label = 0, pageText = 0;
  ULONG firstStatic = ID_WIZARD_LINE1;
  switch (*counter) {
    case 0:
      title = IDS_PAGE_INTRODUCTION;
      pageText = update ? ID_TEXT_UPDATE_INTRODUCTION : ID_TEXT_INTRODUCTION;
      for (ULONG id : {ID_WIZARD_LABEL, ID_WIZARD_YES, ID_WIZARD_NO, ID_WIZARD_TARGET, ID_WIZARD_COMPLETION_PATH}) {
        Show(dialog, id, false);
      }
      Show(dialog, ID_WIZARD_LINE1, true);
      break;
    case 1: {
      title = update ? IDS_PAGE_UPDATE_DIRECTORY : IDS_PAGE_DIRECTORY;
      label = IDS_LABEL_DIRECTORY;
      pageText = update ? ID_TEXT_UPDATE_DIRECTORY : ID_TEXT_DIRECTORY;
      // The startup page may be passed over, so Yes is checked already here: ReadWizardValues then
      // still finds the startup update wanted.
      WinCheckButton(dialog, ID_WIZARD_YES, 1);
      WinCheckButton(dialog, ID_WIZARD_NO, 0);
      const int limit = std::min<int>(static_cast<int>(kMaxTargetPath), GetMaxPathLength() - 14);
      WinSendDlgItemMsg(dialog, ID_WIZARD_TARGET, EM_SETTEXTLIMIT, MPFROMSHORT(static_cast<USHORT>(limit)), nullptr);
      WinSetDlgItemText(dialog, ID_WIZARD_TARGET, WizardValues().target.c_str());
      Show(dialog, ID_WIZARD_LABEL, true);
      Show(dialog, ID_WIZARD_TARGET, true);
      for (ULONG id : {ID_WIZARD_YES, ID_WIZARD_NO, ID_WIZARD_LINE1}) Show(dialog, id, false);
      firstStatic = ID_WIZARD_LINE1 + 1;
      WinSetFocus(HWND_DESKTOP, WinWindowFromID(dialog, ID_WIZARD_TARGET));
      break;
    }
    case 2:
      title = IDS_PAGE_STARTUP;
      label = IDS_LABEL_STARTUP;
      pageText = ID_TEXT_STARTUP;
      WinCheckButton(dialog, ID_WIZARD_YES, WizardValues().skipStartupUpdate ? 0 : 1);
      WinCheckButton(dialog, ID_WIZARD_NO, WizardValues().skipStartupUpdate ? 1 : 0);
      Show(dialog, ID_WIZARD_YES, true);
      Show(dialog, ID_WIZARD_NO, true);
      Show(dialog, ID_WIZARD_TARGET, false);
      Show(dialog, ID_WIZARD_LINE1, true);
      break;
    case kReadingStep: {
      // The target field is hidden by now if the startup page was shown, but it still holds its
      // text.
      ReadWizardValues(dialog);
      // As typed: Linux paths are case-sensitive.
      WizardValues().completionPath = DialogText(dialog, ID_WIZARD_TARGET, 79);
      break;
    }
    case kCompletionPage:
      title = update ? IDS_PAGE_UPDATE_COMPLETE : IDS_PAGE_COMPLETE;
      label = update ? IDS_LABEL_UPDATE_COMPLETE : (iconWording ? IDS_LABEL_COMPLETE_ICON : IDS_LABEL_COMPLETE);
      pageText = update ? ID_TEXT_UPDATE_COMPLETE : (iconWording ? ID_TEXT_COMPLETE_ICON : ID_TEXT_COMPLETE);
      for (ULONG id : {ID_WIZARD_YES, ID_WIZARD_NO, ID_WIZARD_TARGET, ID_WIZARD_LINE1, ID_WIZARD_CANCEL}) {
        Show(dialog, id, false);
      }
      Show(dialog, ID_WIZARD_COMPLETION_PATH, true);
      WinSetDlgItemText(dialog, ID_WIZARD_COMPLETION_PATH, WizardValues().completionPath.c_str());
      firstStatic = ID_WIZARD_LINE1 + 1;
      break;
    default:
      break;
  }
  ++*counter;
  if (title) WinSetWindowText(dialog, InstallString(title));
  if (label) WinSetDlgItemText(dialog, ID_WIZARD_LABEL, InstallString(label));
  if (pageText) FillPageText(dialog, pageText, firstStatic);
  // The counter has already moved on, hence the + 1. This has to follow FillPageText, as the
  // button's place depends on which lines hold text.
  if (*counter == kCompletionPage + 1) PlaceOkBelowText(dialog);
  WinShowWindow(dialog, TRUE);
  return 0;
}

MRESULT DialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      TrimSystemMenu(hwnd);
      g_counter = 0;
      SetUpWizardPage(hwnd, &g_counter);
      PositionWindowNear(hwnd, WinQueryWindow(hwnd, QW_OWNER), 500, 500);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_WIZARD_OK:
          if (g_counter < kStartRun) {
            // Without the startup option step 2 is passed over: the counter goes to 3, and this
            // same OK reads the values and starts the run.
            if (g_counter == 2 && !(Settings().optionBits & kOptionStartupUpdate)) ++g_counter;
            SetUpWizardPage(hwnd, &g_counter);
            if (g_counter >= kStartRun) {
              WorkerBlock* block = InstallWorker();
              // The state is set before the release, so that it is in place when the worker wakes.
              block->state = kWorkerRestart;
              ReleaseWorker(block);
              ShowProgress(true);
              WinDismissDlg(hwnd, ID_WIZARD_OK);
            }
          }
          return nullptr;
        case ID_WIZARD_CANCEL:
        case DID_CANCEL:
          WinDismissDlg(hwnd, ID_WIZARD_CANCEL);
          return nullptr;
        default:
          return nullptr;
      }
    case WM_SYSCOMMAND:
      if (SHORT1FROMMP(mp1) == SC_CLOSE) {
        // Closing from the system menu takes the same way as Cancel.
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(ID_WIZARD_CANCEL), nullptr);
        return nullptr;
      }
      break;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

MRESULT CompleteDialogProcedure(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_INITDLG:
      TrimSystemMenu(hwnd);
      g_counter = kCompletionPage;
      SetUpWizardPage(hwnd, &g_counter);
      PositionWindowNear(hwnd, WinQueryWindow(hwnd, QW_OWNER), 500, 500);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case ID_WIZARD_OK:
        case ID_WIZARD_CANCEL:
        case DID_CANCEL:
          // The dialog's result is ID_WIZARD_CANCEL for OK too, so it does not tell which button
          // was pressed.
          WinDismissDlg(hwnd, ID_WIZARD_CANCEL);
          return nullptr;
        default:
          return nullptr;
      }
    case WM_SYSCOMMAND:
      if (SHORT1FROMMP(mp1) == SC_CLOSE) {
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(ID_WIZARD_CANCEL), nullptr);
        return nullptr;
      }
      break;
    default:
      break;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

void SetDefaultTargetPath() {
  // A key pressed in the terminal must not leave an installation half done.
  sys::IgnoreInterruptSignals();
  RunValues& values = WizardValues();
  std::string programDirectory = sys::ProgramDirectory();
  // The size test keeps the root directory "/" from becoming empty; "/opt/x/" turns into "/opt/x".
  if (programDirectory.size() > 1 && programDirectory.back() == '/') programDirectory.pop_back();
  values.source = Settings().unattendedMode ? GetResponseValue(kResponseSource) : programDirectory;
  FindExistingInstallation(&values.existingInstallation);
  // An existing installation goes before the default path, so the wizard proposes to install over
  // it.
  values.target = values.existingInstallation.empty() ? DefaultTargetPath() : values.existingInstallation;
  values.skipStartupUpdate = false;
}

// In unattended mode the values come from the responses and the dialog is not touched; an empty
// source is also filled in among the responses themselves. Only the answer "1" asks for the
// startup update, so an empty one skips it. Otherwise the source keeps the value
// SetDefaultTargetPath gave it.
void ReadWizardValues(HWND dialog) {
  RunValues& values = WizardValues();
  if (Settings().unattendedMode) {
    if (GetResponseValue(kResponseSource).empty()) Responses()[kResponseSource] = sys::ProgramDirectory();
    values.source = GetResponseValue(kResponseSource);
    values.target = GetResponseValue(kResponseTarget);
    values.skipStartupUpdate = GetResponseValue(kResponseUpdateStartup) != "1";
    return;
  }
  values.target = DialogText(dialog, ID_WIZARD_TARGET, kMaxTargetPath);
  values.skipStartupUpdate = WinQueryButtonCheckstate(dialog, ID_WIZARD_YES) == 0;
}

}  // namespace olm
