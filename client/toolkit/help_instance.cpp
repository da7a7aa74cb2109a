/*
 * Connects the client to the platform's help manager: it creates one help instance, ties windows
 * to it and turns help requests into panel numbers. CreateHelpInstance must succeed before the
 * other calls have an effect, since they work on the instance it stores. Messages coming back from
 * the help manager go through HandleHelpManagerMessage, which picks a panel and passes it to
 * DisplayHelpPanel, or reports an error in a box.
 */
#include "client/toolkit/help_instance.h"

#include <atomic>

#include "client/toolkit/control_states.h"
#include "client/toolkit/message_boxes.h"
#include "platform/system/file.h"

namespace olm {
namespace {

constexpr LONG kHelpErrorMessage = -999;  // "Sorry, cannot display help information."
constexpr ULONG kDefaultHelpPanel = 790;

std::atomic<bool> g_enabled{true};
// Window-thread state.
HWND g_instance = 0;
HAB g_hab = 0;
bool g_errorShowing = false;

USHORT WindowId(HWND window) { return window ? WinQueryWindowUShort(window, QWS_ID) : 0; }

}  // namespace

void SetHelpEnabled(bool enabled) { g_enabled = enabled; }
bool IsHelpEnabled() { return g_enabled; }

int CreateHelpInstance(HAB hab, HWND appWindow, const std::string& title, const std::string& helpFile) {
  if (!g_enabled) return -1;
  std::string path = sys::ProgramDirectory();
  if (!path.empty() && path.back() != '/') path += '/';
  path += helpFile;
  std::string windowTitle = title.empty() ? "Zorvel - Help" : title;
  HELPINIT init{};
  init.cb = sizeof init;
  init.pszHelpWindowTitle = windowTitle.data();
  init.fShowPanelId = 0;
  init.pszHelpLibraryName = path.data();
  const HWND instance = WinCreateHelpInstance(hab, &init);
  if (!instance) return init.ulReturnCode != 0 ? static_cast<int>(init.ulReturnCode) : -999;
  // The instance is stored only once it is associated; on failure it is destroyed here, so
  // g_instance never refers to a half-made one.
  if (!WinAssociateHelpInstance(instance, appWindow)) {
    WinDestroyHelpInstance(instance);
    return -999;
  }
  g_instance = instance;
  g_hab = hab;
  return 0;
}

int DestroyHelpInstance(HWND window) {
  if (!g_instance) return 0;
  int rc = 0;
  if (window && WinIsWindow(g_hab, window) && !WinAssociateHelpInstance(0, window)) rc = -1;
  if (!WinDestroyHelpInstance(g_instance)) rc = -1;
  // Cleared even when a step above failed, so a second call returns 0 and does not destroy the
  // same handle twice.
  g_instance = 0;
  return rc;
}

int AssociateHelpInstance(HWND window) {
  if (!g_enabled || !g_instance) return -1;
  return WinAssociateHelpInstance(g_instance, window) ? 0 : -1;
}

MRESULT SendHelpMessage(ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (!g_instance) return nullptr;
  return WinSendMsg(g_instance, msg, mp1, mp2);
}

MRESULT SendHelpRequest(ULONG msg) { return SendHelpMessage(msg, nullptr, nullptr); }

void DisplayHelpPanel(LONG id) {
  // The low 16 bits are read as signed, so a negative message id gives the same panel even after
  // passing through a USHORT: -201 and 65335 both become 30000 + 201 = 30201.
  const SHORT asShort = static_cast<SHORT>(id);
  LONG panel = asShort < 0 ? 30000 - asShort : id;
  const HWND focus = WinQueryFocus(HWND_DESKTOP);
  // When the panel is just the focus control's window id, the control's logical id takes its
  // place, if it has one.
  if (focus && WindowId(focus) == static_cast<USHORT>(panel)) {
    const ULONG logical = GetLogicalControlId(focus);
    if (logical != 0 && logical != static_cast<ULONG>(panel)) panel = static_cast<LONG>(logical);
  }
  SendHelpMessage(HM_DISPLAY_HELP, MPFROMLONG(static_cast<ULONG>(panel)), MPFROMSHORT(HM_RESOURCEID));
}

void HandleHelpCommand(ULONG id) {
  if (id == 195) DisplayHelpPanel(0);
}

MRESULT HandleHelpManagerMessage(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case HM_INFORM:
      HandleHelpCommand(LONGFROMMP(mp1));
      return MRFROMSHORT(TRUE);
    case HM_HELPSUBITEM_NOT_FOUND: {
      const USHORT kind = SHORT1FROMMP(mp1);
      const USHORT windowId = SHORT1FROMMP(mp2);
      const USHORT controlId = SHORT2FROMMP(mp2);
      if (controlId == FID_CLIENT) return MRFROMSHORT(FALSE);  // extended help
      const SHORT signedWindowId = static_cast<SHORT>(windowId);
      LONG panel;
      // A window id from -999 to -100 is a message id, so the window rather than the control
      // decides the panel: 65335 reads as -201 and ends as panel 30201. Control id 0xFFFF also
      // falls back to the window.
      if ((kind == HLPM_WINDOW && signedWindowId >= -999 && signedWindowId <= -100) || controlId == 0xFFFF) {
        panel = signedWindowId;
      } else {
        panel = controlId;
        const HWND focus = WinQueryFocus(HWND_DESKTOP);
        if (focus && WindowId(focus) == controlId) {
          if (const ULONG logical = GetLogicalControlId(focus)) panel = static_cast<LONG>(logical);
        }
      }
      DisplayHelpPanel(panel);
      return MRFROMSHORT(TRUE);
    }
    case HM_EXT_HELP_UNDEFINED: {
      const USHORT active = WindowId(WinQueryActiveWindow(HWND_DESKTOP));
      // These four windows have a panel numbered like their own id; with another window active, or
      // none, the default panel is shown.
      const bool own = active == 1023 || active == 1025 || active == 1027 || active == 1041;
      DisplayHelpPanel(own ? active : kDefaultHelpPanel);
      return MRFROMSHORT(FALSE);
    }
    case HM_ERROR: {
      const ULONG code = LONGFROMMP(mp1);
      // The flag drops help errors that arrive while the box is up, since its message loop can
      // bring in further ones and would stack boxes.
      if (code == HMERR_NO_HELP_ITEM || code == HMERR_HELPSUBITEM_NOT_FOUND || g_errorShowing) {
        return MRFROMSHORT(FALSE);
      }
      g_errorShowing = true;
      ShowErrorMessage(g_hab, window, kBoxNoHelp, kHelpErrorMessage, nullptr);
      g_errorShowing = false;
      return MRFROMSHORT(FALSE);
    }
    default:
      return MRFROMSHORT(TRUE);
  }
}

}  // namespace olm
