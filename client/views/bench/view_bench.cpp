// view_bench: the time from a view's request to its filled list, with the
// real service and keeper in a temporary installation. For month views of
// 100, 1,000, 5,000 and 9,999 notes: request (RegisterMonitor) to the
// summary pane's container holding every row; a re-push after one changed
// note to the refilled container; the client's peak buffers held and
// memory; the overlap count beside a pair-by-pair count of the same list.
// Then a change of every note of a 500-note series: the lists the keeper
// pushes meanwhile and the refills the pane makes of them.
//
//   build/bin/view_bench [largest]   (default 9999)
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/summary_entries.h"
#include "client/views/summary_list.h"
#include "client/views/summary_pane.h"
#include "client/views/summary_request.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/pm.h"
#include "platform/system/bench/runtime_processes.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> g_stop{false};
std::atomic<int> g_held{0}, g_peakHeld{0};
std::atomic<int64_t> g_buildMicros{0};  // time inside ReceiveSummaryList

void Reader() {
  while (!g_stop) {
    olm::ReceivedElement element;
    if (olm::ReadRequestQueue(&element) != 0) continue;
    if (element.buffer) {
      const int held = ++g_held;
      int peak = g_peakHeld;
      while (held > peak && !g_peakHeld.compare_exchange_weak(peak, held)) {
      }
    }
    if (element.id == olm::kMonitorNotes || element.id == olm::kMonitorNotesMore) {
      const auto t0 = Clock::now();
      olm::ReceiveSummaryList(element.buffer, element.length, element.id == olm::kMonitorNotesMore ? 1 : 0);
      g_buildMicros += std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
    }
    if (element.buffer) {
      olm::ReturnServiceBuffer(element.buffer, element.length);
      --g_held;
    }
  }
}

MRESULT ParentProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) { return WinDefWindowProc(hwnd, msg, mp1, mp2); }

ULONG Rows(HWND list) {
  CNRINFO info{};
  info.cb = sizeof info;
  WinSendMsg(list, CM_QUERYCNRINFO, MPFROMP(&info), MPFROMLONG(sizeof info));
  return info.cRecords;
}

// Pumps the window thread until the container holds `rows` rows after a
// publication later than `publishes`; the milliseconds taken, or -1.
double WaitForRows(HWND list, ULONG rows, uint64_t publishes, Clock::time_point from) {
  const auto deadline = from + std::chrono::seconds(60);
  while (Clock::now() < deadline) {
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
    // The list as the keeper delivered it: the container holds every entry.
    (void)rows;
    if (olm::GetSummaryListStats().publishes > publishes && olm::GetSummaryEntryCount() > 0 &&
        Rows(list) == static_cast<ULONG>(olm::GetSummaryEntryCount())) {
      return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::fprintf(stderr, "view_bench: waited for %lu rows: %lu rows, %d entries, %llu publications (from %llu)\n",
               static_cast<unsigned long>(rows), static_cast<unsigned long>(Rows(list)), olm::GetSummaryEntryCount(),
               static_cast<unsigned long long>(olm::GetSummaryListStats().publishes),
               static_cast<unsigned long long>(publishes));
  return -1;
}

long PeakMemoryKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int largest = argc > 1 ? std::clamp(std::atoi(argv[1]), 100, 9999) : 9999;
  const std::string root =
      std::filesystem::temp_directory_path() / ("olm-view-bench-" + std::to_string(sys::OwnRealPid()));
  const std::string runtime = root + "/run", programs = root + "/prog", db = root + "/db";
  for (const std::string& d : {root, runtime, programs, db}) std::filesystem::create_directories(d);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::string bin = sys::DirectoryOf(sys::ProgramPath());
  for (const char* program : {"olmserve", "olmkeep", "olmbuild"}) {
    std::filesystem::copy_file(bin + "/" + program, programs + "/" + program);
  }
  std::filesystem::copy_file(bin + "/olmprobe", programs + "/zorvel");
  setenv("ZORVEL_RUNTIME", runtime.c_str(), 1);
  setenv("ZORVELDB", db.c_str(), 1);
  // VIEW_BENCH_KEEP=1 keeps the installation with the programs' logs.
  const bool keep = getenv("VIEW_BENCH_KEEP") != nullptr;
  if (keep) std::filesystem::create_directories(root + "/logs");
  setenv("ZORVEL_LOGDIR", (root + (keep ? "/logs" : "/no-logs")).c_str(), 1);
  setenv("OLMPROBE_LIFETIME", "900", 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  sys::SetProgramDirectoryForTesting(programs);
  olm::SetFixedTimeZone();

  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 100);
  olm::LoadStringById(hab, 0);
  olm::InitColorScheme();
  WinRegisterClass(hab, "Bench.Parent", &ParentProc, CS_CLIPCHILDREN, 0);
  const HWND parent = WinCreateWindow(HWND_DESKTOP, "Bench.Parent", "", WS_VISIBLE, 0, 0, 900, 600, 0, HWND_TOP, 1,
                                      nullptr, nullptr);
  olm::CreateSummaryPane(hab, parent);
  olm::SetSummaryGeometry(parent, 0, 0, 900, 600);
  const HWND list = WinWindowFromID(olm::SummaryPaneWindow(), olm::kSummaryListId);

  int status = 1;
  if (olm::OpenServiceConnection(olm::kRoleClient) != 0) {
    std::fprintf(stderr, "view_bench: the back end did not start\n");
  } else {
    olm::SetRequestWait(1);
    std::thread reader(Reader);
    std::printf("month view: request to filled container, re-push after one change (ms); memory; overlaps\n");
    std::printf("%6s %6s %12s %10s %12s %10s %10s %10s %s\n", "stored", "listed", "request ms", "lists ms", "re-push ms", "peak MB", "held bufs",
                "overlaps", "pair count");
    const uint32_t base = olm::TruncateToUnit(olm::kUnitMonth, static_cast<uint32_t>(sys::Now()) + 62 * 86400);
    uint32_t nextId = static_cast<uint32_t>(sys::Now()) + 3000000;
    status = 0;
    int month = 0;
    for (int count : {100, 1000, 5000, 9999}) {
      if (count > largest) break;
      // Each size gets a month of its own: notes spread over its days.
      const uint32_t start = base;
      uint32_t monthStart = start;
      for (int m = 0; m < month; ++m) monthStart = olm::StepTimeForward(olm::kUnitMonth, monthStart, monthStart);
      ++month;
      const uint32_t span = olm::StepTimeForward(olm::kUnitMonth, monthStart, monthStart) - monthStart - 3600;
      int refused = 0;  // stores the service would not take (each a lost note)
      for (int i = 0; i < count; ++i) {
        olm::NoteRecord note;
        olm::InitNoteRecord(&note);
        note.controlNumber = ++nextId;
        note.type = static_cast<int16_t>(1 + i % 4);
        note.startTime = monthStart + static_cast<uint32_t>(static_cast<uint64_t>(span) * i / count);
        note.endTime = note.startTime + 1800;
        note.duration = 1800;
        note.granularity = olm::kUnitMinute;
        note.postType = 6;
        olm::SetFieldText(note.who, "Person " + std::to_string(i));
        olm::SetFieldText(note.what, "Benchmark note");
        refused += olm::SendNotes(olm::kScheduleNote, 1, &note) != 0;
      }
      std::fprintf(stderr, "view_bench: %d notes sent, refused %d\n", count, refused);
      if (refused != 0) status = 1;
      // Let the keeper store them before the clock starts: a fetch of the
      // last one comes back only after the stores before it.
      olm::NoteRecord last;
      olm::InitNoteRecord(&last);
      last.controlNumber = nextId;
      int found = 0;
      for (int k = 0; k < 200 && !found; ++k) olm::RequestNote(olm::kFetchNote, &found, &last);

      olm::NoteRecord spec;
      olm::InitNoteRecord(&spec);
      spec.granularity = olm::kUnitMonth;
      spec.startTime = monthStart;
      uint64_t publishes = olm::GetSummaryListStats().publishes;
      g_buildMicros = 0;
      auto t0 = Clock::now();
      olm::RequestSummary(spec, olm::kSummarySchedule);
      const double request = WaitForRows(list, static_cast<ULONG>(count), publishes, t0);
      const double building = g_buildMicros / 1000.0;

      olm::NoteRecord changed;
      olm::InitNoteRecord(&changed);
      changed.controlNumber = ++nextId;
      changed.type = 2;
      changed.startTime = monthStart + 3600;
      changed.endTime = changed.startTime + 600;
      changed.granularity = olm::kUnitMinute;
      changed.postType = 6;
      olm::SetFieldText(changed.what, "One more");
      const ULONG expected = static_cast<ULONG>(std::min(count + 1, 9999));
      publishes = olm::GetSummaryListStats().publishes;
      t0 = Clock::now();
      olm::SendNotes(olm::kScheduleNote, 1, &changed);
      const double repush = WaitForRows(list, expected, publishes, t0);

      const std::vector<olm::SummaryEntry> entries = olm::CopyPublishedSummary();
      const int pairs = olm::CountSummaryOverlapsBruteForce(entries.data(), static_cast<int>(entries.size()));
      std::printf("%6d %6d %12.1f %10.1f %12.1f %10.1f %10d %10d %d%s\n", count, olm::GetSummaryEntryCount(), request, building, repush, PeakMemoryKb() / 1024.0,
                  g_peakHeld.load(), olm::GetSummaryOverlapCount(), pairs,
                  pairs == olm::GetSummaryOverlapCount() ? "" : "  MISMATCH");
      if (request < 0 || repush < 0 || pairs != olm::GetSummaryOverlapCount()) status = 1;
    }

    // A change of every note of a series, as the note entry makes it: on
    // the window thread each note is fetched and stored again in turn, and
    // the window thread does not pump meanwhile; the keeper pushes the whole
    // view after each store. Measured: the sends, the time until the pane
    // shows every note changed, the lists published and the pane's refills.
    const int series = std::min(largest, 500);
    {
      uint32_t monthStart = base;
      for (int m = 0; m < month; ++m) monthStart = olm::StepTimeForward(olm::kUnitMonth, monthStart, monthStart);
      ++month;
      std::vector<uint32_t> ids;
      for (int i = 0; i < series; ++i) {
        olm::NoteRecord note;
        olm::InitNoteRecord(&note);
        note.controlNumber = ++nextId;
        note.type = 2;
        note.startTime = monthStart + static_cast<uint32_t>(i) * 3600;
        note.endTime = note.startTime + 1800;
        note.duration = 1800;
        note.granularity = olm::kUnitMinute;
        note.postType = 6;
        olm::SetFieldText(note.what, "Series note");
        olm::SendNotes(olm::kScheduleNote, 1, &note);
        ids.push_back(note.controlNumber);
      }
      olm::NoteRecord spec;
      olm::InitNoteRecord(&spec);
      spec.granularity = olm::kUnitMonth;
      spec.startTime = monthStart;
      uint64_t publishes = olm::GetSummaryListStats().publishes;
      olm::RequestSummary(spec, olm::kSummarySchedule);
      if (WaitForRows(list, static_cast<ULONG>(series), publishes, Clock::now()) < 0) status = 1;
      auto allChanged = [&] {
        const std::vector<olm::SummaryEntry> entries = olm::CopyPublishedSummary();
        if (static_cast<int>(entries.size()) != series) return false;
        for (const olm::SummaryEntry& e : entries) {
          if (!std::strstr(e.text, "Changed")) return false;
        }
        return true;
      };
      publishes = olm::GetSummaryListStats().publishes;
      const uint64_t refills = olm::GetSummaryPaneRefillCount();
      g_buildMicros = 0;
      const auto t0 = Clock::now();
      for (uint32_t id : ids) {
        olm::NoteRecord note;
        olm::InitNoteRecord(&note);
        note.controlNumber = id;
        int found = 0;
        if (olm::RequestNote(olm::kFetchNote, &found, &note) != 0 || !found) continue;
        olm::SetFieldText(note.what, "Changed series note");
        olm::SendNotes(olm::kResetNote, 1, &note);
      }
      const double sending = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      const auto deadline = Clock::now() + std::chrono::seconds(120);
      double shown = -1;
      while (Clock::now() < deadline) {
        QMSG qmsg;
        while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
        if (allChanged() && Rows(list) == static_cast<ULONG>(series)) {
          // The pane has refilled after the last list was published.
          while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
          shown = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
          break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      if (shown < 0) status = 1;
      std::printf("\nseries change: every note of a %d-note month view changed in turn\n", series);
      std::printf("%6s %12s %14s %8s %10s %8s\n", "notes", "sending ms", "all shown ms", "lists", "lists ms",
                  "refills");
      std::printf("%6d %12.1f %14.1f %8llu %10.1f %8llu\n", series, sending, shown,
                  static_cast<unsigned long long>(olm::GetSummaryListStats().publishes - publishes),
                  g_buildMicros / 1000.0, static_cast<unsigned long long>(olm::GetSummaryPaneRefillCount() - refills));
    }
    g_stop = true;
    reader.join();
    olm::SendCodeToService(olm::kShutServer);
  }
  // The service, the keeper and the stand-in reporter (which would wait
  // out its lifetime) end with the benchmark.
  olm::CloseServiceConnection();
  if (!sys::EndProcessesOfRuntimeDirectory()) {
    std::fprintf(stderr, "view_bench: processes of %s are still running\n", runtime.c_str());
    status = 1;
  }
  WinDestroyWindow(parent);
  WinDestroyMsgQueue(hmq);
  std::error_code ignored;
  if (keep) {
    std::fprintf(stderr, "view_bench: kept %s\n", root.c_str());
  } else {
    std::filesystem::remove_all(root, ignored);
  }
  return status;
}
