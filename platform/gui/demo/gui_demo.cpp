// gui-demo: the window layer's demonstration. A main frame with an action
// bar menu, accelerators, a client that draws with the drawing calls
// (including an inverted box drawn outside WM_PAINT), a dialog with every
// control from a resource template, and a message box.
//
//   gui-demo                       shows the windows (needs a display)
//   gui-demo --screenshot DIR      draws them headless and saves frame.png and
//                                  dialog.png in DIR (made when missing), then ends
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/gui/controls/button.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/controls/list_box.h"
#include "platform/gui/frames/menu.h"
#include "platform/gui/frames/message_box.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "platform/gui/core/resource.h"
#include "platform/gui/services/shell.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/core/window.h"
#include "platform/gui/demo/demo_ids.h"

namespace {

// Whether the client should show the inverted box. The menu command flips it, and WM_PAINT reads
// it to decide if the box must be put back.
bool g_invert = true;
constexpr char kClientClass[] = "Demo.Client";

// Both the WM_USER that follows a paint and the menu command come here. Drawing and removing are
// the same call, so the corners must be the same each time.
void DrawInvertedBox(HWND hwnd) {
  // Drawn outside WM_PAINT: twice restores the pixels.
  HPS hps = WinGetPS(hwnd);
  if (!hps) return;
  GpiSetMix(hps, FM_INVERT);
  POINTL a{40, 40}, b{160, 100};
  GpiMove(hps, &a);
  GpiBox(hps, DRO_FILL, &b, 0, 0);
  WinReleasePS(hps);
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PAINT: {
      RECTL rc;
      HPS hps = WinBeginPaint(hwnd, 0, &rc);
      if (hps) {
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        // The whole client is filled and redrawn, whatever part rc names, which also wipes out the
        // inverted box.
        WinFillRect(hps, &all, SYSCLR_WINDOW);
        GpiSetColor(hps, CLR_DARKBLUE);
        // The origin is the lower-left corner and y grows upwards, so the text sits 30 below the
        // top edge: at y = 270 in a client 300 high.
        POINTL at{20, all.yTop - 30};
        const char* line = "Window layer demonstration: F2 dialog, F3 message box, F5 inverted box";
        GpiCharStringAt(hps, &at, static_cast<LONG>(std::strlen(line)), line);
        GpiSetColor(hps, CLR_RED);
        POINTL a{200, 30}, b{320, 110};
        GpiMove(hps, &a);
        GpiBox(hps, DRO_OUTLINEFILL, &b, 20, 20);
        GpiSetColor(hps, CLR_DARKGREEN);
        GpiSetLineType(hps, LINETYPE_DOT);
        POINTL c{20, 20}, d{all.xRight - 20, 20};
        GpiMove(hps, &c);
        GpiLine(hps, &d);
        WinEndPaint(hps);
      }
      // Posted rather than drawn here, so the box is drawn after the paint has ended. The fill has
      // just removed it, so a single inversion brings it back.
      if (g_invert) WinPostMsg(hwnd, WM_USER, nullptr, nullptr);
      return nullptr;
    }
    case WM_USER:
      DrawInvertedBox(hwnd);
      return nullptr;
    case WM_COMMAND:
      switch (SHORT1FROMMP(mp1)) {
        case IDM_DEMO_DIALOG:
          // Runs the dialog modally: the call returns only once the dialog has been dismissed.
          WinDlgBox(HWND_DESKTOP, hwnd, &WinDefDlgProc, 0, ID_DEMO_DIALOG, nullptr);
          return nullptr;
        case IDM_DEMO_MESSAGE:
          WinMessageBox(HWND_DESKTOP, hwnd, "This is a message box with the question icon.\nProceed?",
                        "Demonstration", 0, MB_YESNOCANCEL | MB_QUERY | MB_MOVEABLE);
          return nullptr;
        case IDM_DEMO_INVERT:
          g_invert = !g_invert;
          // The menu is a child of the frame and a sibling of the client, so it is reached through
          // the client's parent.
          WinCheckMenuItem(WinWindowFromID(WinQueryWindow(hwnd, QW_PARENT), FID_MENU), IDM_DEMO_INVERT, g_invert);
          // One inversion is right in both directions: it draws the box when it was off and
          // removes it when it was on, with no repaint.
          DrawInvertedBox(hwnd);
          return nullptr;
        case IDM_DEMO_ABOUT:
          WinMessageBox(HWND_DESKTOP, hwnd, "The window layer of the organizer, on Qt 6.", "About", 0,
                        MB_OK | MB_INFORMATION);
          return nullptr;
        case IDM_DEMO_EXIT:
          // Comes back to this procedure, which leaves it to WinDefWindowProc.
          WinPostMsg(hwnd, WM_CLOSE, nullptr, nullptr);
          return nullptr;
        default:
          return nullptr;
      }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

bool SavePng(HWND top, const std::string& path) {
  bool ok = false;
  // The canvas may be null; ok then stays false and the file is reported as not written.
  gui::WithWindowCanvas(top, [&](gui::Canvas* c) {
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string screenshot_dir;
  for (int i = 1; i < argc; ++i) {
    // A --screenshot with no directory after it is ignored and the windows are shown as usual.
    // When the option is repeated, the last directory counts.
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) screenshot_dir = argv[++i];
  }
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 100);
  WinRegisterClass(hab, kClientClass, &ClientProc, CS_SIZEREDRAW, 0);
  // FCF_MENU and FCF_ACCELTABLE make the frame load the menu and accelerator table that carry its
  // resource id, ID_DEMO_MAIN, so those resources must exist under that id.
  ULONG fcf = FCF_TITLEBAR | FCF_SYSMENU | FCF_MENU | FCF_SIZEBORDER | FCF_MINMAX | FCF_ACCELTABLE |
              FCF_SHELLPOSITION | FCF_TASKLIST;
  HWND client = 0;
  const char* title = gui::FindString(0, IDS_DEMO_TITLE);
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &fcf, kClientClass, title ? title : "Demo", 0, 0,
                                  ID_DEMO_MAIN, &client);
  if (!frame) {
    std::fprintf(stderr, "gui-demo: cannot make the main window\n");
    return 1;
  }
  int rc = 0;
  if (!screenshot_dir.empty()) {
    // The directory is made when missing, with its parents.
    std::error_code ec;
    std::filesystem::create_directories(screenshot_dir, ec);
    if (ec) {
      std::fprintf(stderr, "gui-demo: cannot make %s: %s\n", screenshot_dir.c_str(), ec.message().c_str());
      return 1;
    }
    // This branch has no message loop of its own, so pending messages, among them the WM_USER that
    // draws the inverted box, are handled here before the picture is saved.
    gui::PumpUntilIdle();
    // A failed picture does not stop the run: the other one is still tried, and either failure
    // makes the exit code 1.
    rc |= SavePng(frame, screenshot_dir + "/frame.png") ? 0 : 1;
    // Loaded rather than run with WinDlgBox, which would wait for a user; this way the list can be
    // filled and the dialog saved.
    HWND dlg = WinLoadDlg(HWND_DESKTOP, client, &WinDefDlgProc, 0, ID_DEMO_DIALOG, nullptr);
    HWND list = WinWindowFromID(dlg, ID_DEMO_LIST);
    for (const char* t : {"Appointment", "Meeting", "Phone call"}) {
      // LIT_END appends, so the items keep this order and index 0, selected below, is
      // "Appointment".
      WinSendMsg(list, LM_INSERTITEM, MPFROMSHORT(static_cast<USHORT>(LIT_END)), MPFROMP(t));
    }
    WinSendMsg(list, LM_SELECTITEM, MPFROMSHORT(0), MPFROMSHORT(TRUE));
    // The zero position and size are ignored, since neither SWP_MOVE nor SWP_SIZE is given.
    WinSetWindowPos(dlg, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ACTIVATE | SWP_ZORDER);
    gui::PumpUntilIdle();
    rc |= SavePng(dlg, screenshot_dir + "/dialog.png") ? 0 : 1;
    WinDestroyWindow(dlg);
  } else {
    // WinGetMsg returns FALSE for WM_QUIT, which ends the loop and leads to the clean-up below.
    QMSG qmsg;
    while (WinGetMsg(hab, &qmsg, 0, 0, 0)) WinDispatchMsg(hab, &qmsg);
  }
  // Taken down in the reverse order of creation: the window needs its queue, and the queue its
  // anchor block.
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
