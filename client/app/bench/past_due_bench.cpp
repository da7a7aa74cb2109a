// past_due_bench: a database of notes whose time has long passed, none
// meant to be posted (keeper_bench's notes over 1998 to 2002), under the
// whole organizer as startolm brings it up (service, keeper, the real
// reporter). The service's first activation, 30 s after its start, lists
// every one of them as due at once; they drain while this program, as a
// client, asks for a week's view every second.
//
// Reported: how long the drain took from the first note closed to the
// last (the notes are closed in the order of their times, so the closed
// ones are a prefix of that order, found by fetching), the week views'
// answer times (median and worst) during it, the service's CPU time and
// peak memory, and what every program's logs amount to.
//
//   build/bin/past_due_bench [notes] [seconds]   (default 20000 notes; the
//                                                  drain followed 900 s at most)
//
// BENCH_KEEP=1 keeps the installation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "client/app/bench/bench_organizer.h"
#include "foundation/note_record.h"
#include "foundation/roles.h"
#include "foundation/service_connection.h"
#include "notedb/bench/bench_notes.h"
#include "platform/system/fixed_zone.h"
#include "platform/system/process.h"
#include "tests/support/test_notes.h"
#include "tests/support/test_views.h"

using namespace olm::bench;

namespace {

// CPU seconds (user and system) of a process, from /proc.
double CpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14 || i == 15) ticks += std::atol(f.c_str());
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

uintmax_t DirectoryBytes(const std::string& dir) {
  uintmax_t bytes = 0;
  std::error_code ignored;
  for (const auto& f : std::filesystem::directory_iterator(dir, ignored)) bytes += f.file_size(ignored);
  return bytes;
}

bool Closed(uint32_t number) {
  olm::testing::ReturnWaitingPushes();  // as a window's background thread reads them
  olm::NoteRecord n;
  return olm::testing::FetchStoredNote(number, &n) && n.status == olm::kStatusClosed;
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int count = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
  const int followSeconds = argc > 2 ? std::max(10, std::atoi(argv[2])) : 900;
  const BenchOrganizer organizer =
      MakeBenchOrganizer("past-due-bench", {"olmserve", "olmkeep", "olmbuild", "zorvel", "startolm", "stopolm"});
  std::filesystem::create_directories(organizer.logs);  // the logs are measured

  // The database, written straight through the keeper's notes layer.
  double t0 = NowMs();
  std::vector<notedb::bench::Generated> notes;
  {
    const std::string previous = std::filesystem::current_path();
    std::filesystem::current_path(organizer.db);
    notedb::bench::NoteMaker maker(notedb::bench::FiveYearsFirst(), notedb::bench::FiveYearsLast());
    const bool filled = notedb::bench::FillThroughNotesLayer(static_cast<size_t>(count), &maker, &notes);
    std::filesystem::current_path(previous);
    if (!filled) return 1;
  }
  std::printf("database: %d past notes, none to be posted, written in %.1f s\n", count, (NowMs() - t0) / 1000.0);
  // The order the service closes them in: by their times.
  std::vector<notedb::bench::Generated> byTime = notes;
  std::stable_sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
  // The closed notes: how long the prefix of that order is.
  const auto closedCount = [&] {
    size_t low = 0, high = byTime.size();
    while (low < high) {
      const size_t mid = (low + high) / 2;
      if (Closed(byTime[mid].number)) low = mid + 1; else high = mid;
    }
    return low;
  };

  sys::ChildProcess startTool;
  if (sys::StartProgram(organizer.programs + "/startolm", {}, &startTool) != 0) return 1;
  int code = 0;
  startTool.Wait(&code, 60000);
  if (olm::OpenServiceConnection(olm::kRoleClient) != 0) {
    std::fprintf(stderr, "past_due_bench: no connection\n");
    StopOrganizer(organizer);
    return 1;
  }
  int servicePid = 0;
  for (const OrganizerProcess& p : OrganizerProcesses()) {
    if (p.name == "olmserve") servicePid = p.pid;
  }

  const uint32_t from = static_cast<uint32_t>(sys::FixedZoneTime(2002, 12, 1));
  const uint32_t to = from + 7 * 86400;
  std::vector<double> views;
  int unanswered = 0;
  double firstClosed = -1, lastClosed = -1;
  size_t closed = 0;
  const double started = NowMs();
  uint32_t stamp = 0;
  while (NowMs() - started < followSeconds * 1000.0) {
    const double asked = NowMs();
    if (olm::testing::RegisterTestView(from, to, ++stamp) == 0) {
      const olm::testing::TestViewPush push = olm::testing::ReadTestViewPush(stamp, 30);
      if (push.complete) views.push_back(NowMs() - asked); else ++unanswered;
    } else {
      ++unanswered;
    }
    if (firstClosed < 0 && Closed(byTime.front().number)) firstClosed = NowMs();
    if (firstClosed >= 0 && Closed(byTime.back().number)) {
      lastClosed = NowMs();
      closed = byTime.size();
      break;
    }
    const double rest = 1000.0 - (NowMs() - asked);
    if (rest > 0) std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(rest)));
  }
  if (lastClosed < 0) closed = closedCount();
  const double cpu = CpuSeconds(servicePid);
  const ProcessMemory memory = ReadProcessMemory(servicePid);

  std::vector<double> sorted = views;
  const double median = Median(&sorted);
  std::printf("drain: %zu of %d notes closed", closed, count);
  if (firstClosed >= 0 && lastClosed >= 0) {
    std::printf(" in %.1f s from the first to the last\n", (lastClosed - firstClosed) / 1000.0);
  } else {
    std::printf(" when the benchmark stopped following (%d s)\n", followSeconds);
  }
  std::printf("week views (every second, %zu answered, %d not within 30 s): median %.1f ms, worst %.1f ms\n",
              views.size(), unanswered, median, Largest(views));
  std::printf("service: %.2f s CPU, %ld KB peak resident\n", cpu, memory.peakKb);

  t0 = NowMs();
  StopOrganizer(organizer);
  std::printf("stopolm -w and the processes' end: %.1f s\n", (NowMs() - t0) / 1000.0);
  std::printf("logs: %.1f MB in all\n", static_cast<double>(DirectoryBytes(organizer.logs)) / 1e6);
  RemoveBenchOrganizer(organizer);
  return 0;
}
