// The installer's inputs: response files (keywords, yes/no values,
// Include= chains), the command line and the positional configuration.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "installer/install_config.h"
#include "installer/install_exit_codes.h"
#include "installer/tests/test_files.h"
#include "platform/system/tests/scratch_directory.h"

namespace olm {
namespace {

using testing::WriteText;

// Each test starts from reset settings and works on its own copy of Responses(). Where a row sets
// no target, the expected C:\Zorvel is what that copy starts with.
class InstallConfigTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetInstallSettings(); }
  sys::testing::ScratchDirectory dir_;
};

// The first equals sign is the border: blanks before it go, and so does the run right after it,
// while later ones stay. A = = b therefore becomes A== b. Without an equals sign all blanks go.
TEST_F(InstallConfigTest, SqueezeKeywordLineRemovesBlanksBeforeTheEqualsSignAndRightAfterIt) {
  struct Case {
    const char* line;
    const char* squeezed;
  };
  const Case cases[] = {
      {"Target Path =  D:\\Apps\\Z", "TargetPath=D:\\Apps\\Z"},
      {"TargetPath=/home/a b/c", "TargetPath=/home/a b/c"},
      {" no equals sign here ", "noequalssignhere"},
      {"A = = b", "A== b"},
      {"", ""},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    SqueezeKeywordLine(&line);
    EXPECT_EQ(line, c.squeezed) << c.line;
  }
}

// The rows cover a keyword in lower case, yes/no values that become 1 or 0, and an empty value
// that counts as yes. The Colour rows check that an unknown line leaves the target alone, still
// gives result 0, and that the last such line is the one kept.
TEST_F(InstallConfigTest, ResponseLinesSetTheirFieldsAsATableSays) {
  struct Case {
    const char* text;
    ResponseField field;
    const char* value;
    const char* unrecognised;
  };
  const Case cases[] = {
      {"Target Path =  /opt/My Zorvel \n", kResponseTarget, "/opt/My Zorvel", ""},
      {"targetpath=/a\n", kResponseTarget, "/a", ""},
      {"SourcePath=/src\n", kResponseSource, "/src", ""},
      {"Log1PathAndFile=/var/z.log\n", kResponseLogFile, "/var/z.log", ""},
      {"UpdateStartupCmd=\n", kResponseUpdateStartup, "1", ""},
      {"UpdateStartupCmd=no\n", kResponseUpdateStartup, "0", ""},
      {"UpdateStartupCmd=Yes\n", kResponseUpdateStartup, "1", ""},
      {"AllowTargetUpdate=y\n", kResponseAllowUpdate, "1", ""},
      {"AllowTargetSameAsSource=1\n", kResponseAllowSameAsSource, "1", ""},
      {"AllowTargetSpaceTooLow=0\n", kResponseAllowLowSpace, "0", ""},
      {"* a comment\n; another\n\nTargetPath=/b\n", kResponseTarget, "/b", ""},
      {"Colour=1\n", kResponseTarget, "C:\\Zorvel", "Colour=1"},
      {"Colour=1\nShade=2\n", kResponseTarget, "C:\\Zorvel", "Shade=2"},
      // The last line is read without its line end.
      {"TargetPath=/no/line/end", kResponseTarget, "/no/line/end", ""},
      {"TargetPath=/crlf\r\n", kResponseTarget, "/crlf", ""},
  };
  for (const Case& c : cases) {
    ResponseValues values = Responses();
    WriteText(dir_ / "r.rsp", c.text);
    EXPECT_EQ(ReadResponseFile(dir_ / "r.rsp", 0, &values), 0) << c.text;
    EXPECT_EQ(values[c.field], c.value) << c.text;
    EXPECT_EQ(values[kResponseLastUnrecognised], c.unrecognised) << c.text;
  }
}

// The line asks for 401 characters, the slash and 400 times x, and at most 299 may be kept; the
// test does not fix the exact length.
TEST_F(InstallConfigTest, ALongValueIsCutToTheField) {
  WriteText(dir_ / "r.rsp", "TargetPath=/" + std::string(400, 'x') + "\n");
  ResponseValues values = Responses();
  ReadResponseFile(dir_ / "r.rsp", 0, &values);
  EXPECT_LE(values[kResponseTarget].size(), 299u);
}

// Each file writes its level before its Include= line, so the value left at the end names the
// deepest file that was read.
TEST_F(InstallConfigTest, IncludeReadsSixNestedFilesAndRefusesTheSeventh) {
  // r0 includes r1 ... each r<i> sets its own marker; r<n> is the last.
  auto chain = [&](int files) {
    for (int i = 0; i < files; ++i) {
      std::string text = "Log1PathAndFile=level" + std::to_string(i) + "\n";
      if (i + 1 < files) text += "Include=r" + std::to_string(i + 1) + ".rsp\n";
      WriteText(dir_ / ("r" + std::to_string(i) + ".rsp"), text);
    }
  };
  chain(7);  // the top file and six nested ones
  ResponseValues values = Responses();
  EXPECT_EQ(ReadResponseFile(dir_ / "r0.rsp", 0, &values), 0);
  EXPECT_EQ(values[kResponseLogFile], "level6");
  EXPECT_EQ(values[kResponseLastUnrecognised], "");

  // With eight files, r6 asks for r7 and is refused: level6 stays, the refused line is reported as
  // unrecognised, and the result is still 0.
  chain(8);  // a seventh nested file is not opened
  // Taken anew, or level6 could be left over from the first chain.
  values = Responses();
  EXPECT_EQ(ReadResponseFile(dir_ / "r0.rsp", 0, &values), 0);
  EXPECT_EQ(values[kResponseLogFile], "level6");
  EXPECT_EQ(values[kResponseLastUnrecognised], "Include=r7.rsp");
}

// An Include= that closes a cycle is refused: its line counts as
// unrecognised and the file that includes itself is named. The files on
// the way are read once each, whatever the cycle.
TEST_F(InstallConfigTest, AnIncludeCycleIsRefusedAndNamesTheFile) {
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, std::string>> files;  // the first is read
    // The Include= line as it is written, while includesItself is a path below the test directory:
    // in the third case Include=c.rsp stands against sub/c.rsp.
    const char* unrecognised;
    const char* includesItself;
    const char* target;
  };
  // All eight lines meet the file while it is still being read, so all are refused and the target
  // stays /self.
  const std::string eightTimes = [] {
    std::string text = "TargetPath=/self\n";
    for (int i = 0; i < 8; ++i) text += "Include=self.rsp\n";
    return text;
  }();
  const Case cases[] = {
      {"a file that names itself eight times", {{"self.rsp", eightTimes}}, "Include=self.rsp", "self.rsp", "/self"},
      {"two files that name each other",
       {{"a.rsp", "TargetPath=/a\nInclude=b.rsp\n"}, {"b.rsp", "Include=a.rsp\nSourcePath=/b\n"}},
       "Include=a.rsp", "a.rsp", "/a"},
      {"a cycle below the top file",
       {{"top.rsp", "Include=sub/c.rsp\n"}, {"sub/c.rsp", "Include=d.rsp\n"}, {"sub/d.rsp", "Include=c.rsp\n"}},
       "Include=c.rsp", "sub/c.rsp", "C:\\Zorvel"},
  };
  // Needed by the third case, whose nested names are found beside the file that includes them:
  // d.rsp in sub/c.rsp means sub/d.rsp.
  std::filesystem::create_directories(dir_ / "sub");
  for (const Case& c : cases) {
    for (const auto& [name, text] : c.files) WriteText(dir_ / name, text);
    ResponseValues values = Responses();
    EXPECT_EQ(ReadResponseFile(dir_ / c.files[0].first, 0, &values), 0) << c.what;
    EXPECT_EQ(values[kResponseLastUnrecognised], c.unrecognised) << c.what;
    EXPECT_EQ(values[kResponseIncludeCycle], std::string(dir_ / c.includesItself)) << c.what;
    EXPECT_EQ(values[kResponseTarget], c.target) << c.what;
  }
}

// A file included twice, side by side or through two others, is read at
// its first Include= only: a later value of another file is not undone.
TEST_F(InstallConfigTest, AFileIncludedTwiceIsReadOnce) {
  // left.rsp brings in common.rsp, which sets /common and N; top.rsp then sets /top and Y. Were
  // common.rsp read again through right.rsp or by the last line, the target would fall back to
  // /common and the start-up value to 0.
  WriteText(dir_ / "common.rsp", "TargetPath=/common\nUpdateStartupCmd=N\n");
  WriteText(dir_ / "left.rsp", "Include=common.rsp\n");
  WriteText(dir_ / "right.rsp", "Include=common.rsp\n");
  WriteText(dir_ / "top.rsp", "Include=left.rsp\nTargetPath=/top\nUpdateStartupCmd=Y\nInclude=right.rsp\n"
                              "Include=common.rsp\n");
  ResponseValues values = Responses();
  EXPECT_EQ(ReadResponseFile(dir_ / "top.rsp", 0, &values), 0);
  EXPECT_EQ(values[kResponseTarget], "/top");
  EXPECT_EQ(values[kResponseUpdateStartup], "1");
  // A skipped repeat is neither an unrecognised line nor a cycle.
  EXPECT_EQ(values[kResponseLastUnrecognised], "");
  EXPECT_EQ(values[kResponseIncludeCycle], "");

  // Six levels, each naming the next eight times: one reading of each.
  for (int level = 0; level < 7; ++level) {
    // The files are n0 to n6, and n6 names no other. With n3 replaced below, following every
    // Include= line would read n6 8 * 8 * 8 * 2 * 8 * 8 = 65536 times.
    std::string text = "Log1PathAndFile=level" + std::to_string(level) + "\n";
    for (int i = 0; level < 6 && i < 8; ++i) text += "Include=n" + std::to_string(level + 1) + ".rsp\n";
    WriteText(dir_ / ("n" + std::to_string(level) + ".rsp"), text);
  }
  // n4 leads on to n6, which sets level6; n3 then sets level3. A second reading of n4 would bring
  // level6 back, so the final level3 shows that it was skipped.
  WriteText(dir_ / "n3.rsp", "Include=n4.rsp\nLog1PathAndFile=level3\nInclude=n4.rsp\n");
  values = Responses();
  EXPECT_EQ(ReadResponseFile(dir_ / "n0.rsp", 0, &values), 0);
  EXPECT_EQ(values[kResponseLogFile], "level3");
  EXPECT_EQ(values[kResponseLastUnrecognised], "");
}

// The two cases differ in the result: a missing nested file is reported in the values and gives 0,
// a missing top file gives an error.
TEST_F(InstallConfigTest, AMissingIncludeCountsAsUnrecognisedAndAMissingFileIsAnError) {
  WriteText(dir_ / "r.rsp", "Include=nothing.rsp\n");
  ResponseValues values = Responses();
  EXPECT_EQ(ReadResponseFile(dir_ / "r.rsp", 0, &values), 0);
  EXPECT_EQ(values[kResponseLastUnrecognised], "Include=nothing.rsp");
  EXPECT_NE(ReadResponseFile(dir_ / "absent.rsp", 0, &values), 0);
}

// The returned number is the position of the last argument not recognised, not a count: in the row
// with bogus and other it is 4, the place of other, although two were refused. 0 means none, as
// place 0 holds the program name. One recognised option is enough for unattended mode.
TEST_F(InstallConfigTest, CommandLineOptionsAsATable) {
  struct Case {
    std::vector<std::string> args;
    int unrecognised;
    bool unattended;
    ResponseField field;
    const char* value;
  };
  const Case cases[] = {
      {{"zi", "/S:D:\\"}, 0, true, kResponseSource, "D:\\"},
      {{"zi", "/s:D:\\"}, 0, true, kResponseSource, "D:\\"},
      {{"zi", "-t:/home/u/Z"}, 0, true, kResponseTarget, "/home/u/Z"},
      {{"zi", "/L1:C:\\X.LOG"}, 0, true, kResponseLogFile, "C:\\X.LOG"},
      {{"zi", "/L1C:\\X.LOG"}, 0, true, kResponseLogFile, "C:\\X.LOG"},
      {{"zi", "-l:/tmp/x.log"}, 0, true, kResponseLogFile, "/tmp/x.log"},
      {{"zi", "/r:/a/b.rsp"}, 0, true, kResponseSpecificFile, "/a/b.rsp"},
      {{"zi", "/G:/a/g.rsp"}, 0, true, kResponseGeneralFile, "/a/g.rsp"},
      // Linux paths are never options.
      {{"zi", "/tmp/x"}, 1, false, kResponseTarget, "C:\\Zorvel"},
      {{"zi", "/lib/x"}, 1, false, kResponseLogFile, "Zorvel.Log"},
      {{"zi", "/t:/a", "bogus", "/s:/b", "other"}, 4, true, kResponseSource, "/b"},
      {{"zi"}, 0, false, kResponseTarget, "C:\\Zorvel"},
  };
  for (const Case& c : cases) {
    ResponseValues values = Responses();
    InstallSettings settings;
    EXPECT_EQ(ParseInstallCommandLine(c.args, &values, &settings), c.unrecognised) << c.args.back();
    EXPECT_EQ(settings.unattendedMode, c.unattended) << c.args.back();
    EXPECT_EQ(values[c.field], c.value) << c.args.back();
  }
}

// The 120 characters fill one entry with 99 and spill the other 21 into the next, so the third
// line of the file lands at index 3 instead of 2. A continued line therefore shifts the position
// of those after it.
TEST_F(InstallConfigTest, TheConfigurationIsReadByPositionAndALongLineContinues) {
  WriteText(dir_ / "INSTALL.CFG", "Title\n" + std::string(120, 'L') + "\nthird\n");
  InstallConfigTable table;
  EXPECT_EQ(ReadInstallFile(table.data(), kConfigLineWidth, kConfigLineCount, dir_ / "INSTALL.CFG", false, 0, nullptr),
            0);
  EXPECT_EQ(table[0], "Title");
  EXPECT_EQ(table[1], std::string(99, 'L'));
  EXPECT_EQ(table[2], std::string(21, 'L'));
  EXPECT_EQ(table[3], "third");
}

// The option bits are read as a decimal number, so 10 gives 0x0A; an empty line, 0 and abc all
// give 255. For the diskette line, empty and A: leave the mode on, while 0, - and 1 turn it off.
TEST_F(InstallConfigTest, ConfigurationLinesSetTheSettings) {
  struct Case {
    const char* desktop;
    const char* diskette;
    const char* options;
    bool iconWording;
    bool disketteMode;
    uint32_t optionBits;
  };
  const Case cases[] = {
      {"", "", "", false, true, 255},
      {"Y", "0", "10", true, false, 0x0A},
      {"", "-", "0", false, false, 255},
      {"", "1", "abc", false, false, 255},
      {"", "A:", "58", false, true, 58},
  };
  for (const Case& c : cases) {
    InstallConfigTable table;
    table[kConfigDesktopIconWording] = c.desktop;
    table[kConfigDisketteMode] = c.diskette;
    table[kConfigOptionBits] = c.options;
    InstallSettings settings;
    ApplyConfigLines(table, &settings);
    EXPECT_EQ(settings.desktopIconWording, c.iconWording) << c.options;
    EXPECT_EQ(settings.disketteMode, c.disketteMode) << c.diskette;
    EXPECT_EQ(settings.optionBits, c.optionBits) << c.options;
  }
}

// The range 1 to 255 matters because a waiting POSIX parent sees the low eight bits of the status:
// 256 would look like 0, success.
TEST(InstallExitCodesTest, EveryDesignCodeEndsTheProcessWithADistinctNonZeroStatus) {
  EXPECT_EQ(ProcessExitStatus(0), 0);
  const int codes[] = {kExitNoDrive, kExitNoSpace, kExitBadInput, kExitFailed};
  std::vector<int> seen;
  for (int code : codes) {
    const int status = ProcessExitStatus(code);
    EXPECT_GT(status, 0);
    EXPECT_LT(status, 256);
    // Comparing with the statuses seen so far covers each pair of codes once.
    for (int other : seen) EXPECT_NE(status, other);
    seen.push_back(status);
  }
}

}  // namespace
}  // namespace olm
