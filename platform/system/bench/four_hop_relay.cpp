/*
 * Makes the same round trip over bare sockets and over named queues, through two helper processes
 * spawned from a given program. Start creates the client's queue, spawns both helpers and waits
 * for the relay's ready message; trips and the stop message depend on the handles it fills in. In
 * each helper the calling thread serves the queues while a detached thread serves the sockets.
 * Stop sends its message to the relay, which passes it on to the echo, and the socket threads end
 * with their processes.
 */
#include "platform/system/bench/four_hop_relay.h"

#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <thread>

#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

extern char** environ;

namespace sys {
namespace {

const char kRoleArgument[] = "--four-hop";
const char kRelayQueue[] = "\\QUEUES\\BENCH\\RELAY";
const char kEchoQueue[] = "\\QUEUES\\BENCH\\ECHO";
const char kClientQueue[] = "\\QUEUES\\BENCH\\CLIENT";
constexpr uint32_t kReady = 0, kToEcho = 1, kFromEcho = 2, kStop = 9;
constexpr uint8_t kBufferPriority = 0, kCodePriority = 15;
constexpr int64_t kTripWaitMs = 10000;

// Descriptors the helpers find their socket pairs on.
constexpr int kFirstSocket = 3;   // relay: to the client; echo: to the relay
constexpr int kSecondSocket = 4;  // relay: to the echo

// Retries about once a millisecond, so it gives up after roughly 10 s; callers test for kNoQueue.
QueueHandle OpenWhenThere(const char* name) {
  QueueHandle q = kNoQueue;
  for (int i = 0; i < 10000 && OpenQueue(name, &q, nullptr) != kOk; ++i) usleep(1000);
  return q;
}

// Datagram sockets keep message boundaries, so one call takes a whole payload. A short datagram,
// an error or an expired receive time-out all count as failure.
bool Receive(int socket, unsigned char* payload) {
  return recv(socket, payload, kFourHopPayload, 0) == static_cast<ssize_t>(kFourHopPayload);
}

bool Send(int socket, const unsigned char* payload) {
  return send(socket, payload, kFourHopPayload, 0) == static_cast<ssize_t>(kFourHopPayload);
}

// The relay's bare thread: one trip at a time, as the client makes them.
void RelaySockets() {
  unsigned char payload[kFourHopPayload];
  while (Receive(kFirstSocket, payload) && Send(kSecondSocket, payload) && Receive(kSecondSocket, payload) &&
         Send(kFirstSocket, payload)) {
  }
  // Ends the whole process, not just this thread, so a broken socket path stops the queue loop as
  // well.
  _exit(1);
}

void EchoSockets() {
  unsigned char payload[kFourHopPayload];
  while (Receive(kFirstSocket, payload)) {
    // Flipping one bit lets the payload go round indefinitely: the client sends back what it
    // received, so byte 100 goes 0x5a, 0x5b, 0x5a on successive trips.
    payload[100] ^= 1;
    if (!Send(kFirstSocket, payload)) break;
  }
  _exit(1);
}

// The relay keeps its view of every buffer, like the service.
int RelayQueues() {
  QueueHandle own = kNoQueue;
  // Each helper creates its own queue before waiting for the other's. Waiting first on both sides
  // would leave each polling for a queue that is not there yet.
  if (CreateQueue(kRelayQueue, &own) != kOk) return 1;
  const QueueHandle echo = OpenWhenThere(kEchoQueue);
  const QueueHandle client = OpenWhenThere(kClientQueue);
  if (echo == kNoQueue || client == kNoQueue) return 1;
  std::thread(RelaySockets).detach();
  // Sent only once the echo's queue is open and the socket thread is started, so the client makes
  // no trip before the route exists.
  if (WriteQueue(client, kReady, 0, nullptr, kCodePriority) != kOk) return 1;
  for (;;) {
    QueueElement e;
    if (ReadQueue(own, &e, kWaitForever) != kOk) return 1;
    if (e.requestId == kStop) {
      WriteQueue(echo, kStop, 0, nullptr, kCodePriority);
      return 0;
    }
    // The id alone gives the direction: 2 from the echo goes on to the client as 2, and a client's
    // 1 goes to the echo as 1.
    const bool back = e.requestId == kFromEcho;
    if (WriteQueue(back ? client : echo, back ? kFromEcho : kToEcho, e.length, e.buffer, kBufferPriority) != kOk)
      return 1;
  }
}

// The echo answers and drops its view, like the keeper.
int EchoQueues() {
  QueueHandle own = kNoQueue;
  if (CreateQueue(kEchoQueue, &own) != kOk) return 1;
  const QueueHandle relay = OpenWhenThere(kRelayQueue);
  if (relay == kNoQueue) return 1;
  std::thread(EchoSockets).detach();
  for (;;) {
    QueueElement e;
    if (ReadQueue(own, &e, kWaitForever) != kOk) return 1;
    if (e.requestId == kStop) return 0;
    // Byte 100 is touched next, so the buffer must hold at least 101 bytes.
    if (e.buffer == nullptr || e.bufferSize <= 100) return 1;
    static_cast<unsigned char*>(e.buffer)[100] ^= 1;
    if (WriteQueue(relay, kFromEcho, e.length, e.buffer, kBufferPriority) != kOk) return 1;
    FreeSharedBuffer(e.buffer);
  }
}

// Starts `program` as a helper with `sockets` on descriptors 3 and up.
bool StartHelper(const std::string& program, const char* role, std::initializer_list<int> sockets,
                 int* pid) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  int target = kFirstSocket;
  // The socket pairs are close-on-exec, but a descriptor made by dup2 is not, so the helper keeps
  // only the numbered copies. For the relay, the first socket lands on 3 and the second on 4.
  for (int s : sockets) posix_spawn_file_actions_adddup2(&actions, s, target++);
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(kRoleArgument), const_cast<char*>(role),
                  nullptr};
  pid_t child = -1;
  const bool started = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  *pid = started ? child : -1;
  return started;
}

}  // namespace

int RunFourHopRelayRole(int argc, char** argv) {
  // -1 tells the caller that this is no helper run, so the helper results must stay non-negative:
  // 0 after a stop, 1 on failure, 2 for an unknown role.
  if (argc != 3 || strcmp(argv[1], kRoleArgument) != 0) return -1;
  // A helper never outlives the benchmark that started it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (strcmp(argv[2], "relay") == 0) return RelayQueues();
  if (strcmp(argv[2], "echo") == 0) return EchoQueues();
  return 2;
}

FourHopRelay::~FourHopRelay() { Stop(); }

bool FourHopRelay::Start(const std::string& program) {
  int clientPair[2], echoPair[2];
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, clientPair) != 0) return false;
  if (socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, echoPair) != 0) {
    close(clientPair[0]);
    close(clientPair[1]);
    return false;
  }
  clientSocket_ = clientPair[0];
  // A helper that died leaves the client waiting no longer than this.
  struct timeval wait = {kTripWaitMs / 1000, 0};
  setsockopt(clientSocket_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  // A failed step skips the later ones, leaving their pids at -1, which Stop passes over.
  bool ok = CreateQueue(kClientQueue, &ownQueue_) == kOk &&
            StartHelper(program, "relay", {clientPair[1], echoPair[0]}, &relayPid_) &&
            StartHelper(program, "echo", {echoPair[1]}, &echoPid_);
  // The helpers hold their own copies by now, so these ends are closed whether or not the start
  // succeeded.
  close(clientPair[1]);
  close(echoPair[0]);
  close(echoPair[1]);
  QueueElement ready;
  ok = ok && ReadQueue(ownQueue_, &ready, kTripWaitMs) == kOk && ready.requestId == kReady;
  ok = ok && (relayQueue_ = OpenWhenThere(kRelayQueue)) != kNoQueue;
  ok = ok && AllocateSharedBuffer(kFourHopPayload, &buffer_) == kOk;
  if (ok) {
    memset(buffer_, 0x5a, kFourHopPayload);
    memset(payload_, 0x5a, kFourHopPayload);
  }
  return ok;
}

bool FourHopRelay::SocketTrip() {
  return Send(clientSocket_, payload_) && Receive(clientSocket_, payload_);
}

bool FourHopRelay::QueueTrip() {
  QueueElement e;
  // The client keeps its view mapped throughout, so the reply must carry the very same address.
  return WriteQueue(relayQueue_, kToEcho, kFourHopPayload, buffer_, kBufferPriority) == kOk &&
         ReadQueue(ownQueue_, &e, kTripWaitMs) == kOk && e.requestId == kFromEcho && e.buffer == buffer_;
}

void FourHopRelay::Stop() {
  if (relayQueue_ != kNoQueue) WriteQueue(relayQueue_, kStop, 0, nullptr, kCodePriority);
  for (int* helper : {&relayPid_, &echoPid_}) {
    if (*helper <= 0) continue;
    // The stop reaches both; one that does not end in 5 s is killed.
    int i = 0;
    while (waitpid(*helper, nullptr, WNOHANG) == 0 && i++ < 5000) usleep(1000);
    // The counter passes 5000 only when the wait ran out: the last failed test still increments
    // it, to 5001. A helper that ended in time has already been reaped with a lower count.
    if (i > 5000) {
      kill(*helper, SIGKILL);
      waitpid(*helper, nullptr, 0);
    }
    *helper = -1;
  }
  if (relayQueue_ != kNoQueue) CloseQueue(relayQueue_);
  if (ownQueue_ != kNoQueue) CloseQueue(ownQueue_);
  if (buffer_ != nullptr) FreeSharedBuffer(buffer_);
  if (clientSocket_ >= 0) close(clientSocket_);
  // Resetting the fields makes a second call harmless, as when the destructor follows an explicit
  // Stop.
  relayQueue_ = ownQueue_ = kNoQueue;
  buffer_ = nullptr;
  clientSocket_ = -1;
}

}  // namespace sys
