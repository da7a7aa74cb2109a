// FetchNote through the service: requests per second and round-trip time of
// a FetchNote from a client through the service to the keeper and back,
// beside a relay over the same four hops built on the bare queue layer.
//
//   fetch_note_bench [trips]
//
// The back end runs for real in a temporary installation: olmserve and
// olmkeep (with a database made by olmbuild), olmprobe standing in for the
// reporter; the bench process is the client. Logging is off (no log
// directory), as in normal use.
//
// Figures:
//  - relay: the client writes a 520-byte buffer to a relay process, which
//    keeps its view (as the service does) and writes it on to an echo
//    process, which writes it back to the relay and drops its view (as the
//    keeper does); the relay writes it back to the client. The same four
//    hops as a FetchNote, with nothing done at any of them.
//  - fetch: the client sends FetchNote (21) in the buffer the last reply
//    came in and reads the NoteReply (24): the service sets the returnee,
//    lends the buffer to the keeper, the keeper finds the note and answers,
//    the service lends the buffer to the client and writes it to its
//    response queue.
//  - call: RequestNote, the call the client program makes: a buffer
//    request (6) and its answer, the FetchNote trip, and the buffer given
//    back (10).
// The bare Unix-socket figure is platform/system/bench/queue_roundtrip's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/queue.h"
#include "platform/system/shared_buffer.h"

namespace {

const char kRelayQueue[] = "\\QUEUES\\BENCH\\RELAY";
const char kEchoQueue[] = "\\QUEUES\\BENCH\\ECHO";
const char kClientQueue[] = "\\QUEUES\\BENCH\\CLIENT";
constexpr uint32_t kToEcho = 1, kFromEcho = 2, kStop = 9;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double NowUs() {
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

sys::QueueHandle OpenWhenThere(const char* name) {
  sys::QueueHandle q = sys::kNoQueue;
  sys::ProcessId owner = 0;
  for (int i = 0; i < 5000 && sys::OpenQueue(name, &q, &owner) != 0; ++i) sys::SleepMilliseconds(1);
  return q;
}

// The relay: keeps its view of every buffer, like the service.
int RunRelay() {
  sys::QueueHandle own = sys::kNoQueue;
  if (sys::CreateQueue(kRelayQueue, &own) != 0) return 1;
  sys::QueueHandle echo = OpenWhenThere(kEchoQueue);
  sys::QueueHandle client = OpenWhenThere(kClientQueue);
  for (;;) {
    sys::QueueElement e;
    if (sys::ReadQueue(own, &e, sys::kWaitForever) != 0) return 1;
    if (e.requestId == kStop) {
      sys::WriteQueue(echo, kStop, 0, nullptr, 15);
      return 0;
    }
    sys::QueueHandle to = e.requestId == kFromEcho ? client : echo;
    sys::WriteQueue(to, e.requestId == kFromEcho ? kFromEcho : kToEcho, e.length, e.buffer, 0);
  }
}

// The echo: answers and drops its view, like the keeper.
int RunEcho() {
  sys::QueueHandle own = sys::kNoQueue;
  if (sys::CreateQueue(kEchoQueue, &own) != 0) return 1;
  sys::QueueHandle relay = OpenWhenThere(kRelayQueue);
  for (;;) {
    sys::QueueElement e;
    if (sys::ReadQueue(own, &e, sys::kWaitForever) != 0) return 1;
    if (e.requestId == kStop) return 0;
    static_cast<uint8_t*>(e.buffer)[100] ^= 1;
    sys::WriteQueue(relay, kFromEcho, e.length, e.buffer, 0);
    sys::FreeSharedBuffer(e.buffer);
  }
}

std::vector<double> MeasureRelay(const std::string& self, int trips) {
  std::vector<double> times;
  sys::QueueHandle own = sys::kNoQueue;
  if (sys::CreateQueue(kClientQueue, &own) != 0) return times;
  sys::ChildProcess relay, echo;
  sys::StartProgram(self, {"--relay"}, &relay);
  sys::StartProgram(self, {"--echo"}, &echo);
  sys::QueueHandle toRelay = OpenWhenThere(kRelayQueue);
  OpenWhenThere(kEchoQueue);
  void* buffer = nullptr;
  sys::AllocateSharedBuffer(520, &buffer);
  for (int i = 0; i < trips + 200; ++i) {
    const double start = NowUs();
    sys::WriteQueue(toRelay, kToEcho, 520, buffer, 0);
    sys::QueueElement e;
    if (sys::ReadQueue(own, &e, 12000) != 0) break;
    if (i >= 200) times.push_back(NowUs() - start);
  }
  sys::WriteQueue(toRelay, kStop, 0, nullptr, 15);
  int code = 0;
  relay.Wait(&code, 5000);
  echo.Wait(&code, 5000);
  sys::CloseQueue(own);
  return times;
}

void Report(const char* what, const std::vector<double>& times, double totalUs) {
  std::printf("%-8s median %7.1f us   %8.0f round trips per second (%zu trips)\n", what, Median(times),
              times.size() / (totalUs / 1e6), times.size());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string self = sys::ProgramPath();
  if (argc > 1 && std::string(argv[1]) == "--relay") return RunRelay();
  if (argc > 1 && std::string(argv[1]) == "--echo") return RunEcho();
  const int trips = argc > 1 ? std::max(100, std::atoi(argv[1])) : 5000;

  // A temporary installation of the back end.
  const std::string root = std::filesystem::temp_directory_path() / ("olm-fetch-bench-" + std::to_string(sys::OwnRealPid()));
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

  std::printf("FetchNote round trips, client -> service -> keeper -> service -> client, %d trips each\n", trips);
  double start = NowUs();
  std::vector<double> relay = MeasureRelay(self, trips);
  Report("relay", relay, NowUs() - start);

  if (olm::OpenServiceConnection(olm::kRoleClient) != 0) {
    std::fprintf(stderr, "the back end did not start\n");
    return 1;
  }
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

  // FetchNote in the buffer of the last reply.
  void* buffer = nullptr;
  size_t length = 0;
  olm::RequestServiceBuffer(olm::kGetBuffer, &buffer, &length);
  uint8_t bytes[olm::kNoteRecordSize];
  olm::EncodeNoteRecord(note, bytes);
  olm::CopyToPayload(buffer, 0, bytes, sizeof bytes);
  std::vector<double> fetch;
  start = NowUs();
  double measuredFrom = start;
  for (int i = 0; i < trips + 200; ++i) {
    if (i == 200) measuredFrom = NowUs();
    const double t0 = NowUs();
    if (olm::SendBufferToService(olm::kFetchNote, buffer, length) != 0) break;
    olm::ReceivedElement reply;
    if (olm::ReadResponseQueue(&reply) != 0 || reply.id != olm::kNoteReply) break;
    buffer = reply.buffer;
    length = reply.length;
    if (i >= 200) fetch.push_back(NowUs() - t0);
  }
  Report("fetch", fetch, NowUs() - measuredFrom);
  olm::ReturnServiceBuffer(buffer, length);

  std::vector<double> call;
  for (int i = 0; i < trips + 200; ++i) {
    if (i == 200) measuredFrom = NowUs();
    wanted = note;
    const double t0 = NowUs();
    if (olm::RequestNote(olm::kFetchNote, &found, &wanted) != 0 || found != 1) break;
    if (i >= 200) call.push_back(NowUs() - t0);
  }
  Report("call", call, NowUs() - measuredFrom);
  std::printf("fetch / relay: %.2f\n", Median(relay) > 0 ? Median(fetch) / Median(relay) : 0.0);

  olm::SendCodeToService(olm::kShutServer);
  olm::CloseServiceConnection();
  sys::QueueHandle q = sys::kNoQueue;
  sys::ProcessId owner = 0;
  for (int i = 0; i < 5000 && sys::OpenQueue("\\QUEUES\\OLMSERVE", &q, &owner) == 0; ++i) {
    sys::CloseQueue(q);
    sys::SleepMilliseconds(1);
  }
  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
