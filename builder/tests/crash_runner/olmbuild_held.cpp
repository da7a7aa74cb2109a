// The builder, held in the middle of its run until a test lets it go: for
// tests of what a repair under way meets (its keeper killed meanwhile, a
// keeper or a builder started beside it).
//
//   olmbuild_held AT HELD GO [builder options...]
//
// runs the builder with the options; at the point AT it creates the file
// HELD (holding its process id) and waits until the file GO exists, then
// goes on. It ends with the builder's result. AT is
//  - a number N: right before the N-th write that the engine's file layer
//    is asked for (the file being written is open, and locked, then);
//  - "open:NAME:K": right before the K-th open through that layer of a
//    file whose name ends in NAME (the builder closes each file before it
//    goes on to the next, so it holds none of them then unless it opens
//    them together).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "builder/builder_main.h"
#include "notedb/isam/file_layer.h"

namespace {

constexpr char kOpenPrefix[] = "open:";

class HeldFileLayer : public isam::FileLayer {
 public:
  HeldFileLayer(const std::string& at, std::string held, std::string go) : held_(std::move(held)), go_(std::move(go)) {
    if (at.compare(0, sizeof kOpenPrefix - 1, kOpenPrefix) == 0) {
      openOf_ = at.substr(sizeof kOpenPrefix - 1);
      const size_t colon = openOf_.find(':');
      if (colon != std::string::npos) {
        open_ = std::atoi(openOf_.c_str() + colon + 1);
        openOf_.resize(colon);
      }
    } else {
      write_ = std::atoi(at.c_str());
    }
  }

  int Open(const std::string& path, unsigned flags, sys::FileHandle* handle) override {
    if (!openOf_.empty() && path.size() >= openOf_.size() &&
        path.compare(path.size() - openOf_.size(), openOf_.size(), openOf_) == 0 && ++opens_ == open_) {
      Hold();
    }
    return FileLayer::Open(path, flags, handle);
  }

  int WriteAt(sys::FileHandle handle, uint64_t offset, const void* buffer, size_t size) override {
    if (++writes_ == write_) Hold();
    return FileLayer::WriteAt(handle, offset, buffer, size);
  }

 private:
  void Hold() {
    std::ofstream(held_) << getpid() << "\n";
    while (::access(go_.c_str(), F_OK) != 0) ::usleep(20000);
  }

  const std::string held_;
  const std::string go_;
  std::string openOf_;  // empty when held at a write
  int open_ = 1;
  int opens_ = 0;
  int write_ = 0;  // 0: not held at a write
  int writes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: olmbuild_held N|open:NAME:K HELD GO [options]\n");
    return 2;
  }
  HeldFileLayer layer(argv[1], argv[2], argv[3]);
  isam::SetIsamFileLayer(&layer);
  std::vector<std::string> arguments;
  for (int i = 4; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int result = builder::RunBuilder(arguments);
  std::fflush(stdout);
  std::exit(result);
}
