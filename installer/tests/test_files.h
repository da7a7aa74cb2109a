// Small file helpers of the installer's tests.
#ifndef INSTALLER_TESTS_TEST_FILES_H_
#define INSTALLER_TESTS_TEST_FILES_H_

#include <fstream>
#include <sstream>
#include <string>

namespace olm::testing {

// Writes and reads whole files as raw bytes, so line ends and control characters reach the tests
// unchanged; a file that cannot be opened reads as empty text.
inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace olm::testing

#endif  // INSTALLER_TESTS_TEST_FILES_H_
