// What the IPC tests and their peer program (ipc_test_peer.cpp) agree on:
// request ids of the peer's notices, the byte pattern of test buffers, and
// starting and stopping the peer.
#ifndef PLATFORM_SYSTEM_TESTS_PEER_IPC_TEST_PEER_H_
#define PLATFORM_SYSTEM_TESTS_PEER_IPC_TEST_PEER_H_

#include <errno.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern char** environ;

namespace sys::testing {

constexpr uint32_t kReady = 1;
constexpr uint32_t kPatternGood = 2;
constexpr uint32_t kPatternBad = 3;
constexpr uint32_t kEchoDone = 0x80000000u;  // or-ed with the number of bad elements
constexpr size_t kEchoSize = 520;

// A pattern that differs with the seed and with every byte position.
inline uint8_t PatternByte(uint32_t seed, size_t i) {
  const uint32_t x = seed * 2654435761u + static_cast<uint32_t>(i) * 40503u;
  return static_cast<uint8_t>(x ^ (x >> 13));
}

inline void FillPattern(uint8_t* p, size_t n, uint32_t seed) {
  for (size_t i = 0; i < n; ++i) p[i] = PatternByte(seed, i);
}

inline bool HasPattern(const uint8_t* p, size_t n, uint32_t seed) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != PatternByte(seed, i)) return false;
  return true;
}

// The peer program beside the test program.
inline std::string PeerPath() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string();
  return path.substr(0, path.rfind('/') + 1) + "ipc_test_peer";
}

// A running peer; killed and reaped when the object goes, so no test leaves
// one behind.
class Peer {
 public:
  explicit Peer(const std::vector<std::string>& args) {
    const std::string path = PeerPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Peer() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  pid_t pid() const { return pid_; }

  // Kills it with SIGKILL and reaps it.
  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Wait();
  }

  // Waits for its end; its exit code, or -1 when a signal ended it.
  int Wait() {
    if (pid_ <= 0) return exitCode_;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0) {
      if (errno != EINTR) return -1;
    }
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  int exitCode_ = -1;
};

}  // namespace sys::testing

#endif  // PLATFORM_SYSTEM_TESTS_PEER_IPC_TEST_PEER_H_
