// Tests of atom tables and of the clipboard with registered formats: the
// private note format beside the text, who owns the memory, the encoding
// that carries the clipboard between processes, and its runtime-directory
// file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/gui/services/atom.h"
#include "platform/gui/services/clipboard.h"
#include "platform/gui/core/clipboard_contents.h"
#include "platform/gui/tests/gui_test_support.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace {

using gui_test::GuiTest;

TEST(AtomTest, UseCountsNamesAndIntegerAtoms) {
  const HATOMTBL sys_table = WinQuerySystemAtomTable();
  const ATOM a = WinAddAtom(sys_table, "OLMNoteFormat");
  ASSERT_GE(a, kFirstStringAtom);
  EXPECT_EQ(WinQueryAtomUsage(sys_table, a), 1u);
  // The same name in any case is the same atom, with one more use.
  EXPECT_EQ(WinAddAtom(sys_table, "olmnoteformat"), a);
  EXPECT_EQ(WinQueryAtomUsage(sys_table, a), 2u);
  EXPECT_EQ(WinFindAtom(sys_table, "OLMNOTEFORMAT"), a);
  EXPECT_EQ(WinQueryAtomUsage(sys_table, a), 2u);  // finding counts no use
  char name[64];
  EXPECT_EQ(WinQueryAtomName(sys_table, a, name, sizeof(name)), 13u);
  EXPECT_STREQ(name, "OLMNoteFormat");  // the spelling it was first added with
  EXPECT_EQ(WinQueryAtomLength(sys_table, a), 13u);
  // Register and release around an operation leave the count as it was.
  EXPECT_EQ(WinDeleteAtom(sys_table, a), 0u);
  EXPECT_EQ(WinQueryAtomUsage(sys_table, a), 1u);
  EXPECT_EQ(WinDeleteAtom(sys_table, a), 0u);
  EXPECT_EQ(WinQueryAtomUsage(sys_table, a), 0u);
  EXPECT_EQ(WinFindAtom(sys_table, "OLMNoteFormat"), 0u);
  EXPECT_EQ(WinDeleteAtom(sys_table, a), a);  // gone: the atom comes back as the failure

  // Integer atoms.
  EXPECT_EQ(WinAddAtom(sys_table, "#1"), 1u);
  EXPECT_EQ(WinFindAtom(sys_table, "#49151"), 49151u);
  EXPECT_EQ(WinDeleteAtom(sys_table, 1), 0u);
  EXPECT_EQ(WinQueryAtomName(sys_table, 7, name, sizeof(name)), 2u);
  EXPECT_STREQ(name, "#7");
  for (const char* bad : {"", "#", "#0", "#49152", "#12a"}) EXPECT_EQ(WinAddAtom(sys_table, bad), 0u) << bad;
  EXPECT_EQ(WinAddAtom(sys_table, std::string(256, 'x').c_str()), 0u);
  EXPECT_NE(WinAddAtom(sys_table, std::string(255, 'x').c_str()), 0u);

  // Tables of their own.
  const HATOMTBL own = WinCreateAtomTable(0, 0);
  const ATOM b = WinAddAtom(own, "OLMNoteFormat");
  EXPECT_NE(b, 0u);
  EXPECT_EQ(WinFindAtom(sys_table, "OLMNoteFormat"), 0u);
  EXPECT_EQ(WinDestroyAtomTable(own), 0u);
  EXPECT_EQ(WinAddAtom(own, "x"), 0u);
  EXPECT_EQ(WinDestroyAtomTable(sys_table), sys_table);  // the system table stays
}

TEST(ClipboardContentsTest, EncodingReadsBackAndRefusesDamage) {
  gui::ClipboardContents c;
  c.formats["#1"] = "10:00 Meeting";
  c.formats["OLMNoteFormat"] = std::string(480, '\0') + "memo";
  c.formats["empty"] = "";
  const std::string bytes = gui::EncodeClipboardContents(c);
  gui::ClipboardContents back;
  ASSERT_TRUE(gui::DecodeClipboardContents(bytes, &back));
  EXPECT_EQ(back.formats, c.formats);

  std::string bad_magic = bytes;
  bad_magic[0] = 'X';
  std::string longer_data = bytes;
  longer_data.pop_back();  // the last length now reaches past the end
  std::string count_too_high = bytes;
  count_too_high[6] = 4;
  const std::string cases[] = {"", bytes.substr(0, 5), bad_magic, longer_data, count_too_high, bytes + "x"};
  for (const std::string& damaged : cases) {
    gui::ClipboardContents out;
    out.formats["left"] = "over";
    EXPECT_FALSE(gui::DecodeClipboardContents(damaged, &out)) << damaged.size();
    EXPECT_TRUE(out.formats.empty());
  }
}

class RuntimeDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/guidnd-clip-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("ZORVEL_RUNTIME", (dir_ + "/run").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("ZORVEL_RUNTIME");
    std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(RuntimeDirTest, ClipboardFileIsPrivateAndDamageReadsAsEmpty) {
  gui::ClipboardContents c, back;
  ASSERT_TRUE(gui::LoadRuntimeClipboard(&back));  // nothing published yet
  EXPECT_TRUE(back.formats.empty());
  c.formats["#1"] = "text";
  c.formats["OLMNoteFormat"] = std::string(960, 'n');
  ASSERT_TRUE(gui::PublishRuntimeClipboard(c));
  const std::string file = dir_ + "/run/CLIPBOARD.data";
  struct stat st {};
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_TRUE(gui::LoadRuntimeClipboard(&back));
  EXPECT_EQ(back.formats, c.formats);
  std::ofstream(file, std::ios::trunc) << "ZCLP garbage";
  back.formats["x"] = "y";
  ASSERT_TRUE(gui::LoadRuntimeClipboard(&back));
  EXPECT_TRUE(back.formats.empty());
}

// A shared buffer holding `bytes`, as AllocateMemory with the shared flag
// makes it.
void* SharedBlock(const std::string& bytes) {
  void* p = nullptr;
  EXPECT_EQ(sys::AllocateSharedBuffer(bytes.size(), &p), sys::kOk);
  std::memcpy(p, bytes.data(), bytes.size());
  return p;
}

class ClipboardTest : public GuiTest {};

TEST_F(ClipboardTest, NoteFormatBesideTextAndWhoOwnsTheMemory) {
  const HATOMTBL sys_table = WinQuerySystemAtomTable();
  const size_t views = sys::SharedBufferViewCount();
  std::string note(960, '\0');
  for (size_t i = 0; i < note.size(); ++i) note[i] = static_cast<char>(i * 7);
  void* block = SharedBlock(note);
  void* text = SharedBlock(std::string("10:00 Meeting\0", 14));

  ASSERT_TRUE(WinOpenClipbrd(hab_));
  ASSERT_TRUE(WinEmptyClipbrd(hab_));
  const ATOM format = WinAddAtom(sys_table, "OLMNoteFormat");
  ASSERT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(block), format, CFI_POINTER));
  WinDeleteAtom(sys_table, format);
  ASSERT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(text), CF_TEXT, CFI_POINTER));
  ASSERT_TRUE(WinCloseClipbrd(hab_));
  // The clipboard took both buffers and freed them.
  EXPECT_EQ(sys::SharedBufferViewCount(), views);

  const ATOM again = WinAddAtom(sys_table, "OLMNoteFormat");
  ULONG info = 0;
  EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab_, again, &info));  // without opening
  EXPECT_EQ(info, CFI_POINTER);
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  const auto* got = reinterpret_cast<const char*>(WinQueryClipbrdData(hab_, again));
  ASSERT_NE(got, nullptr);
  size_t size = 0;
  ASSERT_EQ(sys::SharedBufferSize(got, &size), sys::kOk);  // the size query the reader makes
  EXPECT_EQ(size, 960u);
  EXPECT_EQ(std::string(got, size), note);
  EXPECT_EQ(WinQueryClipbrdData(hab_, again), reinterpret_cast<uintptr_t>(got));  // asked twice: the same
  const auto* t = reinterpret_cast<const char*>(WinQueryClipbrdData(hab_, CF_TEXT));
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t, "10:00 Meeting");
  EXPECT_EQ(WinEnumClipbrdFmts(hab_, 0), CF_TEXT);
  EXPECT_EQ(WinEnumClipbrdFmts(hab_, CF_TEXT), again);
  EXPECT_EQ(WinEnumClipbrdFmts(hab_, again), 0u);
  ASSERT_TRUE(WinCloseClipbrd(hab_));

  // Emptying removes both; answers given out are the layer's to free.
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  ASSERT_TRUE(WinEmptyClipbrd(hab_));
  EXPECT_EQ(WinQueryClipbrdData(hab_, again), 0u);
  EXPECT_EQ(WinQueryClipbrdData(hab_, CF_TEXT), 0u);
  ASSERT_TRUE(WinCloseClipbrd(hab_));
  EXPECT_FALSE(WinQueryClipbrdFmtInfo(hab_, again, &info));
  std::string text_back;
  EXPECT_FALSE(gui::QueryClipboardText(&text_back));
  WinDeleteAtom(sys_table, again);
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
}

TEST_F(ClipboardTest, RefusalsLeaveTheCallersMemoryAlone) {
  const size_t views = sys::SharedBufferViewCount();
  const ATOM format = WinAddAtom(WinQuerySystemAtomTable(), "OLMNoteFormat");
  char stack_block[480] = {1};
  void* block = SharedBlock(std::string(480, 'n'));
  // Not open.
  EXPECT_FALSE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(block), format, CFI_POINTER));
  EXPECT_EQ(WinGetLastError(hab_) & 0xFFFF, PMERR_CLIPBOARD_NOT_OPEN);
  EXPECT_FALSE(WinEmptyClipbrd(hab_));
  EXPECT_EQ(WinQueryClipbrdData(hab_, CF_TEXT), 0u);
  EXPECT_FALSE(WinCloseClipbrd(hab_));
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  // Memory that is no shared buffer has no known size: refused for any
  // format but text; so are unknown formats and handles.
  EXPECT_FALSE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(stack_block), format, CFI_POINTER));
  EXPECT_FALSE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(block), 0xC0FF, CFI_POINTER));
  EXPECT_FALSE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(block), format, CFI_HANDLE));
  EXPECT_EQ(sys::SharedBufferViewCount(), views + 1);  // still the caller's
  // Text from ordinary memory is copied; a text buffer without its zero
  // byte is read only as far as the buffer goes.
  EXPECT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>("plain"), CF_TEXT, CFI_POINTER));
  void* unterminated = SharedBlock("abc");
  EXPECT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(unterminated), CF_TEXT, CFI_POINTER));
  EXPECT_STREQ(reinterpret_cast<const char*>(WinQueryClipbrdData(hab_, CF_TEXT)), "abc");
  ASSERT_TRUE(WinCloseClipbrd(hab_));
  sys::FreeSharedBuffer(block);
  WinDeleteAtom(WinQuerySystemAtomTable(), format);
  // The answer lives until the clipboard is opened again.
  EXPECT_EQ(sys::SharedBufferViewCount(), views + 1);
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  ASSERT_TRUE(WinCloseClipbrd(hab_));
  EXPECT_EQ(sys::SharedBufferViewCount(), views);
}

TEST_F(ClipboardTest, ChangesReachOthersWhenClosed) {
  ASSERT_TRUE(gui::SetClipboardText("before"));
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  ASSERT_TRUE(WinEmptyClipbrd(hab_));
  ASSERT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>("after"), CF_TEXT, CFI_POINTER));
  // Another thread waits to open the clipboard until it is closed, and then
  // sees the change.
  std::string seen;
  std::thread other([&] { gui::QueryClipboardText(&seen); });
  EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab_, CF_TEXT, nullptr));
  ASSERT_TRUE(WinCloseClipbrd(hab_));
  other.join();
  EXPECT_EQ(seen, "after");
}

}  // namespace
