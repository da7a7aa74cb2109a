// The builder, held in the middle of its run until a test lets it go: for
// tests of what a repair under way meets (its keeper killed meanwhile, a
// keeper or a builder started beside it).
//
//   olmbuild_held N HELD GO [builder options...]
//
// runs the builder with the options; right before the N-th write that the
// engine's file layer is asked for (the file being written is open, and
// locked, then), it creates the file HELD and waits until the file GO
// exists, then goes on. It ends with the builder's result.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "builder/builder_main.h"
#include "notedb/isam/file_layer.h"

namespace {

class HeldFileLayer : public isam::FileLayer {
 public:
  HeldFileLayer(int at, std::string held, std::string go) : at_(at), held_(std::move(held)), go_(std::move(go)) {}

  int WriteAt(sys::FileHandle handle, uint64_t offset, const void* buffer, size_t size) override {
    if (++writes_ == at_) {
      std::ofstream(held_) << getpid() << "\n";
      while (::access(go_.c_str(), F_OK) != 0) ::usleep(20000);
    }
    return FileLayer::WriteAt(handle, offset, buffer, size);
  }

 private:
  const int at_;
  const std::string held_;
  const std::string go_;
  int writes_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: olmbuild_held N HELD GO [options]\n");
    return 2;
  }
  HeldFileLayer layer(std::atoi(argv[1]), argv[2], argv[3]);
  isam::SetIsamFileLayer(&layer);
  std::vector<std::string> arguments;
  for (int i = 4; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int result = builder::RunBuilder(arguments);
  std::fflush(stdout);
  std::exit(result);
}
