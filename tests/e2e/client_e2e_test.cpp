// The client program for real: the back end brought up by startolm with the
// real zorvel as its reporter, and zorvel as an interactive client, all on
// Qt's offscreen platform in a temporary installation.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "foundation/context_file.h"
#include "foundation/field_text.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::LogEntry;
using testing::PollUntil;
using testing::ReadLogEntries;

class ClientProgramTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    BackEndRig::SetUp();
    InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    sounds_ = Records().path() + "/sounds.txt";
    SetEnv("ZORVEL_SOUND_RECORD", sounds_);
  }

  // Every entry of the logs of interactive clients ("OLM<id>.LOG").
  std::vector<LogEntry> ClientLogs() const {
    std::vector<LogEntry> all;
    for (const auto& file : std::filesystem::directory_iterator(Logs().path())) {
      const std::string name = file.path().filename().string();
      if (name.size() > 7 && name.rfind("OLM", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[3]))) {
        for (const LogEntry& e : ReadLogEntries(file.path().string())) all.push_back(e);
      }
    }
    return all;
  }

  std::string sounds_;
};

TEST_F(ClientProgramTest, StartolmBringsUpTheRealReporterWhichAnswersADueAlarm) {
  ASSERT_EQ(Run("startolm", {}), 0);
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMKEEP"));
  ASSERT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMREP"); }));
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Background startup!", 0); }));
  ASSERT_EQ(ConnectAsClient(), 0);

  // A note whose alarm is two seconds ahead (its start a minute later), a
  // chime without a pop-up: the reporter answers it by itself.
  const uint32_t now = Now();
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = now + 1000000;
  note.type = kNoteAppointment;
  note.startTime = now + 62;
  note.endTime = note.startTime + 1800;
  note.duration = 1800;
  note.backoff = 60;
  note.granularity = 4;
  note.postType = kPostChimeOnly;
  note.chimeKind = 2;
  SetFieldText(note.chimeTone, "T1800C");
  SetFieldText(note.what, "Dentist");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);

  // The reporter handled it and answered CloseNote; for an alarm whose
  // start is still ahead the service passes that on as a reset.
  ASSERT_TRUE(
      PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "About to post note: %ld", note.controlNumber); }));
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMServe.LOG"), "Request ID: %d", kCloseNote); }));
  std::ifstream sounds(sounds_);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(sounds)), std::istreambuf_iterator<char>()),
            "tone 523 28\n");
  EXPECT_TRUE(PollUntil([&] { return KeeperReceived(kResetNote); }));
  // Handed over and resumed: the reporter is ready for the next one.
  EXPECT_TRUE(PollUntil([&] {
    int after = 0;
    for (const LogEntry& e : Log("OLMPost.LOG")) after += e.text == "Request received... Request ID: %d" ? 1 : 0;
    return after >= 1;
  }));

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Background shutdown!", 0); }));
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Shutdown!", 0); }));
}

// A named pipe where a file is expected is refused at once, the program
// naming the file. Before, the service waited in open() for good on
// "OLMSERVE.INI" (startolm said "will not start!" after its whole wait,
// naming no cause), startolm itself on "WHERE.OLM", and the reporter's
// chime player on a sound file, past its cap, so no later chime sounded.
TEST_F(ClientProgramTest, AFifoWhereAFileIsExpected) {
  // A note's chime holds 39 characters: the sound file's path is short.
  char pattern[] = "/tmp/olmfifoXXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string shortDir = pattern;
  struct Row {
    std::string fifo;
    bool startolmRefuses;
  };
  const std::vector<Row> rows = {
      {Db() / "OLMSERVE.INI", true},
      {Db() / "WHERE.OLM", true},
      {shortDir + "/C.WAV", false},
  };
  uint32_t controlNumber = Now() + 1000000;
  auto chimeOnly = [&](const std::string& tune) {
    const uint32_t now = Now();
    NoteRecord note;
    InitNoteRecord(&note);
    note.controlNumber = ++controlNumber;
    note.type = kNoteAppointment;
    note.startTime = now + 62;
    note.endTime = note.startTime + 1800;
    note.duration = 1800;
    note.backoff = 60;
    note.granularity = 4;
    note.postType = kPostChimeOnly;
    note.chimeKind = 2;
    SetFieldText(note.chimeTone, tune.c_str());
    SetFieldText(note.what, "Dentist");
    return note;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.fifo);
    ASSERT_EQ(mkfifo(row.fifo.c_str(), 0600), 0);
    const Ran started = RunCapturing("startolm", {});
    if (row.startolmRefuses) {
      EXPECT_EQ(started.exitCode, 1);
      const std::string name = std::filesystem::path(row.fifo).filename().string();
      EXPECT_NE(started.out.find(name + "\" is a named pipe, where a regular file is expected"), std::string::npos)
          << started.out;
      EXPECT_FALSE(QueueExists("\\QUEUES\\OLMSERVE"));
    } else {
      ASSERT_EQ(started.exitCode, 0) << started.out;
      ASSERT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), "Background startup!", 0); }));
      ASSERT_EQ(ConnectAsClient(), 0);
      NoteRecord note = chimeOnly("@FILE:" + row.fifo);
      ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
      // The reporter's log names the file, then the refusal.
      EXPECT_TRUE(PollUntil([&] { return HasLogEntry(Log("OLMPost.LOG"), row.fifo, 0); })) << LogText();
      EXPECT_TRUE(PollUntil([&] { return LogText().find("Can't play multimedia file") != std::string::npos; }))
          << LogText();
      // The player goes on: the next chime sounds.
      note = chimeOnly("T1800C");
      ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
      EXPECT_TRUE(PollUntil([&] {
        std::ifstream sounds(sounds_);
        return std::string((std::istreambuf_iterator<char>(sounds)), std::istreambuf_iterator<char>())
                   .find("tone 523 28\n") != std::string::npos;
      }));
      CloseServiceConnection();
      EXPECT_EQ(Run("stopolm", {"-w"}), 0);
    }
    std::filesystem::remove(row.fifo);
  }
  std::filesystem::remove_all(shortDir);
}

TEST_F(ClientProgramTest, AClientStartedWithWeekOptionDispatchesTheWeekView) {
  ASSERT_EQ(Run("startolm", {}), 0);
  StartChild("zorvel", {"-w"});
  ASSERT_TRUE(PollUntil([&] { return HasLogEntry(ClientLogs(), "Startup command: %d", 165); }));
  EXPECT_TRUE(HasLogEntry(ClientLogs(), "Startup!", 0));
  EXPECT_TRUE(PollUntil([&] { return HasLogEntry(ClientLogs(), "Background startup!", 0); }));
}

// With the settings' "views ask nothing" the week option opens this week's
// schedule at once: a note stored by another client on another day of the
// week is pushed to the client, which a day's view would not be.
TEST_F(ClientProgramTest, TheWeekOptionRegistersThisWeeksScheduleWithTheKeeper) {
  ProcessContext() = MakeDefaultContextRecord();
  ProcessContext().displayFlags |= 0x4000;
  const std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(Db().path());
  ASSERT_EQ(WriteContextFile(), 0);
  std::filesystem::current_path(here);
  ASSERT_EQ(Run("startolm", {}), 0);
  StartChild("zorvel", {"-w"});
  auto monitorRequests = [&] {
    int n = 0;
    for (const LogEntry& e : Log("OLMKeep.LOG")) n += e.text.rfind("Request received, code: %d", 0) == 0 && e.value == 27 ? 1 : 0;
    return n;
  };
  // The default view first, then the week.
  ASSERT_TRUE(PollUntil([&] { return monitorRequests() >= 2; }));
  auto pushes = [&] {
    int n = 0;
    for (const LogEntry& e : Log("OLMServe.LOG")) n += e.text == "Request ID: %d" && e.value == kMonitorNotes ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(PollUntil([&] { return pushes() >= 2; }));
  const int before = pushes();
  ASSERT_EQ(ConnectAsClient(), 0);
  // Another day of this week, a day view of today would not hold it.
  const uint32_t now = Now();
  const uint32_t week = TruncateToUnit(kUnitWeek, now);
  const uint32_t today = TruncateToUnit(kUnitDay, now);
  const uint32_t other = today == week ? week + 6 * 86400 + 43200 : week + 43200;
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = now + 2100000;
  note.type = kNoteAppointment;
  note.startTime = other;
  note.endTime = other + 600;
  note.granularity = 4;
  note.postType = kPostNever;
  SetFieldText(note.what, "Elsewhere in the week");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  EXPECT_TRUE(PollUntil([&] { return pushes() > before; }));
}

// The main window's default view: the client registers today's schedule
// with the keeper, which answers it; a note stored afterwards by another
// client is pushed to it.
TEST_F(ClientProgramTest, TheMainWindowRegistersItsViewWithTheKeeper) {
  ASSERT_EQ(Run("startolm", {}), 0);
  StartChild("zorvel", {});
  ASSERT_TRUE(PollUntil([&] { return KeeperReceived(kRegisterMonitor); }));
  auto pushes = [&] {
    int n = 0;
    for (const LogEntry& e : Log("OLMServe.LOG")) n += e.text == "Request ID: %d" && e.value == kMonitorNotes ? 1 : 0;
    return n;
  };
  ASSERT_TRUE(PollUntil([&] { return pushes() >= 1; }));
  const int before = pushes();
  ASSERT_EQ(ConnectAsClient(), 0);
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = Now() + 2000000;
  note.type = kNoteAppointment;
  // The start of today: in the day's view at any hour (the next minute may
  // already be tomorrow's).
  note.startTime = TruncateToUnit(kUnitDay, Now());
  note.endTime = note.startTime + 600;
  note.granularity = 4;
  note.postType = kPostNever;
  SetFieldText(note.what, "Standup");
  ASSERT_EQ(SendNotes(kScheduleNote, 1, &note), 0);
  EXPECT_TRUE(PollUntil([&] { return pushes() > before; }));
}

}  // namespace
}  // namespace olm
