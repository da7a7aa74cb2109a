// The note block and the clipboard in one process: what a block holds,
// which blocks of other programs are refused, and text files to and from
// the clipboard with the messages the user sees.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "client/toolkit/string_loading.h"
#include "client/views/note_clipboard.h"
#include "client/views/tests/desktop_window_fixture.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/memory.h"

namespace olm {
namespace {

// Builds the memo item the block tests feed in. The vector starts as zeros and is at least
// kNoteRecordSize long, so the text copied in without a terminator still ends in a zero byte. The
// 21 extra bytes hold the fixed part and that zero: 1000 characters make a 1021-byte item, while
// anything up to 459 stays at the 480-byte minimum.
std::vector<uint8_t> MemoItem(const std::string& text, uint32_t number) {
  std::vector<uint8_t> item(std::max(kNoteRecordSize, text.size() + 21), 0);
  InitItemRecord(item.data(), item.size());
  // The fixed part is decoded, changed and encoded back, so the fields InitItemRecord set and this
  // helper does not name are kept.
  ItemFixedPart fixed = DecodeItemFixedPart(item.data());
  fixed.itemId = kItemMemoText;
  fixed.controlNumber = number;
  EncodeItemFixedPart(fixed, item.data());
  std::memcpy(item.data() + kItemValueOffset, text.data(), text.size());
  return item;
}

// The memo number ties the note to its memo item: callers pass the number they gave MemoItem, or 0
// for a note without a memo.
NoteRecord Note(uint32_t memoNumber) {
  NoteRecord note;
  InitNoteRecord(&note);
  note.controlNumber = 4242;
  note.type = kNoteAppointment;
  note.granularity = 4;
  SetFieldText(note.what, "Budget review");
  note.memoNumber = memoNumber;
  return note;
}

// Reads up to the first zero byte, so the item must hold one at or after kItemValueOffset; without
// it the read would run past the vector.
std::string MemoText(const std::vector<uint8_t>& item) {
  return std::string(reinterpret_cast<const char*>(item.data()) + kItemValueOffset);
}

// The expected sizes follow from 480 for the note plus the larger of 480 and text length + 21 for
// the memo. 100 characters give 480 + 480 = 960, and 65035 give 480 + 65056 = 65536. One character
// more would make 65537, and then the memo is dropped whole, not shortened, while the note still
// reads back.
TEST(NoteBlockTest, AMemoTravelsWithItsNoteWhileTheBlockStaysWithinItsLimit) {
  struct Case {
    size_t textLength;
    size_t blockSize;  // 480: the note alone
  } cases[] = {
      {0, 960},        // an empty memo still makes the 480-byte memo part
      {100, 960},      // a short text in the item's first 480 bytes
      {1000, 1501},    // the text and the item's fixed part
      {65035, 65536},  // the longest memo that fits
      {65036, 480},    // one more and the note goes alone
      {70000, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.textLength);
    const std::string text(c.textLength, 'm');
    const std::vector<uint8_t> memo = MemoItem(text, 77);
    const std::vector<uint8_t> block = BuildNoteBlock(Note(77), &memo);
    ASSERT_EQ(block.size(), c.blockSize);
    NoteRecord note;
    std::vector<uint8_t> read;
    ASSERT_EQ(ReadNoteBlock(block.data(), block.size(), &note, &read), 0);
    EXPECT_EQ(std::string(FieldText(note.what, sizeof note.what)), "Budget review");
    // A block of 480 bytes has no memo part, so the read succeeds with an empty memo although the
    // note was built with memo number 77.
    if (c.blockSize == kNoteRecordSize) {
      EXPECT_TRUE(read.empty());
    } else {
      ASSERT_GE(read.size(), kNoteRecordSize);
      EXPECT_EQ(DecodeItemFixedPart(read.data()).controlNumber, 77u);
      EXPECT_EQ(MemoText(read), text);
    }
  }
}

// The block keeps its memo part, but its note is overwritten in place by one with memo number 0.
// The reader must go by the note's number and not by the bytes that follow it.
TEST(NoteBlockTest, ANoteWithoutAMemoNumberTakesNoMemoFromTheBlock) {
  const std::vector<uint8_t> memo = MemoItem("left behind", 77);
  std::vector<uint8_t> block = BuildNoteBlock(Note(77), &memo);
  NoteRecord note = Note(0);
  EncodeNoteRecord(note, block.data());
  // Starts with stray bytes so that the check for an empty result proves ReadNoteBlock clears the
  // vector, not just that it adds nothing.
  std::vector<uint8_t> read{1, 2, 3};
  ASSERT_EQ(ReadNoteBlock(block.data(), block.size(), &note, &read), 0);
  EXPECT_TRUE(read.empty());
}

// The item kind is changed to kItemGroup before the block is built, and ReadNoteBlock hands it
// back as kItemMemoText with the text intact. A caller can therefore store the result as a memo
// whatever the block said.
TEST(NoteBlockTest, AMemoReadFromABlockIsAMemoWhateverKindTheBlockNames) {
  std::vector<uint8_t> memo = MemoItem("a group?", 77);
  ItemFixedPart fixed = DecodeItemFixedPart(memo.data());
  fixed.itemId = kItemGroup;
  EncodeItemFixedPart(fixed, memo.data());
  const std::vector<uint8_t> block = BuildNoteBlock(Note(77), &memo);
  NoteRecord note;
  std::vector<uint8_t> read;
  ASSERT_EQ(ReadNoteBlock(block.data(), block.size(), &note, &read), 0);
  EXPECT_EQ(DecodeItemFixedPart(read.data()).itemId, kItemMemoText);
  EXPECT_EQ(MemoText(read), "a group?");
}

// Blocks that another program could put under the format's name.
TEST(NoteBlockTest, ForeignBlocksThatCannotBeANoteAreRefused) {
  const std::vector<uint8_t> memo = MemoItem("memo", 77);
  const std::vector<uint8_t> good = BuildNoteBlock(Note(77), &memo);
  std::vector<uint8_t> unterminated = good;
  // Overwrites the memo from its text offset to the block's end, padding included, so no zero byte
  // is left for a string read to stop at. The note in front stays valid.
  std::fill(unterminated.begin() + kNoteRecordSize + kItemValueOffset, unterminated.end(), 'x');
  std::vector<uint8_t> fullWho = good;
  // The 80 bytes fill the who field to its end and leave no zero inside it. The memo part is still
  // good, so the refusal comes from the note's own text.
  std::fill(fullWho.begin() + kNoteWhoOffset, fullWho.begin() + kNoteWhoOffset + 80, 'w');
  // One byte over the limit, with a well-formed note in front that names no memo, so that size is
  // the reason for the refusal.
  std::vector<uint8_t> huge(kNoteBlockLimit + 1, 0);
  EncodeNoteRecord(Note(0), huge.data());
  struct Case {
    const char* what;
    const uint8_t* data;
    size_t size;
  } cases[] = {
      {"empty", good.data(), 0},
      {"one byte short of a note", good.data(), kNoteRecordSize - 1},
      {"memo text without its zero byte", unterminated.data(), unterminated.size()},
      {"who text without its zero byte", fullWho.data(), fullWho.size()},
      {"larger than any note block", huge.data(), huge.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Memo number 5 occurs in none of the blocks, so finding it afterwards shows that a refused
    // block has not been partly copied into the caller's note.
    NoteRecord note = Note(5);
    std::vector<uint8_t> read;
    EXPECT_EQ(ReadNoteBlock(c.data, c.size, &note, &read), kClipboardNoteDamaged);
    EXPECT_EQ(note.memoNumber, 5u);  // untouched
    EXPECT_TRUE(read.empty());
  }
}

TEST(NoteBlockTest, TheTextBesideTheNoteIsItsListLineWithoutLeadingBlanks) {
  ContextRecord context;
  context.displayFlags = 0x0002;
  const std::string text = FormatNoteClipboardText(Note(0), context);
  EXPECT_NE(text.find("Budget review"), std::string::npos) << text;
  // Stops the test on an empty string, because calling front() on one is undefined.
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.front(), ' ');
  EXPECT_LE(text.size(), kNoteClipboardTextLimit);
}

// Runs the transfer functions against the clipboard with message boxes intercepted. The hook
// stores each box's text in boxes_ and answers MBID_CANCEL at once, so a test never waits for a
// user and can compare the messages in the order they came.
class NoteClipboardTest : public testing::DesktopWindowTest {
 protected:
  void SetUp() override {
    DesktopWindowTest::SetUp();
    LoadStringById(hab_, 0);
    gui::SetMessageBoxHook([this](const gui::MessageBoxRequest& box) -> ULONG {
      boxes_.push_back(box.text);
      return MBID_CANCEL;
    });
  }
  void TearDown() override {
    // The hook captures this fixture, so it is removed before the base teardown and before the
    // object goes away; a later box would otherwise call into a dead fixture.
    gui::SetMessageBoxHook(nullptr);
    DesktopWindowTest::TearDown();
  }

  // Puts `bytes` on the clipboard under "OLMNoteFormat", as another program would.
  void PutForeignBlock(const std::vector<uint8_t>& bytes) {
    // The block is allocated as shared memory because the clipboard keeps the pointer itself under
    // CFI_POINTER. Once it is set, the block belongs to the clipboard and is not freed here.
    void* block = nullptr;
    // A failed ASSERT leaves just this helper, not the test that called it, so the caller goes on
    // with whatever the clipboard held before.
    ASSERT_EQ(AllocateMemory(&block, bytes.size(), kMemoryShared), 0);
    std::memcpy(block, bytes.data(), bytes.size());
    ASSERT_TRUE(WinOpenClipbrd(hab_));
    WinEmptyClipbrd(hab_);
    // The format id is an atom in the system atom table, which counts its uses. The delete below
    // gives back this one use, so that the helper leaves no registration behind.
    const ATOM format = WinAddAtom(WinQuerySystemAtomTable(), kNoteClipboardFormatName);
    EXPECT_TRUE(WinSetClipbrdData(hab_, reinterpret_cast<uintptr_t>(block), format, CFI_POINTER));
    WinDeleteAtom(WinQuerySystemAtomTable(), format);
    WinCloseClipbrd(hab_);
  }

  std::string Path(const std::string& name) const { return scratch_->path() + "/" + name; }
  // Binary mode keeps "\r\n" as two bytes, which the file comparisons depend on. A file that
  // cannot be opened reads as an empty string.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

  std::vector<std::string> boxes_;
};

TEST_F(NoteClipboardTest, ANoteAndItsTextReachTheClipboardAndComeBack) {
  const std::vector<uint8_t> memo = MemoItem("Bring the figures.", 77);
  // Starts at 5 so that the later checks for 0 show that the call wrote the status.
  int status = 5;
  ASSERT_FALSE(ClipboardHasNote(hab_));
  ASSERT_EQ(PutNoteOnClipboard(hab_, Note(77), &memo, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ClipboardHasNote(hab_));
  std::string text;
  ASSERT_TRUE(gui::QueryClipboardText(&text));
  EXPECT_NE(text.find("Budget review"), std::string::npos) << text;

  NoteRecord note;
  std::vector<uint8_t> read;
  ASSERT_EQ(GetNoteFromClipboard(hab_, &note, &read, &status), 0);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(note.controlNumber, 4242u);
  EXPECT_EQ(MemoText(read), "Bring the figures.");
  // Every use of the format released what it registered.
  EXPECT_EQ(WinFindAtom(WinQuerySystemAtomTable(), kNoteClipboardFormatName), 0u);
}

TEST_F(NoteClipboardTest, PastingFromAClipboardWithoutANoteOrWithAForeignBlockTellsTheUser) {
  struct Case {
    const char* what;
    std::vector<uint8_t> block;  // empty: only text on the clipboard
    const char* message;
  };
  // The resize doubles the 480-byte note to 960 bytes and fills the added half with 'x'. The note
  // names memo 77, so the reader expects a memo there and finds text with no end.
  std::vector<uint8_t> unterminated = BuildNoteBlock(Note(77), nullptr);
  unterminated.resize(2 * kNoteRecordSize, 'x');
  const Case cases[] = {
      {"text only", {}, "Sorry, no note on clipboard."},
      {"short block", std::vector<uint8_t>(100, 1), "Sorry, the note on the clipboard cannot be read."},
      {"unterminated memo", unterminated, "Sorry, the note on the clipboard cannot be read."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case must produce exactly one box, so messages of the case before are dropped first.
    boxes_.clear();
    if (c.block.empty()) {
      ASSERT_TRUE(gui::SetClipboardText("just text"));
    } else {
      PutForeignBlock(c.block);
    }
    // Starts at 99 to show that a failed paste resets the id to 0 instead of leaving the caller's
    // old value.
    uint32_t id = 99;
    EXPECT_EQ(TransferNote(hab_, 0, kTransferPaste, &id), -1);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(boxes_, std::vector<std::string>{c.message});
  }
}

// Mode 2 copies a file to the clipboard. A file of exactly kClipboardFileLimit bytes is accepted;
// one byte more returns -1, and a missing file returns 2.
TEST_F(NoteClipboardTest, TextFilesGoToTheClipboardUpToTheirLimit) {
  const std::string fits(kClipboardFileLimit, 'a');
  Write(Path("fits.txt"), fits);
  EXPECT_EQ(TransferTextFile(hab_, 0, 2, Path("fits.txt")), 0);
  std::string text;
  ASSERT_TRUE(gui::QueryClipboardText(&text));
  EXPECT_EQ(text, fits);
  EXPECT_TRUE(boxes_.empty());

  Write(Path("big.txt"), fits + "b");
  EXPECT_EQ(TransferTextFile(hab_, 0, 2, Path("big.txt")), -1);
  EXPECT_EQ(TransferTextFile(hab_, 0, 2, Path("missing.txt")), 2);
  // The parentheses around the vector are needed: without them the preprocessor would split the
  // macro argument at the comma between the two strings.
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Sorry, will not fit on clipboard.", "Sorry, file does not exist."}));
  ASSERT_TRUE(gui::QueryClipboardText(&text));
  EXPECT_EQ(text, fits);  // the failures left the clipboard alone
}

// Mode 1 copies the clipboard to a file. The emptied clipboard comes first, against a file with
// known content, because opening the file for writing before looking for text would already have
// wiped it.
TEST_F(NoteClipboardTest, TheClipboardIsWrittenToAFileOnlyWhenItHoldsText) {
  const std::string file = Path("out.txt");
  Write(file, "what was there");
  ASSERT_TRUE(WinOpenClipbrd(hab_));
  WinEmptyClipbrd(hab_);
  WinCloseClipbrd(hab_);
  // Nothing to write: the file keeps what it held.
  EXPECT_EQ(TransferTextFile(hab_, 0, 1, file), -1);
  EXPECT_EQ(Read(file), "what was there");

  ASSERT_TRUE(gui::SetClipboardText("line one\r\nline two"));
  EXPECT_EQ(TransferTextFile(hab_, 0, 1, file), 0);
  EXPECT_EQ(Read(file), "line one\r\nline two");
  // The directory does not exist, so the file cannot be created; this returns 2, unlike the -1 for
  // a clipboard without text.
  EXPECT_EQ(TransferTextFile(hab_, 0, 1, Path("no/such/dir.txt")), 2);
  EXPECT_EQ(boxes_, (std::vector<std::string>{"Sorry, no text on clipboard.", "Sorry, cannot create file."}));
}

}  // namespace
}  // namespace olm
