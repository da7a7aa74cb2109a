// The fake modem's pseudo-terminal and answering thread.
#include "tests/support/fake_modem.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>

namespace olm::testing {

FakeModem::FakeModem(std::string dialReply) : dialReply_(std::move(dialReply)) {
  // O_NOCTTY keeps the terminal from becoming the test's controlling terminal.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return;
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return;
  char name[128];
  if (ptsname_r(master_, name, sizeof name) != 0) return;
  path_ = name;
  // Started last, once master_ and path_ are settled; an early return above leaves path_ empty and
  // thread_ not joinable.
  thread_ = std::thread([this] { Run(); });
}

FakeModem::~FakeModem() {
  // The flag comes before the join, or Run would never return; the close comes after it, so the
  // thread never polls a closed descriptor.
  stop_ = true;
  if (thread_.joinable()) thread_.join();
  if (master_ >= 0) close(master_);
}

std::vector<std::string> FakeModem::Commands() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commands_;
}

void FakeModem::Send(const std::string& text) {
  ssize_t n = write(master_, text.data(), text.size());
  (void)n;
}

void FakeModem::SetDialReply(const std::string& reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  dialReply_ = reply;
}

void FakeModem::Run() {
  std::string pending;
  while (!stop_) {
    pollfd p{master_, POLLIN, 0};
    // The 20 ms limit lets the loop see stop_ soon even when nothing arrives.
    int ready = poll(&p, 1, 20);
    if (ready <= 0 || !(p.revents & POLLIN)) {
      // POLLHUP while no one has the terminal open: wait for the next opener.
      if (ready > 0) usleep(5000);
      continue;
    }
    char buffer[256];
    ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {
      usleep(5000);
      continue;
    }
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    // A read may end inside a command or hold several: "ATZ\rATD5" gives one command, and "ATD5"
    // waits in pending for its "\r".
    while ((end = pending.find('\r')) != std::string::npos) {
      std::string command = pending.substr(0, end + 1);
      pending.erase(0, end + 1);
      std::string answer = command;  // the echo
      {
        std::lock_guard<std::mutex> lock(mutex_);
        commands_.push_back(command);
        answer += command.rfind("ATD", 0) == 0 ? dialReply_ : std::string("0\r");
      }
      // Sent after the lock is released, so a blocked write cannot hold up Commands or
      // SetDialReply.
      Send(answer);
    }
  }
}

}  // namespace olm::testing
