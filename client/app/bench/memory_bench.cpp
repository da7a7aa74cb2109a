// memory_bench: the memory of the running organizer with a large view
// open. The database holds 9,999 notes in the rest of the current month; the client is
// started with "-m" (the month view) and, once its pane shows every note,
// the memory of each process of the organizer (service, keeper, reporter,
// client) is read from /proc: resident now (RSS), its peak, and the
// proportional share (PSS), in which the pages the processes share (the
// libraries, Qt's above all for the client and the reporter) are counted
// once in the sum instead of once per process.
//
//   build/bin/memory_bench [notes]   (default 9999)
//
// BENCH_KEEP=1 keeps the installation with the programs' logs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "client/app/bench/bench_organizer.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"

using namespace olm::bench;

namespace {

double Mb(long kb) { return kb / 1024.0; }

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int notes = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 9999) : 9999;
  const BenchOrganizer organizer =
      MakeBenchOrganizer("memory-bench", {"olmserve", "olmkeep", "olmbuild", "zorvel", "startolm", "stopolm"});

  // The rest of the month of today, from an hour ahead (a note already
  // due would pop up its reminder), its last hour left free so that no
  // note spills into the next month.
  const uint32_t now = static_cast<uint32_t>(sys::Now());
  const uint32_t month = olm::TruncateToUnit(olm::kUnitMonth, now);
  const uint32_t next = olm::StepTimeForward(olm::kUnitMonth, month, month);
  double t0 = NowMs();
  const int refused = StoreNotes(notes, now + 3600, next - 3600, "Memory note", true);
  std::printf("database: %d notes in this month stored in %.1f s, %d refused\n", notes - std::max(refused, 0),
              (NowMs() - t0) / 1000.0, refused);
  int status = refused == 0 ? 0 : 1;

  // The back end runs on from the stores; the client opens the month.
  sys::ChildProcess client;
  t0 = NowMs();
  if (sys::StartProgram(organizer.programs + "/zorvel", {"-m"}, &client) != 0) {
    std::fprintf(stderr, "memory_bench: the client did not start\n");
    status = 1;
  } else {
    ShownView full;
    while (NowMs() - t0 < 120000 && full.count < notes && !client.HasEnded()) {
      for (const ShownView& v : ReadShownViews(organizer.viewRecord)) {
        if (v.unit == olm::kUnitMonth && v.count > full.count) full = v;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("month view of %d rows shown %.1f ms after the client started\n", full.count, NowMs() - t0);
    if (full.count < notes) {
      std::fprintf(stderr, "memory_bench: the month view never showed every note\n");
      status = 1;
    }
    // A moment for the last lists the client received to be given back
    // and its pane painted before the figures are read.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::printf("%-12s %8s %10s %10s %10s\n", "process", "pid", "RSS MB", "peak MB", "PSS MB");
    long rss = 0, peak = 0, pss = 0, clientRss = 0, clientPeak = 0;
    for (const OrganizerProcess& p : OrganizerProcesses()) {
      const ProcessMemory m = ReadProcessMemory(p.pid);
      std::printf("%-12s %8d %10.1f %10.1f %10.1f\n", p.name.c_str(), p.pid, Mb(m.rssKb), Mb(m.peakKb),
                  Mb(m.pssKb));
      rss += m.rssKb;
      peak += m.peakKb;
      pss += m.pssKb;
      if (p.pid == client.pid()) {
        clientRss = m.rssKb;
        clientPeak = m.peakKb;
      }
    }
    std::printf("%-12s %8s %10.1f %10.1f %10.1f\n", "organizer", "", Mb(rss), Mb(peak), Mb(pss));
    std::printf("client: %.1f MB resident, %.1f MB peak (target 64 MB); organizer: %.1f MB resident, "
                "%.1f MB proportional (target 160 MB)\n",
                Mb(clientRss), Mb(clientPeak), Mb(rss), Mb(pss));
  }
  StopOrganizer(organizer);
  RemoveBenchOrganizer(organizer);
  return status;
}
