// What the fuzz targets share: a private scratch directory that is also the
// current directory (the database, log and runtime directories of the code
// under test), whole-file writes, a way out of the engine's fatal stop, and
// the closing of descriptors an aborted run left open.
//
// Each target is one LLVMFuzzerTestOneInput; everything here is set up once
// per process and never torn down (libFuzzer ends the process).
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace fuzz {

// Creates the scratch directory once, points the log, runtime and database
// directories into it and makes it the current directory.
inline const std::string& ScratchDirectory() {
  static const std::string path = [] {
    char pattern[] = "/tmp/olm-fuzz-XXXXXX";
    const char* made = mkdtemp(pattern);
    if (made == nullptr) abort();
    const std::string dir = made;
    setenv("ZORVEL_LOGDIR", dir.c_str(), 1);
    setenv("ZORVEL_RUNTIME", (dir + "/run").c_str(), 1);
    setenv("ZORVELDB", dir.c_str(), 1);
    if (chdir(dir.c_str()) != 0) abort();
    return dir;
  }();
  return path;
}

// A fresh empty directory `name` inside the scratch directory; its path.
// Whatever an earlier input left under that name is gone. A directory that
// cannot be made afresh ends the run: a fault of the harness, not of the
// code under test.
inline std::string FreshDirectory(const std::string& name) {
  const std::string path = ScratchDirectory() + "/" + name;
  std::error_code failed;
  std::filesystem::remove_all(path, failed);
  if (failed || !std::filesystem::create_directory(path, failed) || failed) abort();
  return path;
}

inline void WriteWholeFile(const std::string& path, std::string_view bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
  std::fclose(f);
}

inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return bytes;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
  std::fclose(f);
  return bytes;
}

// Thrown by the engine's fatal stop hook (see isam::SetFatalStopHook).
struct FatalStop {
  int number;
};
inline void ThrowFatalStop(int number) { throw FatalStop{number}; }

// The descriptors open now; CloseDescriptorsSince closes every other one
// (what a run cut short by a fatal stop left open).
inline std::set<int> OpenDescriptors() {
  std::set<int> fds;
  DIR* d = opendir("/proc/self/fd");
  if (d == nullptr) return fds;
  const int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const int fd = atoi(e->d_name);
    if (fd != own) fds.insert(fd);
  }
  closedir(d);
  return fds;
}
inline void CloseDescriptorsSince(const std::set<int>& before) {
  for (int fd : OpenDescriptors()) {
    if (before.count(fd) == 0) close(fd);
  }
}

}  // namespace fuzz

#endif  // FUZZ_FUZZ_SUPPORT_H_
