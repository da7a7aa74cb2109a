// The client program on an X server of the test's own (Xvfb), driven with
// real keys through xdotool: Open as starts a second client with the view
// option while the first keeps running; without a service the client says
// so and ends with its own exit code; "-ov" puts the program title in the
// window's title in place of the desktop object's.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"
#include "tests/support/x_display.h"

namespace olm {
namespace {

using testing::HasLogEntry;
using testing::LogEntry;
using testing::PollUntil;
using testing::ReadLogEntries;

class ClientOnXTest : public testing::BackEndRig {
 protected:
  void SetUp() override {
    if (!testing::XDisplay::Available()) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps)";
    BackEndRig::SetUp();
    rigUp_ = true;
    ASSERT_TRUE(x_.Start()) << "no X server of our own";
    SetEnv("DISPLAY", x_.name());
    SetEnv("QT_QPA_PLATFORM", "xcb");
  }
  void TearDown() override {
    if (!rigUp_) return;  // skipped before anything started
    BackEndRig::TearDown();
    x_.Stop();
  }

  // The entries of the interactive clients' logs ("OLM<id>.LOG"), each
  // client's on its own.
  std::vector<std::vector<LogEntry>> ClientLogs() const {
    std::vector<std::vector<LogEntry>> all;
    for (const auto& file : std::filesystem::directory_iterator(Logs().path())) {
      const std::string name = file.path().filename().string();
      if (name.size() > 7 && name.rfind("OLM", 0) == 0 && std::isdigit(static_cast<unsigned char>(name[3]))) {
        all.push_back(ReadLogEntries(file.path().string()));
      }
    }
    return all;
  }
  int ClientsLogging(const std::string& text, long long value) const {
    int n = 0;
    for (const auto& log : ClientLogs()) n += HasLogEntry(log, text, value) ? 1 : 0;
    return n;
  }

  // Answers the client's start-up box with Return. The box is the last
  // window the client made (the main window, empty, has the same title).
  void AnswerTheBox() {
    std::string found;
    ASSERT_TRUE(x_.Xdo({"search", "--sync", "--onlyvisible", "--name", "^Zorvel 2.2$"}, testing::kWaitSeconds, &found));
    std::string box;
    for (size_t at = 0; at < found.size();) {
      const size_t end = found.find('\n', at);
      const std::string id = found.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (!id.empty()) box = id;
      at = end == std::string::npos ? found.size() : end + 1;
    }
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(x_.KeysToWindow(std::stoul(box), {"Return"}));
  }

  testing::XDisplay x_;
  bool rigUp_ = false;
};

TEST_F(ClientOnXTest, OpenAsWeekStartsASecondClientOnTheWeekWhileTheFirstRuns) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
  ASSERT_EQ(Run("startolm", {}), 0);
  sys::ChildProcess first;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/zorvel", {}, &first), 0);
  ASSERT_TRUE(PollUntil([&] { return ClientsLogging("Background startup!", 0) == 1; }));

  // F10 to the action bar, Down opens Notesheet, "o" its Open as, "w" Week.
  ASSERT_TRUE(x_.KeysTo("^Zorvel 2.2$", {"F10", "Down", "o", "w"}));
  EXPECT_TRUE(PollUntil([&] { return ClientsLogging("Startup command: %d", 165) == 1; }));
  EXPECT_EQ(ClientsLogging("Startup!", 0), 2);
  EXPECT_FALSE(first.HasEnded());

  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
  first.Kill();
}

// Without the service program the client cannot start the service: it
// shows "OLM Service Process will not start!" and, once that is answered,
// ends with the exit code of that message.
TEST_F(ClientOnXTest, WithoutAServiceTheClientSaysSoAndEndsWithItsCode) {
  InstallPrograms({"zorvel"});
  sys::ChildProcess client;
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/zorvel", {}, &client), 0);
  ASSERT_TRUE(PollUntil([&] { return ClientsLogging("Startup error: %d", -503) == 1; }));
  EXPECT_FALSE(client.HasEnded());  // the box waits for the user
  AnswerTheBox();
  ASSERT_TRUE(PollUntil([&] { return client.HasEnded(); }));
  int code = -1;
  ASSERT_EQ(client.Wait(&code, 1000), 0);
  EXPECT_EQ(code, 3);
}

// The first start with a runtime directory others may enter: startolm
// said why, the client said only "OLM Service Process will not start!".
// Now its box, its log and its standard error name the cause too, at once.
TEST_F(ClientOnXTest, TheClientSaysWhyTheServiceWillNotStart) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel"});
  const std::string open = Records().path() + "/open";
  ASSERT_EQ(::mkdir(open.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(open.c_str(), 0755), 0);
  const std::string errors = Records().path() + "/stderr.txt";
  sys::ChildProcess client;
  ASSERT_EQ(sys::StartProgram("/bin/sh",
                              {"-c", "ZORVEL_RUNTIME=$1 exec \"$2\" 2>\"$3\"", "sh", open, ProgramDir() + "/zorvel", errors},
                              &client),
            0);
  const std::string reason = "is open to group or others (mode 0755)";
  ASSERT_TRUE(PollUntil([&] { return testing::ReadWholeFile(errors).find(reason) != std::string::npos; }))
      << testing::ReadWholeFile(errors);
  EXPECT_NE(testing::ReadWholeFile(errors).find("OLM Service Process will not start!"), std::string::npos);
  bool logged = false;
  for (const auto& log : ClientLogs()) {
    for (const LogEntry& e : log) logged |= e.text.find(reason) != std::string::npos;
  }
  EXPECT_TRUE(logged);
  // The box waits for its answer; Return closes it and the client ends
  // with the code of "will not start".
  AnswerTheBox();
  ASSERT_TRUE(PollUntil([&] { return client.HasEnded(); }));
  int code = -1;
  ASSERT_EQ(client.Wait(&code, 1000), 0);
  EXPECT_EQ(code, 3);
}

// A database the keeper cannot open, nor the builder repair (a note file of
// variable-length records where the parameter file says fixed): the client
// that starts the organizer says so and names the database, in its box and
// on its standard error, and ends with the code of "will not start"; the
// file stays as it was. Before, it started on a service that ended at once.
TEST_F(ClientOnXTest, TheClientSaysWhichDatabaseCannotBeOpenedAndWhy) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel"});
  ASSERT_EQ(Run("olmbuild", {}), 0);
  std::filesystem::copy_file(Db() / "ITEM.OLM", Db() / "NOTE.OLM", std::filesystem::copy_options::overwrite_existing);
  const std::string notes = testing::ReadWholeFile(Db() / "NOTE.OLM");
  const std::string errors = Records().path() + "/stderr.txt";
  sys::ChildProcess client;
  ASSERT_EQ(sys::StartProgram("/bin/sh", {"-c", "exec \"$1\" 2>\"$2\"", "sh", ProgramDir() + "/zorvel", errors},
                              &client),
            0);
  const std::string said = "The database in \"" + Db().path() + "\" cannot be opened: the builder could not repair it: "
                           "NOTE.OLM holds records of variable length, where the parameter file says fixed (error 122)";
  ASSERT_TRUE(PollUntil([&] { return testing::ReadWholeFile(errors).find(said) != std::string::npos; }))
      << testing::ReadWholeFile(errors);
  EXPECT_NE(testing::ReadWholeFile(errors).find("OLM Service Process will not start!"), std::string::npos);
  AnswerTheBox();
  ASSERT_TRUE(PollUntil([&] { return client.HasEnded(); }));
  int code = -1;
  ASSERT_EQ(client.Wait(&code, 1000), 0);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(testing::ReadWholeFile(Db() / "NOTE.OLM"), notes);
}

// A database the keeper had the builder repair at start (its note file left
// marked as being changed, its mode word torn): the client that started
// the organizer says so in a box over its window and on its standard error,
// and goes on once it is answered; a client started after it says nothing
// more of it. Before, only the builder's log told of the repair.
TEST_F(ClientOnXTest, ARepairAtStartIsSaidInABoxOfTheFirstWindowOnce) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel"});
  ASSERT_EQ(Run("olmbuild", {}), 0);
  {
    std::fstream notes(Db() / "NOTE.OLM", std::ios::binary | std::ios::in | std::ios::out);
    notes.seekp(8);
    notes.put('\x06');
    notes.seekp(16);
    notes.put('\xff');
  }
  const std::string errors = Records().path() + "/stderr.txt";
  sys::ChildProcess client;
  ASSERT_EQ(sys::StartProgram("/bin/sh", {"-c", "exec \"$1\" 2>\"$2\"", "sh", ProgramDir() + "/zorvel", errors},
                              &client),
            0);
  const std::string said = "The database in \"" + Db().path() + "\" was damaged and has been repaired: 0 notes are in it";
  ASSERT_TRUE(PollUntil([&] { return testing::ReadWholeFile(errors).find(said) != std::string::npos; }))
      << testing::ReadWholeFile(errors);
  ASSERT_TRUE(PollUntil([&] { return x_.VisibleWindows("^Zorvel 2.2$").size() == 2; }));
  AnswerTheBox();
  EXPECT_TRUE(PollUntil([&] { return x_.VisibleWindows("^Zorvel 2.2$").size() == 1; }));
  EXPECT_FALSE(client.HasEnded());

  const std::string later = Records().path() + "/stderr-later.txt";
  sys::ChildProcess second;
  ASSERT_EQ(sys::StartProgram("/bin/sh", {"-c", "exec \"$1\" 2>\"$2\"", "sh", ProgramDir() + "/zorvel", later},
                              &second),
            0);
  ASSERT_TRUE(PollUntil([&] { return ClientsLogging("Background startup!", 0) == 2; }));
  EXPECT_EQ(testing::ReadWholeFile(later).find("repaired"), std::string::npos) << testing::ReadWholeFile(later);
  EXPECT_EQ(x_.VisibleWindows("^Zorvel 2.2$").size(), 2u);  // the two main windows, no box
}

// A settings file cut to half its length: the client that starts the
// organizer says, in a box over its window and on its standard error, that
// the default settings are in use and which file could not be used, once;
// the file stays as it was. Before, the settings went back to the defaults
// without a word.
TEST_F(ClientOnXTest, ASettingsFileThatCannotBeUsedIsSaidInABoxOfTheFirstWindow) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "zorvel"});
  ASSERT_EQ(Run("olmbuild", {}), 0);
  const std::string settings = Db() / "OLMSERVE.INI";
  std::ofstream(settings, std::ios::binary) << std::string(240, '\x01');
  const std::string errors = Records().path() + "/stderr.txt";
  sys::ChildProcess client;
  ASSERT_EQ(sys::StartProgram("/bin/sh", {"-c", "exec \"$1\" 2>\"$2\"", "sh", ProgramDir() + "/zorvel", errors},
                              &client),
            0);
  const std::string said = "The settings file \"" + settings +
                           "\" cannot be used (it holds 240 of its 480 bytes): the default settings are in use.";
  ASSERT_TRUE(PollUntil([&] { return testing::ReadWholeFile(errors).find(said) != std::string::npos; }))
      << testing::ReadWholeFile(errors);
  ASSERT_TRUE(PollUntil([&] { return x_.VisibleWindows("^Zorvel 2.2$").size() == 2; }));
  AnswerTheBox();
  EXPECT_TRUE(PollUntil([&] { return x_.VisibleWindows("^Zorvel 2.2$").size() == 1; }));
  EXPECT_FALSE(client.HasEnded());
  EXPECT_EQ(testing::ReadWholeFile(settings), std::string(240, '\x01'));
}

// Started from a desktop object with a title of its own, the client shows
// that title; with "-ov" the program's title instead. The first argument
// still chooses the start-up view.
TEST_F(ClientOnXTest, TheTitleOptionShowsTheProgramTitle) {
  InstallPrograms({"olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "zorvel"});
  SetEnv("ZORVEL_TASK_TITLE", "My Diary");
  ASSERT_EQ(Run("startolm", {}), 0);
  StartChild("zorvel", {});
  EXPECT_TRUE(x_.WaitForWindow("^My Diary"));
  StartChild("zorvel", {"-d", "-ov"});
  EXPECT_TRUE(PollUntil([&] { return ClientsLogging("Startup command: %d", 164) == 1; }));
  EXPECT_TRUE(x_.WaitForWindow("^Zorvel 2.2$"));
  EXPECT_EQ(Run("stopolm", {"-w"}), 0);
}

}  // namespace
}  // namespace olm
