// A Hayes modem stand-in on a pseudo-terminal, for tests of the dialer.
//
// The test gives the dialer the terminal's path as the port; a thread on
// the other side records every command (up to and including its "\r"),
// echoes it, answers a set-up command "0\r" and the dial command with the
// reply the test chose ("" for silence).
#ifndef TESTS_SUPPORT_FAKE_MODEM_H_
#define TESTS_SUPPORT_FAKE_MODEM_H_

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace olm::testing {

class FakeModem {
 public:
  explicit FakeModem(std::string dialReply);
  ~FakeModem();
  FakeModem(const FakeModem&) = delete;
  FakeModem& operator=(const FakeModem&) = delete;

  // The terminal device the dialer opens ("/dev/pts/N"); empty when no
  // pseudo-terminal could be had.
  const std::string& path() const { return path_; }
  // The commands received so far, each with its "\r".
  std::vector<std::string> Commands() const;
  // Sends `text` to the dialer now (a late reply).
  void Send(const std::string& text);
  void SetDialReply(const std::string& reply);

 private:
  void Run();
  int master_ = -1;
  std::string path_;
  mutable std::mutex mutex_;
  std::string dialReply_;
  std::vector<std::string> commands_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_FAKE_MODEM_H_
