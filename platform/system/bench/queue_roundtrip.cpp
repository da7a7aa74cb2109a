// Round trip of a request and its reply between two processes: through the
// queue layer with a 520-byte shared buffer (the size of a one-note service
// buffer), and, for comparison, as a bare ping-pong of 520-byte datagrams
// over a Unix socket pair. Prints both medians and their ratio.
//
//   queue_roundtrip [trips]
//
// The layer's trip: the requester (which keeps its view of the buffer, as
// the service does) writes the request with the buffer; the answering
// process reads it (mapping the buffer), reads the payload, writes a word
// into it, writes the reply with the buffer to the requester's queue and
// drops its view, as every sender but the service does; the requester
// reads the reply (its own view again), waiting with a time-out as the
// programs' response reads do. A third kind of trip is the same with an
// answering process that keeps its view, so the figures show what mapping
// and unmapping a buffer for each trip costs on its own.
//
// One requesting and one answering process make both kinds of trip, in
// alternating blocks, so that both meet the same placement on the
// machine's processors and the same load from whatever else runs.
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/system/file.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

extern char** environ;

namespace {

using namespace sys;

constexpr size_t kPayload = 520;
constexpr int kBlock = 1000;
const char kRequests[] = "\\QUEUES\\BENCH\\ANSWERER";
const char kReplies[] = "\\QUEUES\\BENCH\\REQUESTER";
constexpr int kBareSocket = 3;  // the answerer's end of the socket pair

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

uint32_t Sum(const uint8_t* p, size_t n) {
  uint32_t s = 0;
  for (size_t i = 0; i < n; ++i) s = s * 31 + p[i];
  return s;
}

bool AnswerBareBlock() {
  uint8_t payload[kPayload];
  for (int i = 0; i < kBlock; ++i) {
    if (recv(kBareSocket, payload, sizeof payload, 0) != static_cast<ssize_t>(kPayload)) return false;
    const uint32_t sum = Sum(payload, kPayload);
    memcpy(payload + 40, &sum, sizeof sum);
    if (send(kBareSocket, payload, sizeof payload, 0) != static_cast<ssize_t>(kPayload)) return false;
  }
  return true;
}

bool AnswerLayerBlock(QueueHandle requests, QueueHandle replies, bool keepView) {
  for (int i = 0; i < kBlock; ++i) {
    QueueElement e;
    if (ReadQueue(requests, &e, kWaitForever) != kOk || e.buffer == nullptr) return false;
    uint8_t* p = static_cast<uint8_t*>(e.buffer);
    const uint32_t sum = Sum(p, e.length);
    memcpy(p + 40, &sum, sizeof sum);
    if (WriteQueue(replies, e.requestId, e.length, e.buffer, 0) != kOk) return false;
    if (!keepView) FreeSharedBuffer(e.buffer);
  }
  return true;
}

int Answer(int blocks) {
  QueueHandle requests = kNoQueue, replies = kNoQueue;
  if (CreateQueue(kRequests, &requests) != kOk) return 1;
  while (OpenQueue(kReplies, &replies, nullptr) != kOk) usleep(1000);
  if (WriteQueue(replies, 0, 0, nullptr, 15) != kOk) return 1;  // ready
  for (int b = 0; b < blocks; ++b)
    if (!AnswerBareBlock() || !AnswerLayerBlock(requests, replies, false) ||
        !AnswerLayerBlock(requests, replies, true))
      return 1;
  return 0;
}

struct Requester {
  QueueHandle replies = kNoQueue;
  QueueHandle requests = kNoQueue;
  void* buffer = nullptr;
  int socket = -1;
  pid_t answerer = -1;
  uint8_t payload[kPayload];
};

bool Start(Requester* r, int blocks) {
  if (CreateQueue(kReplies, &r->replies) != kOk) return false;
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pair[1], kBareSocket);
  const std::string self = ProgramPath();
  const std::string count = std::to_string(blocks);
  char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>("--answer"), const_cast<char*>(count.c_str()),
                  nullptr};
  if (posix_spawn(&r->answerer, self.c_str(), &actions, nullptr, argv, environ) != 0) r->answerer = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(pair[1]);
  r->socket = pair[0];
  memset(r->payload, 0x5a, sizeof r->payload);

  QueueElement e;
  if (r->answerer < 0 || ReadQueue(r->replies, &e, 10000) != kOk) return false;
  if (OpenQueue(kRequests, &r->requests, nullptr) != kOk) return false;
  if (AllocateSharedBuffer(kPayload, &r->buffer) != kOk) return false;
  memset(r->buffer, 0x5a, kPayload);
  return true;
}

bool LayerTrip(Requester* r, uint32_t id) {
  QueueElement e;
  return WriteQueue(r->requests, id, kPayload, r->buffer, 0) == kOk && ReadQueue(r->replies, &e, 10000) == kOk &&
         e.buffer == r->buffer && e.requestId == id;
}

bool BareTrip(Requester* r) {
  return send(r->socket, r->payload, kPayload, 0) == static_cast<ssize_t>(kPayload) &&
         recv(r->socket, r->payload, kPayload, 0) == static_cast<ssize_t>(kPayload);
}

template <typename Trip>
bool Block(bool keep, std::vector<double>* times, Trip trip) {
  for (int i = 0; i < kBlock; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!trip()) return false;
    const auto end = std::chrono::steady_clock::now();
    if (keep) times->push_back(std::chrono::duration<double, std::micro>(end - start).count());
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && strcmp(argv[1], "--answer") == 0) return Answer(atoi(argv[2]));
  const int trips = argc > 1 ? std::max(kBlock, atoi(argv[1])) : 20000;
  const int blocks = (trips + kBlock - 1) / kBlock + 1;  // the first block of each kind warms up

  // A runtime directory of its own, so the benchmark meets no running
  // organizer.
  char dir[] = "/tmp/olm-bench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  setenv("ZORVEL_RUNTIME", dir, 1);

  Requester r;
  std::vector<double> bare, layer, layerKeeping;
  bool ok = Start(&r, blocks);
  uint32_t id = 0;
  for (int b = 0; ok && b < blocks; ++b) {
    ok = Block(b > 0, &bare, [&] { return BareTrip(&r); }) &&
         Block(b > 0, &layer, [&] { return LayerTrip(&r, ++id); }) &&
         Block(b > 0, &layerKeeping, [&] { return LayerTrip(&r, ++id); });
  }
  if (r.answerer > 0) {
    if (!ok) kill(r.answerer, SIGKILL);
    waitpid(r.answerer, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (!ok) {
    fprintf(stderr, "queue_roundtrip: a trip failed\n");
    return 1;
  }
  const double bareMedian = Median(bare), layerMedian = Median(layer), keepingMedian = Median(layerKeeping);
  printf("round trips of a request and its reply, %zu-byte payload, %zu trips each, in alternating blocks\n", kPayload,
         bare.size());
  printf("bare Unix socket ping-pong: median %.1f us\n", bareMedian);
  printf("queue layer with buffer:    median %.1f us   ratio to bare %.2f (target: at most 2)\n", layerMedian,
         layerMedian / bareMedian);
  printf("  answerer keeping its view: median %.1f us   ratio to bare %.2f (no mapping per trip)\n", keepingMedian,
         keepingMedian / bareMedian);
  return 0;
}
