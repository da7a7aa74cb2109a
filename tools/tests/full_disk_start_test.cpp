// startolm on a database whose file system is full, against the real back
// end (service, keeper, builder; olmprobe as the reporter). The database
// lives on a small tmpfs of the test's own, filled to the last block while
// the organizer is stopped; mounting one needs root (CI runs as root), so
// elsewhere the test is skipped with that reason.
//
// The organizer starts as it runs when the disk fills under it: every note
// is served, what fits is stored and each change that does not is said to
// the client that sent it.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "platform/system/clock.h"
#include "platform/system/queue.h"
#include "tests/support/test_notes.h"
#include "tools/tests/tool_rig.h"

namespace olm {
namespace {

using testing::PollUntil;

constexpr char kStarted[] = "Starting OLM Service Process...\r\n\nOLM Service Process started.\r\n";
constexpr char kStopped[] = "Stopping OLM Service Process...\r\n\r\nOLM Service Process stopped.\r\n";

class FullDiskStartTest : public testing::ToolRig {
 protected:
  void SetUp() override {
    ToolRig::SetUp();
    InstallTools();
    InstallBackEnd();
    disk_ = RecordDirectory() / "disk";
    std::filesystem::create_directory(disk_);
    if (::mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=1m,mode=0700") != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here (" << std::strerror(errno) << "); it needs root";
    }
    mounted_ = true;
    SetEnv("ZORVELDB", disk_);
    base_ = static_cast<uint32_t>(sys::Now()) + 1000000;
    start_ = static_cast<uint32_t>(sys::Now()) + 60 * 86400;
  }

  void TearDown() override {
    ToolRig::TearDown();  // every program ended first
    if (mounted_) ::umount2(disk_.c_str(), MNT_DETACH);
  }

  NoteRecord Note(uint32_t i) {
    NoteRecord n = testing::ScheduledTestNote(kNoteAppointment, start_ + i * 3600, 1800, "Full disk",
                                              "note " + std::to_string(i));
    n.controlNumber = base_ + i;
    return n;
  }

  bool Stored(uint32_t i) {
    NoteRecord n;
    return testing::FetchStoredNote(base_ + i, &n);
  }

  // Writes a file until the file system has no block left.
  void FillTheDisk() {
    std::ofstream filler(disk_ + "/FILLER", std::ios::binary);
    const std::vector<char> block(4096, 0);
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      filler.flush();
      if (!filler) break;
    }
    filler.close();
    struct statvfs fs;
    ASSERT_EQ(::statvfs(disk_.c_str(), &fs), 0);
    ASSERT_EQ(fs.f_bavail, 0u);
  }

  // The texts of the reporter messages that reached the test's own queue.
  std::vector<std::string> MessagesToUs() {
    std::vector<std::string> texts;
    for (;;) {
      sys::QueueElement e;
      if (sys::ReadQueue(GetServiceConnection().request_queue.handle, &e, 0) != 0) break;
      if ((e.requestId & 0xFF) != kReporterMessage || e.buffer == nullptr) continue;
      char text[336] = {};
      CopyFromPayload(e.buffer, 144, text, sizeof text - 1);
      texts.push_back(text);
      ReturnServiceBuffer(e.buffer, e.bufferSize);
    }
    return texts;
  }

  std::string disk_;
  bool mounted_ = false;
  uint32_t base_ = 0;
  uint32_t start_ = 0;
};

// Before, startolm refused with "The file system of the database directory
// ... is full" and exit code 1, and the client showed its refusal box.
TEST_F(FullDiskStartTest, TheOrganizerStartsOnAFullDiskServesEveryNoteAndSaysWhatItCannotStore) {
  ASSERT_EQ(RunTool("startolm", {}), kStarted);
  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  for (uint32_t i = 1; i <= 10; ++i) {
    const NoteRecord n = Note(i);
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
  }
  ASSERT_TRUE(Stored(10));
  CloseServiceConnection();
  ASSERT_EQ(RunTool("stopolm", {"-w"}), kStopped);
  ASSERT_TRUE(PollUntil([&] { return LiveProcesses().empty(); }));

  FillTheDisk();
  int exitCode = -100;
  EXPECT_EQ(RunTool("startolm", {}, &exitCode), kStarted);
  EXPECT_EQ(exitCode, 0);

  ASSERT_EQ(OpenServiceConnection(kRoleClient), 0);
  for (uint32_t i = 1; i <= 10; ++i) EXPECT_TRUE(Stored(i)) << "note " << i;
  // What fits is stored; the first change that does not is said.
  uint32_t sent = 10;
  bool refused = false;
  while (!refused && sent < 400) {
    const NoteRecord n = Note(++sent);
    ASSERT_EQ(SendNotes(kScheduleNote, 1, &n), 0);
    refused = !Stored(sent);
  }
  ASSERT_TRUE(refused) << "every one of " << sent - 10 << " more notes was stored";
  std::vector<std::string> told;
  ASSERT_TRUE(PollUntil([&] {
    for (const std::string& text : MessagesToUs()) told.push_back(text);
    return !told.empty();
  }));
  EXPECT_NE(told[0].find("A change could not be stored: the disk is full"), std::string::npos) << told[0];
  EXPECT_NE(told[0].find(disk_), std::string::npos) << told[0];
  // Nothing stored before is lost, and the organizer serves on.
  for (uint32_t i = 1; i <= 10; ++i) EXPECT_TRUE(Stored(i)) << "note " << i;
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  CloseServiceConnection();
}

}  // namespace
}  // namespace olm
