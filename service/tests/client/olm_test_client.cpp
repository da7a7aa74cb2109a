// olmtestclient: a client process for the service's tests. It connects as
// an interactive client (role 5), borrows buffers from the service and
// keeps them, writes its process id to a ready file, and then either
// disconnects in order (--disconnect) or waits to be killed.
//
//   olmtestclient --buffers N --ready FILE [--disconnect] [--lifetime S]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "foundation/process_info.h"
#include "foundation/roles.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"

int main(int argc, char** argv) {
  int buffers = 0;
  int lifetime = 60;
  bool disconnect = false;
  std::string ready;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--buffers") buffers = std::atoi(next().c_str());
    if (a == "--ready") ready = next();
    if (a == "--lifetime") lifetime = std::atoi(next().c_str());
    if (a == "--disconnect") disconnect = true;
  }
  if (olm::OpenServiceConnection(olm::kRoleClient) != 0) return 1;
  std::vector<void*> held;
  for (int i = 0; i < buffers; ++i) {
    void* buffer = nullptr;
    size_t length = 0;
    if (olm::RequestServiceBuffer(olm::kGetBuffer, &buffer, &length) != 0) return 2;
    held.push_back(buffer);
  }
  if (!ready.empty()) {
    std::FILE* f = std::fopen((ready + ".tmp").c_str(), "w");
    if (f == nullptr) return 3;
    std::fprintf(f, "%u\n", static_cast<unsigned>(olm::GetOwnPid()));
    std::fclose(f);
    std::rename((ready + ".tmp").c_str(), ready.c_str());
  }
  if (disconnect) {
    olm::CloseServiceConnection();
    return 0;
  }
  std::this_thread::sleep_for(std::chrono::seconds(lifetime));
  return 0;
}
