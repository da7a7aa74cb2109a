// startup_bench: the organizer's start as a person starts it, from
// `startolm -d` (the start tool starting the service, which starts the
// keeper and the reporter, and then the client) to the client's first view
// shown: the summary pane refilled with the notes the keeper pushed (its
// line in the view record; the pane paints in the same pass of the message
// loop), on a database of 10,000 notes spread over the coming year.
// Every run starts from a stopped organizer (`stopolm -w`, the client
// window ended) on the same files, so the files are in the page cache.
//
// Then the cold query: with the back end down, a program asks for this
// week's notes (RetrieveNotes, as a client or a tool does): its connection
// starts the service, which starts the keeper; measured from the connect
// to the answer in hand.
//
//   build/bin/startup_bench [notes] [runs]   (default 10000 notes, 5 runs)
//
// BENCH_KEEP=1 keeps the installation with the programs' logs.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "client/app/bench/bench_organizer.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"

using namespace olm::bench;

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  const int notes = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 100000) : 10000;
  const int runs = argc > 2 ? std::clamp(std::atoi(argv[2]), 1, 50) : 5;
  const BenchOrganizer organizer =
      MakeBenchOrganizer("startup-bench", {"olmserve", "olmkeep", "olmbuild", "zorvel", "startolm", "stopolm"});

  const uint32_t now = static_cast<uint32_t>(sys::Now());
  double t0 = NowMs();
  const int refused = StoreNotes(notes, now + 3600, now + 365 * 86400, "Start-up note", false);
  std::printf("database: %d notes stored in %.1f s, %d refused\n", notes - std::max(refused, 0),
              (NowMs() - t0) / 1000.0, refused);
  StopOrganizer(organizer);
  int status = refused == 0 ? 0 : 1;

  std::printf("%4s %14s %8s %6s %16s\n", "run", "first view ms", "rows", "unit", "startolm ends ms");
  std::vector<double> firstViews;
  for (int run = 1; run <= runs; ++run) {
    std::error_code ignored;
    std::filesystem::remove(organizer.viewRecord, ignored);
    sys::ChildProcess startTool;
    t0 = NowMs();
    if (sys::StartProgram(organizer.programs + "/startolm", {"-d"}, &startTool) != 0) {
      std::fprintf(stderr, "startup_bench: startolm did not start\n");
      status = 1;
      break;
    }
    double shown = -1, toolEnded = -1;
    ShownView first;
    while (NowMs() - t0 < 60000 && (shown < 0 || toolEnded < 0)) {
      if (toolEnded < 0 && startTool.HasEnded()) toolEnded = NowMs() - t0;
      if (shown < 0 && std::filesystem::exists(organizer.viewRecord, ignored)) {
        const std::vector<ShownView> views = ReadShownViews(organizer.viewRecord);
        if (!views.empty()) {
          shown = NowMs() - t0;
          first = views.front();
        }
      }
      std::this_thread::sleep_for(std::chrono::microseconds(250));
    }
    std::printf("%4d %14.1f %8d %6d %16.1f\n", run, shown, first.count, first.unit, toolEnded);
    if (shown < 0) {
      std::fprintf(stderr, "startup_bench: no view within 60 s\n");
      status = 1;
    } else {
      firstViews.push_back(shown);
    }
    StopOrganizer(organizer);
  }
  if (!firstViews.empty()) {
    const double largest = Largest(firstViews);
    std::printf("first view: median %.1f ms, worst %.1f ms (target 600 ms)\n", Median(&firstViews), largest);
  }

  std::printf("%4s %14s %8s\n", "run", "week query ms", "notes");
  std::vector<double> queries;
  for (int run = 1; run <= runs; ++run) {
    t0 = NowMs();
    int count = -1;
    if (olm::OpenServiceConnection(olm::kRoleClient) == 0) {
      // A template that selects every note of the week (zero matches
      // any type, priority, status and number).
      olm::NoteRecord week;
      olm::InitNoteRecord(&week);
      week.controlNumber = 0;
      week.type = 0;
      week.priority = 0;
      week.granularity = 0;
      week.status = 0;
      week.startTime = olm::TruncateToUnit(olm::kUnitWeek, now);
      week.endTime = week.startTime + 7 * 86400;
      void* buffer = nullptr;
      size_t length = 0;
      if (olm::RequestNotes(olm::kRetrieveNotes, &count, &week, &buffer, &length) != 0) count = -1;
      const double answered = NowMs() - t0;
      if (buffer != nullptr) olm::ReturnServiceBuffer(buffer, length);
      olm::CloseServiceConnection();
      if (count > 0) queries.push_back(answered);
      std::printf("%4d %14.1f %8d\n", run, answered, count);
    }
    if (count <= 0) {
      std::fprintf(stderr, "startup_bench: the cold week query found nothing\n");
      status = 1;
    }
    StopOrganizer(organizer);
  }
  if (!queries.empty()) {
    const double largest = Largest(queries);
    std::printf("cold week query: median %.1f ms, worst %.1f ms (target 600 ms)\n", Median(&queries), largest);
  }
  RemoveBenchOrganizer(organizer);
  return status;
}
