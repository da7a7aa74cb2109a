// The start-up script and the desktop entries: the rewrite as a table, the
// quoting of paths that hold blanks, quotes and dollars, and reading the
// installed copy back from the script.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "installer/desktop_entry.h"
#include "installer/install_config.h"
#include "installer/startup_script.h"
#include "installer/tests/test_files.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

namespace fs = std::filesystem;
using testing::ReadText;
using testing::WriteText;

// Covers the text that starts the installed program at login and the entries that show it on the
// desktop. StartToolLine quotes the tool's path for the shell, RewriteStartupText puts that line
// into a script's text, and RewriteStartupCmd does so on a file, from which ReadStartupCmdPath
// gets the directory back. The desktop tests check the separate escaping rules of each kind of
// value. Table rows show that the line goes first or right after "#!", that older start lines go
// whatever their case, quotes or arguments, and that CR and the DOS end mark 0x1A are dropped.
TEST(StartupScriptTest, TheRewriteAsATable) {
  const std::string line = StartToolLine("/home/u/Zorvel");
  EXPECT_EQ(line, "'/home/u/Zorvel/startolm'");
  struct Case {
    const char* old;
    std::string expected;
  };
  const Case cases[] = {
      {"", line + "\n"},
      {"#!/bin/sh\necho hello\n", "#!/bin/sh\n" + line + "\necho hello\n"},
      {"echo a\n/old/place/STARTOLM -s 5\n\"/other/startolm\"\necho b", line + "\necho a\necho b\n"},
      {"echo a\r\n\x1a", line + "\necho a\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(RewriteStartupText(c.old, line), c.expected) << c.old;
}

TEST(StartupScriptTest, PathsAreQuotedForTheShellAndControlCharactersRefused) {
  sys::testing::ScratchDirectory dir;
  // Within single quotes the shell takes all of these literally except the apostrophe, which would
  // end the quoted string and so needs handling of its own.
  const std::string target = dir / "it's $HOME `x` \"dir\"";
  fs::create_directories(target);
  // The quoted line, run by the shell, names exactly the target's tool.
  WriteText(target + "/startolm", "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n");
  fs::permissions(target + "/startolm", fs::perms::owner_all);
  const std::string script = dir / "STARTUP.CMD";
  ASSERT_EQ(RewriteStartupCmd(target, script), 0);
  int exitCode = -1;
  ASSERT_EQ(sys::RunProgram("/bin/sh", {script}, &exitCode), 0);
  EXPECT_EQ(exitCode, 0);
  // The tool writes beside itself, so this file appears only if the shell resolved the path to
  // exactly this directory.
  EXPECT_EQ(ReadText(target + "/ran.txt"), "ran\n");

  std::string found;
  ASSERT_EQ(ReadStartupCmdPath(script, &found), 0);
  EXPECT_EQ(found, target);

  // The script is handled line by line, so a line break in the path would leave the rest standing
  // as a command of its own.
  EXPECT_EQ(StartToolLine("/a\nrm -rf /"), "");
  EXPECT_NE(RewriteStartupCmd("/a\nb", script), 0);
}

TEST(StartupScriptTest, TheOldScriptIsKeptAndAReRewriteLeavesOneLine) {
  sys::testing::ScratchDirectory dir;
  const std::string script = dir / "STARTUP.CMD";
  WriteText(script, "#!/bin/sh\necho mine\n");
  ASSERT_EQ(RewriteStartupCmd("/opt/A", script), 0);
  ASSERT_EQ(RewriteStartupCmd("/opt/B", script), 0);
  EXPECT_EQ(ReadText(script), "#!/bin/sh\n'/opt/B/startolm'\necho mine\n");
  // The backup holds the text from just before the latest rewrite, hence the line for /opt/A and
  // not the first script.
  EXPECT_EQ(ReadText(dir / "STARTUP.OLD"), "#!/bin/sh\n'/opt/A/startolm'\necho mine\n");
  EXPECT_FALSE(fs::exists(dir / "STARTUP.TMP"));
  // WriteText made the script without execute permission, so the rewrite must have added it.
  EXPECT_NE(fs::status(script).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST(DesktopEntryTest, ValuesAreEscapedForTheirKeys) {
  EXPECT_EQ(DesktopExecArgument("/a b/zorvel"), "\"/a b/zorvel\"");
  // The value is escaped twice, first as a quoted argument and then as a string: a backslash
  // becomes two and then four, and a double quote ends up behind two backslashes. A percent sign
  // is doubled, since a single one starts a field code.
  EXPECT_EQ(DesktopExecArgument("/x\"$`\\y/100%"), "\"/x\\\\\"\\\\$\\\\`\\\\\\\\y/100%%\"");
  EXPECT_EQ(DesktopStringValue("C:\\Z"), "C:\\\\Z");
  EXPECT_EQ(DesktopFileId("<WP_ZORVEL>"), "WP_ZORVEL");
  EXPECT_EQ(DesktopFileId("My Zorvel/../x"), "My-Zorvel-..-x");
  // Dots are kept, so this name would survive as the parent directory; the fixed name replaces it.
  EXPECT_EQ(DesktopFileId(".."), "zorvel");

  sys::testing::ScratchDirectory dir;
  // With an empty id the file is named after the title.
  ASSERT_EQ(CreateDesktopObject(dir.path(), "", "Zorvel", "/opt/z dir/zorvel", "", "/opt/z dir"), 0);
  const std::string text = ReadText(dir / "Zorvel.desktop");
  EXPECT_NE(text.find("Exec=\"/opt/z dir/zorvel\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Path=/opt/z dir\n"), std::string::npos) << text;
  // Filed by the desktop's menus with the organizers, not under "Other".
  EXPECT_NE(text.find("\nCategories=Office;Calendar;ContactManagement;\n"), std::string::npos) << text;
  // A line break in the title would start a new key line in the entry, so it is refused.
  EXPECT_NE(CreateDesktopObject(dir.path(), "", "Bad\nTitle", "/p", "", ""), 0);
}

}  // namespace
}  // namespace olm
