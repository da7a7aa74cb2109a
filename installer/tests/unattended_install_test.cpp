// Unattended installations with the real zorvel-install, run from a source
// directory of the test's own that holds the build's programs, its
// "INSTALL.CFG" and "ZORVEL.LST", into a temporary home: the programs,
// the database built by the real builder, the start-up script and its
// autostart entry, the desktop entry, the service started by the installed
// start tool, and the exit codes of the failures.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/tests/test_files.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "tests/support/installation_rig.h"

namespace olm {
namespace {

namespace fs = std::filesystem;
using testing::PollUntil;
using testing::ReadText;
using testing::WriteText;

// The programs the build's list file names.
std::vector<std::string> ListedPrograms() {
  std::vector<std::string> programs;
  const std::string list = ReadText(std::string(OLM_PROGRAM_BINARY_DIR) + "/ZORVEL.LST");
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find('\n', at);
    if (end == std::string::npos) end = list.size();
    const std::string line = list.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && std::string("*#%|=+-\\~").find(line[0]) == std::string::npos) programs.push_back(line);
  }
  return programs;
}

const std::vector<std::string> kPrograms = ListedPrograms();

class UnattendedInstallTest : public testing::InstallationRig {
 protected:
  UnattendedInstallTest()
      : InstallationRig({.buildProgramDir = OLM_PROGRAM_BINARY_DIR, .runtimePerTest = true, .openClientLog = false}) {}

  void SetUp() override {
    InstallationRig::SetUp();
    home_ = Db().path() + "/home dir";
    fs::create_directories(home_ + "/Desktop");
    SetEnv("HOME", home_);
    SetEnv("XDG_CONFIG_HOME", home_ + "/.config");
    SetEnv("XDG_DATA_HOME", home_ + "/.local/share");
    SetEnv("XDG_DESKTOP_DIR", home_ + "/Desktop");
    SetEnv("QT_QPA_PLATFORM", "offscreen");
    // The installer itself is a copy (its program directory is the
    // source); the programs may be links into the build.
    Install("zorvel-install", "zorvel-install");
    for (const std::string& program : kPrograms) {
      fs::create_symlink(std::string(OLM_PROGRAM_BINARY_DIR) + "/" + program, Source() + "/" + program);
    }
    for (const char* file : {"INSTALL.CFG", "ZORVEL.LST"}) Install(file, file);
    target_ = home_ + "/My Zorvel";
  }

  void TearDown() override {
    // The installed service, keeper and reporter hold ids of the runtime
    // directory: the rig's clean-up ends them.
    InstallationRig::TearDown();
  }

  const std::string& Source() const { return ProgramDir(); }

  // Writes the response file and runs the installer; gives its exit status.
  int RunInstaller(const std::string& responses, std::vector<std::string> extra = {}) {
    WriteText(home_ + "/answers.rsp", responses);
    // The installed programs keep their database beside themselves.
    SetEnv("ZORVELDB", target_);
    std::vector<std::string> args = {"/r:" + home_ + "/answers.rsp"};
    args.insert(args.end(), extra.begin(), extra.end());
    int exitCode = -1;
    EXPECT_EQ(sys::RunProgram(Source() + "/zorvel-install", args, &exitCode), 0);
    return exitCode;
  }
  std::string Responses(const std::string& more = "") const {
    return "TargetPath=" + target_ + "\nUpdateStartupCmd=Y\nLog1PathAndFile=" + home_ + "/install.log\n" + more;
  }
  int RunInstalled(const std::string& program, const std::vector<std::string>& args) {
    int exitCode = -1;
    EXPECT_EQ(sys::RunProgram(target_ + "/" + program, args, &exitCode), 0);
    return exitCode;
  }
  std::vector<std::string> InstallLogLines() const {
    const std::string text = ReadText(home_ + "/install.log");
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find("\n\r", at);
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(at, end - at));
      at = end + 2;
    }
    return lines;
  }
  std::string RecordedPath() const {
    const std::string profile = ReadText(home_ + "/.config/vexmoor/USER.INI");
    return profile.find(target_) != std::string::npos ? target_ : std::string();
  }

  std::string home_;
  std::string target_;
};

TEST_F(UnattendedInstallTest, InstallsAWorkingOrganizerThatStartsAtLogin) {
  // A stand-in for the desktop's gio, which marks a launcher trusted: it
  // writes down how it was asked.
  const std::string tools = home_ + "/tools";
  fs::create_directories(tools);
  WriteText(tools + "/gio", "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + home_ + "/gio.txt\"\necho >> \"" + home_ +
                               "/gio.txt\"\n");
  fs::permissions(tools + "/gio", fs::perms::owner_all);
  SetEnv("PATH", tools + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin"));
  ASSERT_EQ(RunInstaller(Responses()), 0) << LogText();

  // The programs, byte for byte with their modes.
  for (const char* program : {"olmserve", "olmkeep", "olmbuild", "zorvel", "startolm", "stopolm"}) {
    EXPECT_NE(std::find(kPrograms.begin(), kPrograms.end(), program), kPrograms.end()) << program;
  }
  for (const std::string& program : kPrograms) {
    const std::string built = std::string(OLM_PROGRAM_BINARY_DIR) + "/" + program;
    const std::string installed = target_ + "/" + program;
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(installed))) << program;
    EXPECT_EQ(fs::file_size(installed), fs::file_size(built)) << program;
    EXPECT_TRUE(ReadText(installed) == ReadText(built)) << program;
    EXPECT_EQ(fs::status(installed).permissions(), fs::status(built).permissions()) << program;
  }

  // The service runs, started by the installed start tool; stop it to let
  // the builder check the database.
  EXPECT_TRUE(QueueExists("\\QUEUES\\OLMSERVE"));
  EXPECT_EQ(RunInstalled("stopolm", {"-w"}), 0);
  EXPECT_TRUE(PollUntil([&] { return !QueueExists("\\QUEUES\\OLMSERVE"); }));
  EXPECT_TRUE(fs::exists(target_ + "/OLM.DEF"));
  EXPECT_TRUE(fs::exists(target_ + "/NOTE.OLM"));
  EXPECT_EQ(RunInstalled("olmbuild", {}), 0);

  // One quoted start line, run at login by one autostart entry.
  EXPECT_EQ(ReadText(home_ + "/.config/zorvel/STARTUP.CMD"), "'" + target_ + "/startolm'\n");
  const std::string autostart = ReadText(home_ + "/.config/autostart/zorvel-startup.desktop");
  EXPECT_NE(autostart.find("Exec=/bin/sh \"" + home_ + "/.config/zorvel/STARTUP.CMD\"\n"), std::string::npos)
      << autostart;

  // The desktop entry, and its copy on the desktop.
  const std::string entry = ReadText(home_ + "/.local/share/applications/Zorvel.desktop");
  EXPECT_NE(entry.find("Type=Application\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Name=Zorvel\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Exec=\"" + target_ + "/zorvel\"\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Path=" + target_ + "\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("Icon=" + target_ + "/zorvel.xpm\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::is_regular_file(target_ + "/zorvel.xpm"));
  EXPECT_EQ(ReadText(home_ + "/Desktop/Zorvel.desktop"), entry);
  // The copy on the desktop is a launcher the desktop starts on a double
  // click: executable, and marked trusted where the desktop keeps such a
  // mark. Before, it had mode 0644, and desktops showed it as an untrusted
  // file. The menu's entry needs neither.
  const auto mode = [](const std::string& path) { return fs::status(path).permissions() & fs::perms::all; };
  using P = fs::perms;
  EXPECT_EQ(mode(home_ + "/Desktop/Zorvel.desktop"),
            P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec);
  EXPECT_EQ(mode(home_ + "/.local/share/applications/Zorvel.desktop"),
            P::owner_read | P::owner_write | P::group_read | P::others_read);
  EXPECT_EQ(ReadText(home_ + "/gio.txt"), "set|" + home_ + "/Desktop/Zorvel.desktop|metadata::trusted|true|\n");
  EXPECT_EQ(RecordedPath(), target_);

  // The log in its order.
  const std::vector<std::string> log = InstallLogLines();
  std::vector<std::string> expected = {
      "", "Installation options:", "  SourcePath=" + Source(), "  TargetPath=" + target_,
      "  Log1PathAndFile=" + home_ + "/install.log", "  AllowTargetUpdate=0", "  AllowTargetSpaceTooLow=0",
      "  UpdateStartupCmd=1", "", "Zorvel Installation",
      "  Checking drive and directory for Zorvel installation..."};
  for (const std::string& program : kPrograms) expected.push_back("  Copying " + program + "...");
  for (const char* line : {"  Preparing Zorvel database and help information...", "  Updating STARTUP file...",
                           "  Starting OLM Service Process...", "  Adding program icon to desktop...", ""}) {
    expected.push_back(line);
  }
  ASSERT_GE(log.size(), expected.size() + 2);
  EXPECT_EQ(log[0].rfind("CID enabled installation started at ", 0), 0u) << log[0];
  EXPECT_EQ(std::vector<std::string>(log.begin() + 1, log.begin() + 1 + expected.size()), expected);
  EXPECT_EQ(log[expected.size() + 1].rfind("CID enabled installation completed at ", 0), 0u);

  // At login the script starts the installed service.
  int exitCode = -1;
  ASSERT_EQ(sys::RunProgram("/bin/sh", {home_ + "/.config/zorvel/STARTUP.CMD"}, &exitCode), 0);
  EXPECT_TRUE(PollUntil([&] { return QueueExists("\\QUEUES\\OLMSERVE"); }));
  EXPECT_EQ(RunInstalled("stopolm", {"-w"}), 0);
}

TEST_F(UnattendedInstallTest, AReinstallIntoTheSameDirectoryLeavesTheStartupScriptAlone) {
  ASSERT_EQ(RunInstaller(Responses()), 0) << LogText();
  const std::string script = home_ + "/.config/zorvel/STARTUP.CMD";
  sys::FileStamp before;
  ASSERT_EQ(sys::GetFileStamp(script, &before), 0);

  // Without leave to install over the copy the run is refused...
  EXPECT_EQ(RunInstaller(Responses()), 4);
  // ...with it, the copy is replaced and the script is not rewritten.
  ASSERT_EQ(RunInstaller(Responses("AllowTargetUpdate=Y\n")), 0) << LogText();
  sys::FileStamp after;
  ASSERT_EQ(sys::GetFileStamp(script, &after), 0);
  EXPECT_EQ(before, after);
  EXPECT_FALSE(fs::exists(home_ + "/.config/zorvel/STARTUP.OLD"));
  RunInstalled("stopolm", {"-w"});
}

TEST_F(UnattendedInstallTest, FailuresEndWithTheirExitCodesAndRecordNothing) {
  struct Case {
    const char* what;
    std::string responses;
    std::vector<std::string> extra;
    int status;
    std::string logged;
  };
  const std::string source = Source();
  fs::create_directories(home_ + "/with OLM.DEF");
  WriteText(home_ + "/with OLM.DEF/OLM.DEF", "");
  WriteText(home_ + "/a file", "x");
  std::string includes;
  for (int i = 1; i <= 7; ++i) {
    WriteText(home_ + "/inc" + std::to_string(i) + ".rsp",
              i < 7 ? "Include=inc" + std::to_string(i + 1) + ".rsp\n" : "UpdateStartupCmd=Y\n");
  }
  const Case cases[] = {
      {"unknown argument", Responses(), {"bogus"}, 22, "Invalid parameter found in command line:"},
      {"missing response file", Responses(), {"/g:" + home_ + "/absent.rsp"}, 22,
       "Sorry, cannot access general response file:"},
      {"bad keyword", Responses("Colour=1\n"), {}, 4, "Invalid keyword or value found in response file:"},
      {"seventh nested include", Responses("Include=" + home_ + "/inc1.rsp\n"), {}, 4,
       "Invalid keyword or value found in response file:"},
      {"response file that includes itself", Responses("Include=answers.rsp\n"), {}, 4,
       "Response file includes itself:\n\r" + home_ + "/answers.rsp\n\r"},
      {"target equal to source", "TargetPath=" + source + "/\nLog1PathAndFile=" + home_ + "/install.log\n", {}, 4,
       "Sorry, cannot install in same directory as installation program."},
      {"existing copy not allowed",
       "TargetPath=" + home_ + "/with OLM.DEF\nLog1PathAndFile=" + home_ + "/install.log\n", {}, 4,
       "Sorry, cannot install over existing copy of Zorvel."},
      {"target not writable", "TargetPath=" + home_ + "/a file/sub\nLog1PathAndFile=" + home_ + "/install.log\n",
       {}, 4, "Unable to create or access specified directory."},
      {"no such drive", "TargetPath=Q:\\ZORVEL\nLog1PathAndFile=" + home_ + "/install.log\n", {}, 8,
       "Sorry, no such disk drive."},
  };
  unsetenv("ZORVEL_DRIVE_Q");
  for (const Case& c : cases) {
    fs::remove(home_ + "/install.log");
    EXPECT_EQ(RunInstaller(c.responses, c.extra), c.status) << c.what;
    const std::string log = ReadText(home_ + "/install.log");
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.what << "\n" << log;
    EXPECT_NE(log.find("CID enabled installation aborted at "), std::string::npos) << c.what;
    EXPECT_EQ(RecordedPath(), "") << c.what;
  }
  EXPECT_FALSE(fs::exists(target_));
}

TEST_F(UnattendedInstallTest, TooLittleSpaceAndAMissingProgramEndTheRun) {
  // A configuration that asks for more room than any disk has.
  WriteText(Source() + "/INSTALL.CFG", "Zorvel\nZORVEL.LST\n18000000000000000000\n0\n\n\nZorvel\nzorvel\n0\n8\n\n\n");
  EXPECT_EQ(RunInstaller(Responses()), 18);
  EXPECT_NE(ReadText(home_ + "/install.log").find("Sorry, not enough space on specified disk drive."),
            std::string::npos);
  EXPECT_EQ(RunInstaller(Responses("AllowTargetSpaceTooLow=Y\n")), 0) << LogText();
  EXPECT_NE(ReadText(home_ + "/install.log").find("  May not be enough free disk space - continuing."),
            std::string::npos);
  EXPECT_EQ(RecordedPath(), target_);

  // A list naming a program the source does not hold.
  fs::remove_all(target_);
  WriteText(Source() + "/INSTALL.CFG", "Zorvel\nZORVEL.LST\n\n\n\n\nZorvel\nzorvel\n0\n8\n\n\n");
  WriteText(Source() + "/ZORVEL.LST", "olmbuild\nnot-built\n");
  fs::remove(home_ + "/.config/vexmoor/USER.INI");
  EXPECT_EQ(RunInstaller(Responses()), 4);
  const std::string log = ReadText(home_ + "/install.log");
  EXPECT_NE(log.find("  Sorry, cannot copy not-built..."), std::string::npos) << log;
  EXPECT_NE(log.find("Unable to copy Zorvel programs and files."), std::string::npos) << log;
  EXPECT_EQ(RecordedPath(), "");
}

// The list file the configuration names cannot be read: the failure names
// it and why. Before, a damaged INSTALL.CFG ended with "Unable to copy
// Zorvel programs and files." alone.
TEST_F(UnattendedInstallTest, AListFileThatCannotBeReadIsNamed) {
  struct Case {
    const char* what;
    std::string listName;
    std::string cause;
  };
  ASSERT_EQ(mkfifo((Source() + "/PIPE.LST").c_str(), 0600), 0);
  const Case cases[] = {
      {"a damaged name", "ZO\x7fVEL.LST",
       "The list file name \"ZO\x7fVEL.LST\" names no file of the installation source (error 5)"},
      {"a name cut short", "ZORVEL.LS", "Cannot open the list file \"" + Source() + "/ZORVEL.LS\" (error 2)"},
      {"a named pipe", "PIPE.LST", "Cannot open the list file \"" + Source() + "/PIPE.LST\" (error 110)"},
      {"a name outside the source", "../ZORVEL.LST",
       "The list file name \"../ZORVEL.LST\" names no file of the installation source (error 5)"},
  };
  for (const Case& c : cases) {
    WriteText(Source() + "/INSTALL.CFG", "Zorvel\n" + c.listName + "\n\n\n\n\nZorvel\nzorvel\n0\n8\n\n\n");
    fs::remove(home_ + "/install.log");
    EXPECT_EQ(RunInstaller(Responses()), 4) << c.what;
    const std::string log = ReadText(home_ + "/install.log");
    EXPECT_NE(log.find("Unable to copy Zorvel programs and files.\n\r" + c.cause + "\n\r"), std::string::npos)
        << c.what << "\n" << log;
    EXPECT_EQ(RecordedPath(), "") << c.what;
  }
}

TEST_F(UnattendedInstallTest, AnUpdateNeedsAnInstalledCopy) {
  fs::copy_file(Source() + "/INSTALL.CFG", Source() + "/INSTALL.CUP");
  EXPECT_EQ(RunInstaller(Responses()), 4);
  EXPECT_NE(ReadText(home_ + "/install.log").find("Sorry, cannot find a copy of Zorvel to update."),
            std::string::npos);
  fs::remove(Source() + "/INSTALL.CUP");
  ASSERT_EQ(RunInstaller(Responses()), 0) << LogText();
  fs::copy_file(Source() + "/INSTALL.CFG", Source() + "/INSTALL.CUP");
  EXPECT_EQ(RunInstaller(Responses()), 0) << LogText();
  RunInstalled("stopolm", {"-w"});
}

// A source without "INSTALL.CFG" takes the default list file and every
// option bit, the desktop objects among them, which Linux does without:
// the installation goes through.
TEST_F(UnattendedInstallTest, ASourceWithoutItsConfigurationInstalls) {
  fs::remove(Source() + "/INSTALL.CFG");
  fs::rename(Source() + "/ZORVEL.LST", Source() + "/ZNET.LST");
  ASSERT_EQ(RunInstaller(Responses()), 0) << ReadText(home_ + "/install.log") << LogText();
  EXPECT_EQ(ReadText(home_ + "/install.log").find("Kobs"), std::string::npos);
  EXPECT_TRUE(fs::exists(target_ + "/zorvel"));
  EXPECT_EQ(RecordedPath(), target_);
  RunInstalled("stopolm", {"-w"});
}

// The service cannot start (here: a runtime directory open to others,
// which every program refuses). The unattended run goes on to its end but
// reports the failure: exit code 4, the run logged as aborted, and no
// installed copy recorded.
TEST_F(UnattendedInstallTest, AServiceThatWillNotStartFailsTheInstallation) {
  const std::string open = home_ + "/open-runtime";
  fs::create_directories(open);
  fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  SetEnv("ZORVEL_RUNTIME", open);
  EXPECT_EQ(RunInstaller(Responses()), 4);
  const std::string log = ReadText(home_ + "/install.log");
  EXPECT_NE(log.find("OLM Service Process will not start"), std::string::npos) << log;
  EXPECT_NE(log.find("CID enabled installation aborted at "), std::string::npos) << log;
  EXPECT_EQ(log.find("CID enabled installation completed at "), std::string::npos) << log;
  // The steps after it still ran.
  EXPECT_TRUE(fs::exists(home_ + "/.local/share/applications/Zorvel.desktop"));
  EXPECT_EQ(RecordedPath(), "");
}

}  // namespace
}  // namespace olm
