// The clipboard between processes under the Qt backend: the private note
// format and the text put here are read back by a second process and the
// other way round, and the MIME form the desktop's clipboard carries them
// in.
#include <gtest/gtest.h>

#include <QMimeData>
#include <cstring>
#include <string>

#include "platform/gui/services/atom.h"
#include "platform/gui/core/backend.h"
#include "platform/gui/services/clipboard.h"
#include "platform/gui/qt/clipboard_qt.h"
#include "platform/gui/qt/tests/peer_support.h"
#include "platform/system/shared_buffer.h"

namespace {

using gui_peer_test::PeerTest;
using Reach = gui::Backend::ClipboardReach;

std::string Hex(const std::string& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  // The bytes are taken as unsigned: where char is signed, 0x82 would shift to a negative index
  // into kHex. Here it gives "82".
  for (unsigned char c : bytes) {
    s.push_back(kHex[c >> 4]);
    s.push_back(kHex[c & 15]);
  }
  return s;
}

// A note block as the client makes it: the 480-byte note and a memo item
// behind it.
std::string NoteBlock() {
  std::string block(960, '\0');
  // The factor 31 is odd, so every 256 bytes run through all byte values once, starting 07, 26,
  // 45. A zero falls at offset 231, which exposes any transfer that treats the note as a C string.
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return block;
}

TEST(ClipboardQtTest, MimeFormOfTheFormats) {
  EXPECT_EQ(gui::qt::ClipboardReachForPlatform("offscreen"), Reach::kRuntimeDirectory);
  EXPECT_EQ(gui::qt::ClipboardReachForPlatform("minimal"), Reach::kRuntimeDirectory);
  EXPECT_EQ(gui::qt::ClipboardReachForPlatform("xcb"), Reach::kDesktop);
  EXPECT_EQ(gui::qt::ClipboardReachForPlatform("wayland"), Reach::kDesktop);

  EXPECT_EQ(gui::qt::ClipboardMimeType("OLMNoteFormat"), "application/x-vexmoor-clipboard-OLMNoteFormat");
  EXPECT_EQ(gui::qt::ClipboardMimeType("a b/%"), "application/x-vexmoor-clipboard-a%20b%2F%25");
  std::string name;
  EXPECT_TRUE(gui::qt::FormatNameOfMimeType("application/x-vexmoor-clipboard-a%20b%2F%25", &name));
  EXPECT_EQ(name, "a b/%");
  // Refused are a foreign type, an empty name, a cut-off escape, an escape that is not hex, and
  // "%231", which decodes to "#1", the key that text has in ClipboardContents.
  for (const char* other : {"text/plain", "application/x-vexmoor-clipboard-", "application/x-vexmoor-clipboard-%2",
                            "application/x-vexmoor-clipboard-%zz", "application/x-vexmoor-clipboard-%231"}) {
    EXPECT_FALSE(gui::qt::FormatNameOfMimeType(other, &name)) << other;
  }

  gui::ClipboardContents c;
  c.formats["#1"] = "Caf\x82 10:00";  // code page 437: 0x82 is e with acute
  c.formats["OLMNoteFormat"] = NoteBlock();
  QMimeData mime;
  gui::qt::ContentsToMimeData(c, &mime);
  EXPECT_EQ(mime.text(), QString::fromUtf8("Caf\xC3\xA9 10:00"));
  gui::ClipboardContents back;
  gui::qt::ContentsFromMimeData(mime, &back);
  // Comparing the whole maps also catches a format that was added on the way, not just one lost or
  // altered.
  EXPECT_EQ(back.formats, c.formats);
}

class ClipboardProcessTest : public PeerTest {};

TEST_F(ClipboardProcessTest, NoteFormatReadBackInAnotherProcess) {
  // What follows depends on the clipboard being shared through the runtime directory, so the test
  // stops here under any other reach.
  ASSERT_EQ(gui::GetBackend().GetClipboardReach(), Reach::kRuntimeDirectory);
  const std::string note = NoteBlock();
  void* block = nullptr;
  // The note travels in a shared buffer, which knows its own size; the text beside it ends at its
  // terminating zero.
  ASSERT_EQ(sys::AllocateSharedBuffer(note.size(), &block), sys::kOk);
  std::memcpy(block, note.data(), note.size());
  const HATOMTBL table = WinQuerySystemAtomTable();
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  WinEmptyClipbrd(hab_);
  const ATOM format = WinAddAtom(table, "OLMNoteFormat");
  ASSERT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(block), format, CFI_POINTER));
  ASSERT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>("10:00 Dentist"), CF_TEXT, CFI_POINTER));
  // The atom is released before the peer runs, so the peer has to find the format without this
  // reference to it.
  WinDeleteAtom(table, format);
  ASSERT_TRUE(WinCloseClipbrd(hab_));

  const std::string out = dir_ + "/read";
  ASSERT_EQ(RunPeer({"clipboard-read", out}), 0);
  // The peer writes the note's length and its bytes in hex, which keeps zeros and line feeds in it
  // from upsetting the comparison.
  EXPECT_EQ(ReadFile(out), "note 960 " + Hex(note) + "\ntext 10:00 Dentist\n");
}

TEST_F(ClipboardProcessTest, NoteFormatFromAnotherProcess) {
  const std::string note = NoteBlock().substr(0, 480);  // a note without memo
  // A command-line argument cannot hold a zero byte, so the note is handed over in hex.
  ASSERT_EQ(RunPeer({"clipboard-write", Hex(note), "Call the garage"}), 0);
  const HATOMTBL table = WinQuerySystemAtomTable();
  const ATOM format = WinAddAtom(table, "OLMNoteFormat");
  EXPECT_TRUE(WinQueryClipbrdFmtInfo(hab_, format, nullptr));  // "has a note" before opening
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  const auto* got = reinterpret_cast<const char*>(WinQueryClipbrdData(hab_, format));
  ASSERT_NE(got, nullptr);
  size_t size = 0;
  // The length must come from the buffer, since a scan for the terminator would stop at the zero
  // at offset 231 instead of 480.
  ASSERT_EQ(sys::SharedBufferSize(got, &size), sys::kOk);
  EXPECT_EQ(std::string(got, size), note);
  EXPECT_STREQ(reinterpret_cast<const char*>(WinQueryClipbrdData(hab_, CF_TEXT)), "Call the garage");
  ASSERT_TRUE(WinCloseClipbrd(hab_));
  WinDeleteAtom(table, format);
  std::string text;
  // Called after the close: this helper needs no clipboard opened by its caller, unlike the
  // queries above, whose pointers are read before closing.
  ASSERT_TRUE(gui::QueryClipboardText(&text));
  EXPECT_EQ(text, "Call the garage");
}

}  // namespace
