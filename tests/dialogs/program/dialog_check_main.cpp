// dialog-check: opens every dialog template of the client's, the memo
// editor's and the installer's resources, one after the other, on the
// screen Qt gives it (the tests use the offscreen platform at scale 1 and
// 2), and reports every layout fault (tests/dialogs/dialog_layout.h).
//
//   dialog-check [--png DIR]
//
// Prints "scale N", then one line per fault:
//   zorvel 2300 "View": control 521 "~Date of schedule:": reaches into ...
// and ends with 0 when there is none, 1 when there is one, 2 when a dialog
// cannot be opened. With --png it also saves each dialog as
// DIR/<module>-<id>.png, as drawn.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "client/views/client_views.h"
#include "platform/gui/core/surface.h"
#include "platform/gui/pm.h"
#include "platform/gui/qt/canvas_qimage.h"
#include "tests/dialogs/dialog_layout.h"

extern "C" const gui::ResourceModule* olm_resources_zorvel();
extern "C" const gui::ResourceModule* olm_resources_scriban();
extern "C" const gui::ResourceModule* olm_resources_install();

namespace {

struct Module {
  const char* name;
  const gui::ResourceModule* (*tables)();
  HMODULE handle;  // each module is searched by a handle of its own: their ids overlap
};

constexpr Module kModules[] = {
    {"zorvel", &olm_resources_zorvel, 101},
    {"scriban", &olm_resources_scriban, 102},
    {"install", &olm_resources_install, 103},
};

bool SavePng(HWND dialog, const std::string& path) {
  bool ok = false;
  gui::WithWindowCanvas(dialog, [&](gui::Canvas* c) {
    if (c) ok = gui::qt::SaveCanvasPng(c, QString::fromStdString(path));
  });
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string png_dir;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0 && i + 1 < argc) {
      png_dir = argv[++i];
    } else {
      std::fprintf(stderr, "usage: dialog-check [--png DIR]\n");
      return 2;
    }
  }
  if (!png_dir.empty()) std::filesystem::create_directories(png_dir);
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 100);
  olm::RegisterTimeRuleClass();
  std::printf("scale %d\n", gui::qt::ScreenCanvasScale());
  // The dialogs' owner: texts with "%n" ask it for their substitutes.
  ULONG fcf = 0;
  const HWND owner = WinCreateStdWindow(HWND_DESKTOP, 0, &fcf, nullptr, "", 0, 0, 1, nullptr);
  int faults = 0, failures = 0;
  for (const Module& m : kModules) {
    const gui::ResourceModule* tables = m.tables();
    gui::RegisterResourceModule(tables, m.handle);
    for (uint32_t i = 0; i < tables->dialog_count; ++i) {
      const gui::DialogTemplate& t = tables->dialogs[i];
      const char* title = t.items[0].text ? t.items[0].text : "";
      const std::string name = std::string(m.name) + " " + std::to_string(t.id) + " \"" + title + "\"";
      const HWND dialog = WinLoadDlg(HWND_DESKTOP, owner, &WinDefDlgProc, m.handle, t.id, nullptr);
      if (!dialog) {
        std::printf("%s: cannot be opened\n", name.c_str());
        ++failures;
        continue;
      }
      WinSetWindowPos(dialog, HWND_TOP, 0, 0, 0, 0, SWP_SHOW | SWP_ZORDER | SWP_ACTIVATE);
      gui::PumpUntilIdle();
      for (const olm::dialogs::LayoutFault& f : olm::dialogs::CheckDialogLayout(dialog)) {
        std::printf("%s: %s\n", name.c_str(), olm::dialogs::Describe(f).c_str());
        ++faults;
      }
      if (!png_dir.empty()) {
        const std::string path = png_dir + "/" + m.name + "-" + std::to_string(t.id) + ".png";
        if (!SavePng(dialog, path)) std::printf("%s: cannot be saved as %s\n", name.c_str(), path.c_str());
      }
      WinDestroyWindow(dialog);
    }
  }
  WinDestroyWindow(owner);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  std::printf("%d faults\n", faults);
  return failures ? 2 : (faults ? 1 : 0);
}
