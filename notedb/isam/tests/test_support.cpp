/*
 * Gives each engine test its own directory, raw access to file bytes and known engine settings.
 * CreateAndOpen writes the parameter text into that directory and then takes the engine through
 * create, close and open. The byte helpers go round the engine, so a test can inspect or alter
 * what is on disk. Engine settings outlast a test object, which is why SetUp and TearDown set them
 * explicitly.
 */
#include "notedb/isam/tests/test_support.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "notedb/isam/isam.h"

namespace isam_test {

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
  static std::atomic<int> counter{0};
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (;;) {
    // The random part keeps concurrent test processes apart; the counter keeps objects within one
    // process apart.
    const fs::path candidate =
        base / ("isam-test-" + std::to_string(random()) + "-" + std::to_string(counter.fetch_add(1)));
    std::error_code error;
    // False also means that the name exists already, so a directory left by another run is not
    // adopted and a new name is tried.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
}

TempDirectory::~TempDirectory() {
  std::error_code error;
  fs::remove_all(path_, error);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PatchFile(const std::string& path, uint64_t offset, const std::vector<uint8_t>& bytes) {
  // Opening for reading as well as writing keeps the existing contents; output alone would
  // truncate the file.
  std::fstream io(path, std::ios::binary | std::ios::in | std::ios::out);
  io.seekp(static_cast<std::streamoff>(offset));
  io.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  std::string item;
  while (in >> item) bytes.push_back(static_cast<uint8_t>(std::stoul(item, nullptr, 16)));
  return bytes;
}

// Runs are applied in order, so a later one wins where they overlap, and each must fit within the
// size. Size 5 with the run (2, "61 00") gives 00 00 61 00 00.
std::vector<uint8_t> Fixture(size_t size, const std::vector<std::pair<size_t, std::string>>& runs) {
  std::vector<uint8_t> image(size, 0);
  for (const auto& [offset, hex] : runs) {
    const std::vector<uint8_t> bytes = Hex(hex);
    std::memcpy(image.data() + offset, bytes.data(), bytes.size());
  }
  return image;
}

std::string DescribeDifference(const std::vector<uint8_t>& expected, const std::vector<uint8_t>& actual) {
  std::ostringstream out;
  if (expected.size() != actual.size()) out << "size " << actual.size() << " instead of " << expected.size() << "; ";
  int shown = 0;
  for (size_t i = 0; i < std::min(expected.size(), actual.size()) && shown < 8; ++i) {
    if (expected[i] != actual[i]) {
      char line[64];
      std::snprintf(line, sizeof line, "@%zu: %02X instead of %02X; ", i, actual[i], expected[i]);
      out << line;
      ++shown;
    }
  }
  return out.str();
}

void EngineTest::SetUp() {
  isam::SetCommitMode(0);
  isam::SetFlushHook(nullptr);
}

void EngineTest::TearDown() {
  // Closing comes first, while the test's write policy and file layer are still installed: nodes
  // that a policy held back are written at the close.
  isam::CloseAllIsamFiles();
  isam::FreeEngine();
  isam::SetCommitMode(1);
  isam::SetIsamFileLayer(nullptr);
  isam::SetWritePolicy(nullptr);
  isam::SetLockMode(0);
}

void EngineTest::CreateAndOpen(const std::string& parameterText) {
  WriteWholeFile(ParameterFile(), parameterText);
  ASSERT_EQ(isam::CreateIsamDatabase(ParameterFile()), 0) << "file " << isam::IsamErrorFile();
  // Closing in between makes the open start from the files. A failed ASSERT returns from this
  // function only, not from the calling test.
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0) << "file " << isam::IsamErrorFile();
}

std::vector<uint8_t> MakeNote(const NoteFields& f, char fill) {
  std::vector<uint8_t> note(480, static_cast<uint8_t>(fill));
  auto put32 = [&](size_t at, uint32_t v) {
    // Low byte first, whatever the host's order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i) note[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](size_t at, uint16_t v) {
    note[at] = static_cast<uint8_t>(v);
    note[at + 1] = static_cast<uint8_t>(v >> 8);
  };
  put16(0, 90);  // version: never 0xFF in the first byte
  put16(2, 0);
  put32(4, f.controlNumber);
  put32(8, f.groupId);
  put32(12, f.endTime);
  put32(16, f.startTime);
  put32(20, f.endTime - f.startTime);
  put16(24, f.status);
  put32(26, f.absolute);
  put16(62, f.type);
  put16(428, f.priority);
  return note;
}

void StartHangWatchdog() {
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(60));
    // Ends the process without running destructors or exit handlers, which could themselves wait
    // on the hung thread.
    std::_Exit(kExitHung);
  }).detach();
}

}  // namespace isam_test
