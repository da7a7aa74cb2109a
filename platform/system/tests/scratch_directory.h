// A private temporary directory for one test, removed with everything in it
// when the test ends, so that tests run in parallel without sharing files.
#ifndef PLATFORM_SYSTEM_TESTS_SCRATCH_DIRECTORY_H_
#define PLATFORM_SYSTEM_TESTS_SCRATCH_DIRECTORY_H_

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>

namespace sys::testing {

class ScratchDirectory {
 public:
  ScratchDirectory() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/olm-test-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace sys::testing

#endif  // PLATFORM_SYSTEM_TESTS_SCRATCH_DIRECTORY_H_
