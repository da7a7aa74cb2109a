// note_add_bench: adding a note as a person adds one, from the OK of the
// note entry dialog to the note's line in the summary pane. This process
// is the client program itself (its ClientMain, on Qt's offscreen
// platform, opening the week view) over the real service, keeper and
// reporter, on a database of 10,000 notes spread over the coming year. A driver thread opens the "Add Appointment" dialog through the
// main window's menu command; the window layer's modal hook fills the
// dialog (who, where, what, start, end, reminder) and presses OK, the
// clock starting just before; the clock stops when the pane's refill that
// shows one line more is written to the view record (after the container
// is filled; the pane paints in the same pass of the message loop).
//
//   build/bin/note_add_bench [adds] [notes]   (default 20 adds, 10000 notes)
//
// BENCH_KEEP=1 keeps the installation with the programs' logs.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/app/bench/bench_organizer.h"
#include "client/app/run_client.h"
#include "client/core/date_time_text.h"
#include "client/dialogs/note_entry.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/context_copy.h"
#include "foundation/time_arithmetic.h"
#include "platform/gui/pm.h"
#include "platform/system/clock.h"

using namespace olm::bench;

namespace {

std::atomic<double> g_okPressed{0};   // NowMs() just before OK
std::atomic<uint32_t> g_start{0};     // the next note's start
std::atomic<int> g_number{0};         // the next note's number
std::mutex g_boxesMutex;
std::vector<std::string> g_boxes;     // message boxes met (answered Yes)

std::string Shown(uint32_t t) {
  char out[olm::kTimeTextSize] = {};
  olm::FormatTimeText(olm::kUnitMinute, t, olm::ClientContext().dateFormat, out);
  return out;
}

void SetText(HWND dialog, ULONG id, const std::string& text) {
  WinSetWindowText(WinWindowFromID(dialog, id), text.c_str());
}

// The modal hook: runs on the window thread as each modal loop starts.
// Any other dialog is cancelled (and said).
void FillAndPressOk(HWND window) {
  const USHORT id = WinQueryWindowUShort(window, QWS_ID);
  if (id != olm::kAddNoteDialogId) {
    std::fprintf(stderr, "note_add_bench: dialog %u cancelled\n", static_cast<unsigned>(id));
    WinPostMsg(window, WM_COMMAND, MPFROMSHORT(DID_CANCEL), nullptr);
    return;
  }
  const uint32_t start = g_start;
  const std::string n = std::to_string(g_number.load());
  SetText(window, 311, "Bench person " + n);
  SetText(window, 314, "Room " + n);
  SetText(window, 312, "Added note " + n);
  SetText(window, 301, Shown(start));
  SetText(window, 302, Shown(start + 1800));
  SetText(window, 303, Shown(start - 900));
  g_okPressed = NowMs();
  WinSendMsg(window, WM_COMMAND, MPFROMSHORT(DID_OK), nullptr);
}

// The main window's client, found among the desktop's frames by class.
HWND FindClientWindow() {
  const HENUM e = WinBeginEnumWindows(HWND_DESKTOP);
  HWND found = 0;
  for (HWND frame = WinGetNextWindow(e); frame && !found; frame = WinGetNextWindow(e)) {
    const HWND client = WinWindowFromID(frame, FID_CLIENT);
    char name[64] = {};
    if (client && WinQueryClassName(client, sizeof name, name) > 0 && std::strcmp(name, kClientClass) == 0) {
      found = client;
    }
  }
  WinEndEnumWindows(e);
  return found;
}

// Waits until the view record holds a line satisfying `match`; the time of
// finding it, or -1 after `seconds`.
template <typename Match>
double WaitForView(const std::string& record, Match match, int seconds, ShownView* view) {
  const double deadline = NowMs() + seconds * 1000.0;
  std::uintmax_t seen = static_cast<std::uintmax_t>(-1);
  while (NowMs() < deadline) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(record, ec);
    if (!ec && size != seen) {
      const double at = NowMs();
      seen = size;
      for (const ShownView& v : ReadShownViews(record)) {
        if (match(v)) {
          if (view) *view = v;
          return at;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return -1;
}

void Drive(const BenchOrganizer& organizer, int adds, int refused) {
  int status = refused == 0 ? 0 : 1;
  // The week view as the keeper filled it: a line with its notes, and no
  // further refill for half a second.
  ShownView week;
  if (WaitForView(organizer.viewRecord, [](const ShownView& v) { return v.unit == olm::kUnitWeek && v.count > 0; },
                  60, &week) < 0) {
    std::fprintf(stderr, "note_add_bench: the week view never showed\n");
    status = 1;
  }
  for (size_t lines = 0; status == 0;) {
    const std::vector<ShownView> views = ReadShownViews(organizer.viewRecord);
    if (views.size() == lines) break;
    lines = views.size();
    week = views.back();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  HWND client = 0;
  for (int i = 0; i < 500 && !client; ++i) {
    client = FindClientWindow();
    if (!client) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The notes go into the week shown, in the future where the week has
  // room for them (no start question), a minute apart.
  const uint32_t soon = olm::TruncateToUnit(olm::kUnitHour, static_cast<uint32_t>(sys::Now())) + 2 * 3600;
  uint32_t first = std::max(week.start, soon);
  if (first + static_cast<uint32_t>(adds) * 60 >= week.end) first = week.start + 12 * 3600;
  std::printf("week view of %d notes; %d notes added through the note entry dialog\n", week.count, adds);
  std::printf("%4s %16s %8s\n", "add", "OK to line ms", "rows");
  std::vector<double> times;
  int rows = week.count;
  for (int k = 1; k <= adds && status == 0 && client; ++k) {
    g_number = k;
    g_start = first + static_cast<uint32_t>(k - 1) * 60;
    g_okPressed = 0;
    WinPostMsg(client, WM_COMMAND, MPFROMSHORT(IDM_ADD_APPOINTMENT), nullptr);
    const int want = rows + 1;
    ShownView shown;
    const double at = WaitForView(
        organizer.viewRecord, [&](const ShownView& v) { return v.unit == olm::kUnitWeek && v.count >= want; }, 30,
        &shown);
    if (at < 0 || g_okPressed == 0) {
      std::fprintf(stderr, "note_add_bench: note %d never showed\n", k);
      status = 1;
      break;
    }
    rows = shown.count;
    times.push_back(at - g_okPressed);
    std::printf("%4d %16.1f %8d\n", k, at - g_okPressed, rows);
    // Let the window thread settle before the next dialog.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  {
    std::lock_guard<std::mutex> lock(g_boxesMutex);
    for (const std::string& box : g_boxes) std::printf("message box answered: %s\n", box.c_str());
  }
  if (!times.empty()) {
    const double largest = Largest(times);
    std::printf("OK to line in the pane: median %.1f ms, worst %.1f ms (target 50 ms)\n", Median(&times), largest);
  }
  if (times.size() != static_cast<size_t>(adds)) status = 1;
  StopOrganizer(organizer);
  RemoveBenchOrganizer(organizer);
  std::fflush(stdout);
  std::fflush(stderr);
  // The window thread still runs its loop; the benchmark is done with it.
  _exit(status);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int adds = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 500) : 20;
  const int notes = argc > 2 ? std::clamp(std::atoi(argv[2]), 0, 100000) : 10000;
  const BenchOrganizer organizer =
      MakeBenchOrganizer("note-add-bench", {"olmserve", "olmkeep", "olmbuild", "zorvel", "startolm", "stopolm"});
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  const double t0 = NowMs();
  const int refused = StoreNotes(notes, now + 3600, now + 365 * 86400, "Stored note", true);
  std::printf("database: %d notes stored in %.1f s, %d refused\n", notes - std::max(refused, 0),
              (NowMs() - t0) / 1000.0, refused);

  gui::SetModalHook(FillAndPressOk);
  gui::SetMessageBoxHook([](const gui::MessageBoxRequest& r) -> ULONG {
    std::lock_guard<std::mutex> lock(g_boxesMutex);
    g_boxes.push_back(r.text);
    return MBID_YES;
  });
  // Stopping the organizer (stopolm -w) closes this client's window too,
  // and ClientMain then ends the process while the driver is still
  // stopping and removing the installation: that exit waits for the
  // driver, which ends the process itself once it is done.
  std::atexit([] {
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  });
  std::thread driver(Drive, organizer, adds, refused);
  driver.detach();
  char program[] = "zorvel";
  char week[] = "-w";
  char* args[] = {program, week, nullptr};
  olm::ClientMain(2, args);  // never returns: the driver ends the process
}
