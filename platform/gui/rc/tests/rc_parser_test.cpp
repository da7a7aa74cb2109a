// The resource compiler's reading of the text form: values, texts, the
// statements' defaults, and clear errors with file and line for bad input.
#include "platform/gui/rc/rc_parser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/gui/rc/rc_emitter.h"

namespace rc {
namespace {

// Feeds short scripts held in C++ literals to the parser and compares the model, or the error
// text, with values worked out by hand. Scripts are parsed under the name t.rc with default
// options, so line numbers in expected errors count from the start of the literal. Accepted
// scripts hand their model to the test, while rejected ones hand back a message that is searched
// for an expected piece. A second group runs the built command-line tool in a scratch directory
// and checks its exit code and files. The last test skips parsing and gives the emitter a model
// built in place.
ResourceFile ParseOk(const std::string& text) {
  ResourceFile file;
  const ParseResult r = ParseResourceText(text, "t.rc", ParseOptions{}, &file);
  EXPECT_TRUE(r.ok) << r.error;
  return file;
}

// Uses EXPECT because the fatal ASSERT macros need a function returning void. A script that parses
// by mistake is therefore reported here, and the caller still gets r.error to search.
std::string ParseError(const std::string& text) {
  ResourceFile file;
  const ParseResult r = ParseResourceText(text, "t.rc", ParseOptions{}, &file);
  EXPECT_FALSE(r.ok);
  return r.error;
}

// Covers ids, optional commas, escapes and joined literals in one table. The second entry has no
// comma after its id, and the third is written as two adjacent strings that become one text.
TEST(RcParser, StringTableMapsNegativeIdsAndConvertsToCodePage437) {
  const ResourceFile f = ParseOk(
      "STRINGTABLE\nBEGIN\n"
      "  -999, \"Sorry\"\n"
      "  -503  \"x\"\n"
      "  7, \"Caf\xC3\xA9 \\x18\" \" more\"\n"
      "END\n");
  // Fatal on purpose: with an entry absent, the at() calls below would throw instead of reporting
  // a plain mismatch.
  ASSERT_EQ(f.strings.size(), 3u);
  // Negative ids wrap into 16 bits: 65536 - 999 = 64537, and likewise 65536 - 503 = 65033.
  EXPECT_EQ(f.strings.at(64537), "Sorry");
  EXPECT_EQ(f.strings.at(65033), "x");
  // The two UTF-8 bytes C3 A9 become the single code page 437 byte 0x82, while the script's own
  // \x18 escape passes through as that byte.
  EXPECT_EQ(f.strings.at(7), "Caf\x82 \x18 more");
}

// Also shows that braces can stand for BEGIN and END, and that entries need no separator between
// them. The #else branch holds words that are no statement, so parsing it would make the whole
// script fail.
TEST(RcParser, ExpressionsAndDefines) {
  const ResourceFile f = ParseOk(
      "#define BASE 0x100\n"
      "#define NEXT (BASE + 2) * 2 | 1\n"
      "#ifdef BASE\n"
      "STRINGTABLE { NEXT, \"a\"  BASE - 1, \"b\"  'A', \"c\" }\n"
      "#else\n"
      "this is skipped\n"
      "#endif\n");
  // NEXT expands to (0x100 + 2) * 2 | 1. The product binds tighter than the bar, giving 0x204 | 1
  // = 0x205.
  EXPECT_EQ(f.strings.count((0x102 * 2) | 1), 1u);
  EXPECT_EQ(f.strings.count(0xFF), 1u);
  EXPECT_EQ(f.strings.count(65), 1u);
}

TEST(RcParser, WindowMessagesAreKnownByTheirNames) {
  // The names come from the window layer's one table of messages.
  const ResourceFile f = ParseOk("STRINGTABLE { WM_COMMAND, \"a\"  WM_USER + 1, \"b\"  WM_DDE_INITIATE, \"c\" }\n");
  EXPECT_EQ(f.strings.count(0x0020), 1u);
  // Message names take part in arithmetic like other numbers: WM_USER is 0x1000, so adding 1 gives
  // 0x1001.
  EXPECT_EQ(f.strings.count(0x1001), 1u);
  EXPECT_EQ(f.strings.count(0x00A0), 1u);
}

// A key given by number defaults to a virtual key and a quoted one to a character. Flags written
// after the command are added to that default: the quoted x with CONTROL ends as 0x0011.
TEST(RcParser, AcceleratorDefaultsFollowTheKeyForm) {
  const ResourceFile f = ParseOk(
      "ACCELTABLE 5\nBEGIN\n"
      "  VK_F4, 84\n"
      "  \"x\", 10, CONTROL\n"
      "  VK_INSERT, 73, VIRTUALKEY, CONTROL\n"
      "END\n");
  ASSERT_EQ(f.accel_tables.size(), 1u);
  const auto& e = f.accel_tables[0].entries;
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(e[0].flags, 0x0002);  // AF_VIRTUALKEY
  EXPECT_EQ(e[0].key, 0x23);
  EXPECT_EQ(e[1].flags, 0x0001 | 0x0010);  // AF_CHAR | AF_CONTROL
  EXPECT_EQ(e[1].key, 'x');
  // Naming VIRTUALKEY outright gives the same bit as the default, so only CONTROL adds to it and
  // the result is 0x0012.
  EXPECT_EQ(e[2].flags, 0x0002 | 0x0010);
}

// Statement forms differ in their arguments: PUSHBUTTON takes text, id, x, y, cx, cy and style,
// LISTBOX starts at the id because it has no text, and CONTROL names its class and style itself.
TEST(RcParser, DialogShorthandsCarryTheirStylesAndNotClearsBits) {
  const ResourceFile f = ParseOk(
      "DLGTEMPLATE 1\nBEGIN\n"
      "  DIALOG \"T\", 1, 0, 0, 100, 50, , FCF_TITLEBAR\n"
      "  BEGIN\n"
      "    PUSHBUTTON \"A\", 2, 1, 2, 3, 4, NOT WS_TABSTOP | BS_NOPOINTERFOCUS\n"
      "    CONTROL \"B\", 3, 0, 0, 1, 1, WC_BUTTON, BS_USERBUTTON\n"
      "    LISTBOX 4, 0, 0, 9, 9\n"
      "  END\n"
      "END\n");
  ASSERT_EQ(f.dialogs.size(), 1u);
  const DialogItem& frame = f.dialogs[0].frame;
  // Public classes are kept as "#n" text, n being the offset from kPublicClassBase, so WC_BUTTON
  // in the script becomes "#3" below.
  EXPECT_EQ(frame.class_name, "#1");
  EXPECT_EQ(frame.style, 0x10000000u | 0x04000000u | 0x0080u | 0x0010u);  // an empty style keeps the default
  EXPECT_EQ(frame.frame_flags, 0x0001u);
  ASSERT_EQ(frame.children.size(), 3u);
  EXPECT_EQ(frame.children[2].class_name, "#7");
  EXPECT_EQ(frame.children[2].text, "");
  EXPECT_EQ(frame.children[2].cx, 9);
  // The style operand edits the shorthand's default instead of replacing it: NOT takes its bit out
  // and the name after the bar puts one in.
  EXPECT_EQ(frame.children[0].style, 0x80000000u | 0x0800u);
  EXPECT_EQ(frame.children[0].cy, 4);
  EXPECT_EQ(frame.children[1].class_name, "#3");
  // CONTROL brings no default bits of its own, so the style is exactly the BS_USERBUTTON given.
  EXPECT_EQ(frame.children[1].style, 7u);
}

TEST(RcParser, PointerRowsBecomePixelsWithDefaultHotSpot) {
  const ResourceFile f = ParseOk(
      "POINTER 9\nBEGIN\n"
      "  COLOR \"g\" 0x00FF00\n"
      "  \"g.\"\n"
      "  \"^#\"\n"
      "END\n");
  ASSERT_EQ(f.pointers.size(), 1u);
  const Pointer& p = f.pointers[0];
  EXPECT_EQ(p.width, 2);
  EXPECT_EQ(p.height, 2);
  EXPECT_EQ(p.hot_x, 0);
  // The hot spot's y counts up from the bottom row, so the top row of a two-row pointer is y = 1,
  // whereas pixels are stored from the top row down.
  EXPECT_EQ(p.hot_y, 1);  // a pointer's hot spot defaults to the top-left pel
  ASSERT_EQ(p.pixels.size(), 4u);
  // Pixels are indexed row * width + column, and a COLOR value gains a full alpha byte: 0x00FF00
  // becomes 0xFF00FF00. A dot stays 0, fully transparent.
  EXPECT_EQ(p.pixels[0], 0xFF00FF00u);
  EXPECT_EQ(p.pixels[1], 0u);
  EXPECT_EQ(p.pixels[3], 0xFF000000u);
  ASSERT_EQ(p.invert.size(), 4u);
  // Index 2 is row 1, column 0, the caret. Inverting pixels are marked in this parallel array,
  // which has one element per pixel.
  EXPECT_EQ(p.invert[2], 1);
}

TEST(RcParser, DataWordsAndLongs) {
  const ResourceFile f = ParseOk("RCDATA 3 BEGIN 1, 0x0203, 0x04050607L, \"ab\" END\n");
  ASSERT_EQ(f.data.size(), 1u);
  EXPECT_EQ(f.data[0].type, 9u);
  // Plain numbers take two bytes and an L suffix makes four, low byte first; text adds no
  // terminator, so 2 + 2 + 4 + 2 = 10. The length is passed because the data holds zero bytes, and
  // the literal is split so that "ab" is not read as more hex digits of \x04.
  EXPECT_EQ(f.data[0].bytes, std::string("\x01\x00\x03\x02\x07\x06\x05\x04" "ab", 10));
}

// A script and a piece its error message must contain. Pieces starting with t.rc:N also pin the
// line; the others check the cause alone.
struct BadInput {
  const char* text;
  const char* error;
};

class RcParserErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(RcParserErrors, ReportFileLineAndCause) {
  const std::string error = ParseError(GetParam().text);
  EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    All, RcParserErrors,
    ::testing::Values(
        BadInput{"STRINGTABLE BEGIN\n 1, \"a\"\n 1, \"b\"\nEND\n", "t.rc:3: string 1 defined twice"},
        BadInput{"STRINGTABLE BEGIN\n 70000, \"a\"\nEND\n", "t.rc:2: string id 70000 out of range"},
        BadInput{"STRINGTABLE BEGIN\n 1, \"\xE2\x82\xAC\"\nEND\n", "t.rc:2: text has a character outside code page 437"},
        BadInput{"STRINGTABLE BEGIN\n 1, \"open\nEND\n", "t.rc:2: unterminated string"},
        BadInput{"STRINGTABLE BEGIN\n UNKNOWN_ID, \"a\"\nEND\n", "t.rc:2: unknown name UNKNOWN_ID"},
        BadInput{"MENU 1 BEGIN\n MENUITEM \"a\" 2\nEND\n", "t.rc:2: ',' expected"},
        BadInput{"MENU 1 BEGIN\n MENUITEM \"a\", 2\n", "END expected"},
        BadInput{"POINTER 1 BEGIN\n \"##\"\n \"#\"\nEND\n", "t.rc:3: every row of a pointer has the same length"},
        BadInput{"POINTER 1 BEGIN\n \"z\"\nEND\n", "no COLOR for pixel 'z'"},
        BadInput{"POINTER 1 BEGIN\n HOTSPOT 5, 0\n \"#\"\nEND\n", "hot spot outside the pointer"},
        BadInput{"DLGTEMPLATE 1 BEGIN\n DIALOG \"a\", 1, 0, 0, 99999, 1\nEND\n", "coordinate 99999 out of range"},
        BadInput{"DLGTEMPLATE 1 BEGIN\n CONTROL \"a\", 1, 0, 0, 1, 1, 42\nEND\n", "window class expected"},
        BadInput{"#include \"missing.rc\"\n", "t.rc:1: cannot find include file missing.rc"},
        BadInput{"#if 1\n", "t.rc:1: unsupported directive #if"},
        BadInput{"#ifdef X\n", "#if without #endif"},
        BadInput{"RESOURCE 1024, 1, \"no-such-file.txt\"\n", "cannot read resource file no-such-file.txt"},
        BadInput{"RCDATA 1 BEGIN 70000 END\n", "word out of range"},
        BadInput{"FOO 1\n", "t.rc:1: unknown statement FOO"},
        BadInput{"STRINGTABLE BEGIN 1 / 0, \"a\" END\n", "division by zero"},
        // The text ends inside a character literal, right after its backslash.
        BadInput{"STRINGTABLE BEGIN '\\", "t.rc:1: unterminated character literal"},
        BadInput{"STRINGTABLE BEGIN 1, \"\\", "t.rc:1: unterminated string"},
        // The smallest 64-bit value, then divided by -1 (a trap if evaluated).
        BadInput{"STRINGTABLE BEGIN (-0x80000000 * 0x80000000 * 2) / -1, \"a\" END\n",
                 "t.rc:1: value out of range in expression"},
        BadInput{"STRINGTABLE BEGIN (-0x80000000 * 0x80000000 * 2) % -1, \"a\" END\n",
                 "value out of range in expression"},
        BadInput{"STRINGTABLE BEGIN -(-0x80000000 * 0x80000000 * 2), \"a\" END\n", "value out of range in expression"},
        BadInput{"STRINGTABLE BEGIN 0xFFFFFFFF * 0xFFFFFFFF * 0xFFFFFFFF, \"a\" END\n",
                 "value out of range in expression"},
        BadInput{"#define BIG 0x40000000 * 0x80000000 * 2\nSTRINGTABLE BEGIN BIG + BIG, \"a\" END\n",
                 "t.rc:2: value out of range in expression"},
        BadInput{"STRINGTABLE BEGIN -0x40000000 * 0x80000000 * 2 - 0x40000000 * 0x80000000 * 2 - 1, \"a\" END\n",
                 "value out of range in expression"}));

// The tool itself: output on success, nothing written and exit 1 on error.
class OlmrcTool : public ::testing::Test {
 protected:
  // Process id and test name keep parallel runs apart. Removing the directory first clears
  // leftovers of an earlier process that had the same id.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("olmrc_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Returns the tool's exit code, or -1 if it did not exit normally, so a crash matches neither
  // the 0 nor the 1 the tests expect. The temporary stream closes at the end of its statement,
  // which puts the whole script on disk before the tool starts.
  int Run(const std::string& rc_text) {
    std::ofstream(dir_ / "in.rc") << rc_text;
    const std::string command = std::string(OLMRC_PATH) + " --name t -o " + (dir_ / "out.cpp").string() + " -d " +
                                (dir_ / "out.d").string() + " " + (dir_ / "in.rc").string() + " 2>" +
                                (dir_ / "err.txt").string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // A file that cannot be opened reads as an empty string, so a search in it simply fails.
  std::string Read(const char* name) {
    std::ifstream in(dir_ / name);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
};

TEST_F(OlmrcTool, WritesSourceAndDependencies) {
  ASSERT_EQ(Run("STRINGTABLE BEGIN 5, \"five\" END\n"), 0) << Read("err.txt");
  const std::string source = Read("out.cpp");
  EXPECT_NE(source.find("{5u, \"five\"}"), std::string::npos);
  // The value given to --name becomes the suffix of the generated function's name.
  EXPECT_NE(source.find("olm_resources_t()"), std::string::npos);
  EXPECT_NE(Read("out.d").find("in.rc"), std::string::npos);
}

TEST_F(OlmrcTool, FailsWithoutOutputOnBadInput) {
  EXPECT_EQ(Run("STRINGTABLE BEGIN 5 \"five END\n"), 1);
  // SetUp left the directory empty, so the file's absence shows that this run wrote none.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out.cpp"));
  EXPECT_NE(Read("err.txt").find("in.rc:1: unterminated string"), std::string::npos) << Read("err.txt");
}

TEST(RcEmitter, EscapesBytesSoTheyRoundTrip) {
  ResourceFile f;
  // Nine bytes; the literal is split before 7 because \xFF would otherwise take it as another hex
  // digit.
  f.strings[1] = std::string("a\"b\\c?\x01\xFF" "7", 9);
  const std::string source = EmitCpp(f, "x", "x.rc");
  // Octal escapes end after three digits, so \377 followed by 7 still reads back as two
  // characters. The question mark is escaped so that it cannot form a trigraph.
  EXPECT_NE(source.find(R"({1u, "a\"b\\c\?\001\3777"})"), std::string::npos) << source;
}

}  // namespace
}  // namespace rc
