// FetchNote through the service: requests per second and round-trip time of
// a FetchNote from a client through the service to the keeper and back,
// beside bare relays over the same four hops.
//
//   fetch_note_bench [trips [kind...]]
//
// With kinds named (socket, queue, fetch, call) only those run, for
// profiling one of them; the ratios then need the socket relay among them.
//
// The back end runs for real in a temporary installation: olmserve and
// olmkeep (with a database made by olmbuild), olmprobe standing in for the
// reporter; the bench process is the client. Logging is off (no log
// directory), as in normal use.
//
// Kinds of trip, each client -> service -> keeper -> service -> client:
//  - socket: a 520-byte datagram over plain Unix datagram sockets through
//    two helper processes standing in for the service and the keeper, with
//    nothing done at any hop (platform/system/bench/four_hop_relay.h). The
//    yardstick: what four hops between processes cost at the least.
//  - queue: the same helpers relaying a 520-byte shared buffer through the
//    queue layer; the relay keeps its view, the echo drops its own.
//  - fetch: the client sends FetchNote (21) in the buffer the last reply
//    came in and reads the NoteReply (24): the service sets the returnee,
//    lends the buffer to the keeper, the keeper finds the note and answers,
//    the service lends the buffer to the client and writes it to its
//    response queue.
//  - call: RequestNote, the call the client program makes: a buffer
//    request (6) and its answer, the FetchNote trip, and the buffer given
//    back (10).
// The kinds run in alternating blocks (the first block of each a warm-up),
// so that all meet the same placement on the processors and the same load
// from whatever else runs. Figures: median and 90th percentile of the trip
// time, trips per second (trips over the time they took), and each median
// over the socket relay's. Targets: a fetch takes at most twice the socket
// relay, and one client makes at least 5,000 fetches per second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "platform/system/bench/four_hop_relay.h"
#include "platform/system/bench/runtime_processes.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"

namespace {

constexpr int kBlock = 500;
constexpr double kTargetRatio = 2.0;
constexpr double kTargetPerSecond = 5000;

struct Kind {
  const char* name;
  const char* key;  // its name on the command line
  std::function<bool()> trip;
  std::vector<double> times;  // microseconds
  bool selected = true;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

double PerSecond(const std::vector<double>& v) {
  const double total = std::accumulate(v.begin(), v.end(), 0.0);
  return total > 0 ? static_cast<double>(v.size()) / (total / 1e6) : 0;
}

bool RunBlock(Kind* kind, bool keep) {
  for (int i = 0; i < kBlock; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!kind->trip()) return false;
    const auto end = std::chrono::steady_clock::now();
    if (keep) kind->times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return true;
}

// The client's side of the FetchNote trip: the buffer of the last reply
// carries the next request.
struct FetchLoop {
  void* buffer = nullptr;
  size_t length = 0;

  bool Trip() {
    if (olm::SendBufferToService(olm::kFetchNote, buffer, length) != 0) return false;
    buffer = nullptr;
    olm::ReceivedElement reply;
    if (olm::ReadResponseQueue(&reply) != 0) return false;
    buffer = reply.buffer;
    length = reply.length;
    return reply.id == olm::kNoteReply;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (int helper = sys::RunFourHopRelayRole(argc, argv); helper >= 0) return helper;
  const std::string self = sys::ProgramPath();
  const int trips = argc > 1 ? std::max(kBlock, std::atoi(argv[1])) : 5000;
  const int blocks = (trips + kBlock - 1) / kBlock + 1;

  // A temporary installation of the back end.
  const std::string root =
      std::filesystem::temp_directory_path() / ("olm-fetch-bench-" + std::to_string(sys::OwnRealPid()));
  const std::string runtime = root + "/run", programs = root + "/prog", db = root + "/db";
  for (const std::string& d : {root, runtime, programs, db}) std::filesystem::create_directories(d);
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  const std::string bin = sys::DirectoryOf(self);
  for (const char* program : {"olmserve", "olmkeep", "olmbuild"}) {
    std::filesystem::copy_file(bin + "/" + program, programs + "/" + program);
  }
  std::filesystem::copy_file(bin + "/olmprobe", programs + "/zorvel");
  setenv("ZORVEL_RUNTIME", runtime.c_str(), 1);
  setenv("ZORVELDB", db.c_str(), 1);
  setenv("ZORVEL_LOGDIR", (root + "/no-logs").c_str(), 1);
  setenv("OLMPROBE_LIFETIME", "600", 1);
  sys::SetProgramDirectoryForTesting(programs);

  int status = 1;
  sys::FourHopRelay relay;
  if (!relay.Start(self)) {
    std::fprintf(stderr, "fetch_note_bench: the relay helpers did not start\n");
  } else if (olm::OpenServiceConnection(olm::kRoleClient) != 0) {
    std::fprintf(stderr, "fetch_note_bench: the back end did not start\n");
  } else {
    olm::NoteRecord note;
    olm::InitNoteRecord(&note);
    note.controlNumber = static_cast<uint32_t>(sys::Now()) + 1000000;
    note.type = olm::kNoteAppointment;
    note.startTime = static_cast<uint32_t>(sys::Now()) + 86400 * 3;
    olm::SetFieldText(note.what, "Benchmark");
    olm::SendNotes(olm::kScheduleNote, 1, &note);
    olm::NoteRecord wanted = note;
    int found = 0;
    for (int i = 0; i < 1000 && found == 0; ++i) olm::RequestNote(olm::kFetchNote, &found, &wanted);

    FetchLoop fetch;
    olm::RequestServiceBuffer(olm::kGetBuffer, &fetch.buffer, &fetch.length);
    uint8_t bytes[olm::kNoteRecordSize];
    olm::EncodeNoteRecord(note, bytes);
    olm::CopyToPayload(fetch.buffer, 0, bytes, sizeof bytes);

    std::vector<Kind> kinds = {
        {"socket relay", "socket", [&] { return relay.SocketTrip(); }, {}},
        {"queue relay", "queue", [&] { return relay.QueueTrip(); }, {}},
        {"FetchNote", "fetch", [&] { return fetch.Trip(); }, {}},
        {"RequestNote", "call", [&] {
           wanted = note;
           return olm::RequestNote(olm::kFetchNote, &found, &wanted) == 0 && found == 1;
         }, {}},
    };
    for (Kind& kind : kinds) {
      kind.selected = argc <= 2;
      for (int i = 2; i < argc; ++i) kind.selected = kind.selected || kind.key == std::string(argv[i]);
    }
    bool ok = found == 1;
    for (int b = 0; ok && b < blocks; ++b)
      for (Kind& kind : kinds)
        if (ok && kind.selected && !RunBlock(&kind, b > 0)) {
          std::fprintf(stderr, "fetch_note_bench: a %s trip failed\n", kind.name);
          ok = false;
        }
    if (fetch.buffer != nullptr) olm::ReturnServiceBuffer(fetch.buffer, fetch.length);

    if (ok) {
      std::printf("round trips client -> service -> keeper -> service -> client, %d of each kind, "
                  "in alternating blocks of %d\n", (blocks - 1) * kBlock, kBlock);
      const double socket = Percentile(kinds[0].times, 0.5);
      std::printf("%-14s %10s %10s %12s%s\n", "", "median us", "p90 us", "per second",
                  socket > 0 ? "  median / socket" : "");
      for (const Kind& kind : kinds) {
        if (!kind.selected) continue;
        const double median = Percentile(kind.times, 0.5);
        std::printf("%-14s %10.1f %10.1f %12.0f", kind.name, median, Percentile(kind.times, 0.9),
                    PerSecond(kind.times));
        if (socket > 0) std::printf(" %16.2f", median / socket);
        std::printf("\n");
      }
      if (socket > 0 && kinds[2].selected) {
        const double fetchRatio = Percentile(kinds[2].times, 0.5) / socket;
        const double fetchRate = PerSecond(kinds[2].times);
        std::printf("FetchNote: %.2f x the socket relay (target: at most %.0f, %s); %.0f per second "
                    "(target: at least %.0f, %s)\n", fetchRatio, kTargetRatio,
                    fetchRatio <= kTargetRatio ? "met" : "missed", fetchRate, kTargetPerSecond,
                    fetchRate >= kTargetPerSecond ? "met" : "missed");
      }
      status = 0;
    }
    olm::SendCodeToService(olm::kShutServer);
    olm::CloseServiceConnection();
    sys::QueueHandle q = sys::kNoQueue;
    sys::ProcessId owner = 0;
    for (int i = 0; i < 5000 && sys::OpenQueue("\\QUEUES\\OLMSERVE", &q, &owner) == 0; ++i) {
      sys::CloseQueue(q);
      sys::SleepMilliseconds(1);
    }
  }
  relay.Stop();
  // Whatever the shutdown left (the stand-in reporter waits out its
  // lifetime) ends with the benchmark.
  if (!sys::EndProcessesOfRuntimeDirectory()) {
    std::fprintf(stderr, "fetch_note_bench: processes of the benchmark are still running\n");
    status = 1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return status;
}
