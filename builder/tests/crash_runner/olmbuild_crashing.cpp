// The builder, ended at a chosen write of the engine's file layer.
//
//   olmbuild_crashing N REPORT [builder options...]
//
// runs the builder with the options and ends the process, without closing
// or flushing anything, right before the N-th write that the engine's file
// layer is asked for (exit status 99), exactly as an interrupted run leaves
// the files. N = 0 never stops. A run that is not stopped writes
// "<writes>" into the file REPORT and ends with the builder's result.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "builder/builder_main.h"
#include "notedb/isam/failing_file_layer.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: olmbuild_crashing N REPORT [options]\n");
    return 2;
  }
  const int crashAt = std::atoi(argv[1]);
  isam::FailingFileLayer layer;
  layer.Install();
  if (crashAt > 0) layer.CrashAtWrite(crashAt);
  std::vector<std::string> arguments;
  for (int i = 3; i < argc; ++i) arguments.emplace_back(argv[i]);
  const int result = builder::RunBuilder(arguments);
  if (FILE* report = std::fopen(argv[2], "w")) {
    std::fprintf(report, "%d\n", layer.writes());
    std::fclose(report);
  }
  std::fflush(stdout);
  std::exit(result);
}
