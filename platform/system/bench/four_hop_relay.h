// Bare relays over four hops, the yardsticks for benchmarks of requests
// that travel client -> service -> keeper -> service -> client.
//
// Two helper processes stand in for the service (the relay) and the keeper
// (the echo). Each carries the same trip two ways, on threads of its own:
//  - bare sockets: a 520-byte datagram over plain Unix datagram socket
//    pairs, client -> relay -> echo -> relay -> client, with nothing done at
//    any hop but the echo changing a byte;
//  - the queue layer: a request id with a 520-byte shared buffer through
//    named queues over the same hops; the relay keeps its view of the
//    buffer, as the service does, and the echo drops its view after
//    answering, as the keeper does.
// Both kinds run in the same two processes, so a benchmark that alternates
// blocks of each kind (and of its own trips) measures them under the same
// placement on the processors and the same load.
//
// The helpers are the benchmark program itself run again: its main calls
// RunFourHopRelayRole first, and FourHopRelay::Start starts the program.
// The queue names live in the runtime directory of the environment at the
// time of Start.
#ifndef PLATFORM_SYSTEM_BENCH_FOUR_HOP_RELAY_H_
#define PLATFORM_SYSTEM_BENCH_FOUR_HOP_RELAY_H_

#include <string>

#include "platform/system/queue.h"

namespace sys {

constexpr size_t kFourHopPayload = 520;  // the size of a one-note service buffer

// In a benchmark's main, before anything else: when the arguments name a
// helper role, runs it and returns its exit code; otherwise returns -1.
int RunFourHopRelayRole(int argc, char** argv);

class FourHopRelay {
 public:
  FourHopRelay() = default;
  ~FourHopRelay();
  FourHopRelay(const FourHopRelay&) = delete;
  FourHopRelay& operator=(const FourHopRelay&) = delete;

  // Starts the relay and the echo (`program` run again) and waits until
  // both answer. False when they could not be started.
  bool Start(const std::string& program);

  // One round trip each way; false when it failed.
  bool SocketTrip();
  bool QueueTrip();

  // Ends the helpers and waits for them.
  void Stop();

 private:
  int clientSocket_ = -1;  // the client's end of the pair to the relay
  QueueHandle ownQueue_ = kNoQueue;
  QueueHandle relayQueue_ = kNoQueue;
  void* buffer_ = nullptr;
  unsigned char payload_[kFourHopPayload] = {};
  int relayPid_ = -1;
  int echoPid_ = -1;
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_BENCH_FOUR_HOP_RELAY_H_
