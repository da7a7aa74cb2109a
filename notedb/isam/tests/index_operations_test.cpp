// B-tree operations: inserting with splits in the three modes, deleting,
// finding and walking, duplicates, compression, and empty leaves.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "notedb/isam/engine_state.h"
#include "notedb/isam/index_check.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/node_entries.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/byte_codec.h"

namespace isam_test {
namespace {

// Holds a number as the four little-endian bytes that the tests pass as a key. A temporary such as
// Key4(7).bytes lives to the end of the full expression, so the array stays valid for the whole
// engine call.
struct Key4 {
  explicit Key4(uint32_t v) { sys::StoreU32(bytes, v); }
  uint8_t bytes[4];
};

// Inverse of Key4. It reads just the first four bytes, so it suits the four-byte indexes and not
// the longer text keys.
uint32_t Value(const uint8_t* key) { return sys::LoadU32(key); }

// Shared steps for the tree tests: MakeIndex starts the engine and creates file number 2, AddRange
// fills it, the two walks read it back through the engine's cursor, and Node exposes a node's raw
// fields. The other helpers are fixed to file 2, so MakeIndex has to run first.
class IndexOperationsTest : public EngineTest {
 protected:
  // A fresh engine with one index file (number 2).
  void MakeIndex(int keyLength, int keyType, int duplicates, int buffers = 6, int sectors = 4) {
    // The sectors argument sets the node size in units of 128 bytes: the default 4 gives 512-byte
    // nodes, and 1 gives 128-byte nodes, which split far sooner. The buffers argument sets how
    // many nodes the engine can hold in memory at once.
    ASSERT_EQ(isam::INMORVANE(buffers, 4, sectors), 0);
    ASSERT_EQ(isam::CreateIndexFile(2, File("INDEX.OLM"), keyLength, keyType, duplicates, 0, 1024, 2), 0);
  }
  isam::NodeBuffer* Node(uint32_t position) { return isam::GetNodeBuffer(position, isam::GetFileControlBlock(2)); }
  // Adds each key with ten times its value as the record position, so key 29 is expected back as
  // 290. The function has to return void because ASSERT_EQ leaves it with a plain return.
  void AddRange(uint32_t from, uint32_t to, int mode = 0) {
    for (uint32_t v = from; v <= to; ++v) ASSERT_EQ(isam::ADDKEY(2, Key4(v).bytes, v * 10, mode), 0) << v;
  }
  // Collects the keys from the first to the last. Position 0 ends the loop, and since an engine
  // error also yields 0, callers compare the result with what they expect instead of relying on
  // the walk having ended.
  std::vector<uint32_t> WalkForward() {
    std::vector<uint32_t> values;
    uint8_t found[64];
    for (uint32_t p = isam::FirstKey(2, found); p != 0; p = isam::NextKey(2, found)) values.push_back(Value(found));
    return values;
  }
  // The same walk from the other end, so the values come back in descending order and must be
  // reversed before they are compared with WalkForward.
  std::vector<uint32_t> WalkBackward() {
    std::vector<uint32_t> values;
    uint8_t found[64];
    for (uint32_t p = isam::LastKey(2, found); p != 0; p = isam::PreviousKey(2, found)) values.push_back(Value(found));
    return values;
  }
};

TEST_F(IndexOperationsTest, FirstKeyMakesAOneEntryRootLeaf) {
  MakeIndex(4, 1, 0);
  ASSERT_EQ(isam::ADDKEY(2, Key4(7).bytes, 70, 0), 0);
  EXPECT_EQ(isam::CountIndexEntries(2), 1u);
  const uint32_t root = isam::GetRootNode(2);
  ASSERT_NE(root, 0u);
  isam::NodeBuffer* leaf = Node(root);
  EXPECT_EQ(leaf->LeafFlag, 1);
  EXPECT_EQ(leaf->EntryCount, 1);
  // The only leaf is also the rightmost one, so its high key is the greatest possible value and no
  // search key can lie beyond it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(isam::HighKey(leaf)), 4), std::string(4, '\xFF'));
  EXPECT_EQ(isam::FindKey(2, Key4(7).bytes), 70u);
  // Position 0 is refused with 28. The find calls return 0 for "nothing found", so a stored 0
  // could not be told from a miss.
  EXPECT_EQ(isam::ADDKEY(2, Key4(8).bytes, 0, 0), 28);
}

// The mode decides where a full leaf is cut: 0 in the middle, 1 leaving about six sevenths on the
// left, 2 leaving about one seventh there. Of 62 keys, six sevenths is 53.1, which gives 53 and 9,
// and mode 2 mirrors that.
TEST_F(IndexOperationsTest, SixtySecondKeySplitsTheLeafAsTheModeSays) {
  struct Case {
    int mode;
    int left;
    int right;
  } cases[] = {{0, 31, 31}, {1, 53, 9}, {2, 9, 53}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    MakeIndex(4, 1, 0);
    AddRange(1, 61, c.mode);
    isam::NodeBuffer* leaf = Node(isam::GetRootNode(2));
    EXPECT_EQ(leaf->LeafFlag, 1);
    EXPECT_EQ(leaf->EntryCount, 61);
    // Each entry takes 8 bytes, a 4-byte position and a 4-byte key, so 61 entries use 488. The
    // entry area holds 492, and a 62nd entry would need 496, so the next key has to split the
    // leaf.
    EXPECT_EQ(leaf->BytesUsed, 488);
    AddRange(62, 62, c.mode);
    isam::NodeBuffer* root = Node(isam::GetRootNode(2));
    ASSERT_EQ(root->LeafFlag, 0);
    ASSERT_EQ(root->EntryCount, 2);
    EXPECT_EQ(Value(isam::EntryKey(root, 1)), static_cast<uint32_t>(c.left));  // the separator
    // The root's last entry carries the greatest possible key, so a key above the separator goes
    // to the right leaf however large it is.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(isam::EntryKey(root, 2)), 4), std::string(4, '\xFF'));
    // Both positions are copied out of the root before the leaves are fetched, because node
    // buffers come from a small pool and a later fetch may put another node in the root's buffer.
    const uint32_t leftPosition = isam::EntryPointer(root, 1);
    const uint32_t rightPosition = isam::EntryPointer(root, 2);
    isam::NodeBuffer* left = Node(leftPosition);
    EXPECT_EQ(left->EntryCount, c.left);
    // The split has to set the links in both directions and make the left leaf's high key equal to
    // the separator in the root. The searches and walks depend on these agreeing.
    EXPECT_EQ(left->RightSibling, rightPosition);
    EXPECT_EQ(Value(isam::HighKey(left)), static_cast<uint32_t>(c.left));
    isam::NodeBuffer* right = Node(rightPosition);
    EXPECT_EQ(right->EntryCount, c.right);
    EXPECT_EQ(right->LeftSibling, leftPosition);
    EXPECT_TRUE(isam::CheckIndex(2).empty());
    // Each pass reuses file number 2 and the same file name, so the index is closed and deleted
    // before the next MakeIndex creates it afresh.
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    std::remove(File("INDEX.OLM").c_str());
  }
}

TEST_F(IndexOperationsTest, ManyKeysInEveryOrderKeepTheTreeSound) {
  struct Case {
    const char* what;
    int mode;
    bool descending;
  } cases[] = {{"ascending, halves", 0, false}, {"ascending, six sevenths", 1, false},
               {"descending, one seventh", 2, true}, {"descending, halves", 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MakeIndex(4, 1, 0, 3, 1);  // 128-byte nodes: 9 keys a node, deep trees
    for (uint32_t i = 1; i <= 3000; ++i) {
      // With i running from 1 to 3000, the descending cases insert 3000 first and 1 last. The set
      // of keys is the same either way, so the checks below serve all four cases.
      const uint32_t v = c.descending ? 3001 - i : i;
      ASSERT_EQ(isam::ADDKEY(2, Key4(v).bytes, v, c.mode), 0);
    }
    EXPECT_TRUE(isam::CheckIndex(2).empty());
    const auto forward = WalkForward();
    ASSERT_EQ(forward.size(), 3000u);
    for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(forward[i], i + 1);
    EXPECT_EQ(WalkBackward().size(), 3000u);
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    std::remove(File("INDEX.OLM").c_str());
  }
}

// Covers the result codes of adding and deleting: 2 for an entry already present, 3 for a key
// present under another position, 4 for a key that is absent, and 5 for a unique delete in an
// index that allows duplicates.
TEST_F(IndexOperationsTest, DuplicatesAndRefusals) {
  MakeIndex(4, 1, 0);
  ASSERT_EQ(isam::ADDKEY(2, Key4(5).bytes, 50, 0), 0);
  EXPECT_EQ(isam::ADDKEY(2, Key4(5).bytes, 60, 0), 2);
  EXPECT_EQ(isam::CountIndexEntries(2), 1u);
  // The refused add must leave the first entry as it was, still pointing to 50 and not to 60.
  EXPECT_EQ(isam::FindKey(2, Key4(5).bytes), 50u);
  EXPECT_EQ(isam::DeleteKey(2, Key4(5).bytes, 60), 3);
  EXPECT_EQ(isam::DeleteKey(2, Key4(6).bytes, 60), 4);
  EXPECT_EQ(isam::DeleteUniqueKey(2, Key4(5).bytes), 50u);
  // DeleteUniqueKey returns the position of the deleted entry, so failure shows as 0 and the
  // reason has to be read from EngineError.
  EXPECT_EQ(isam::DeleteUniqueKey(2, Key4(5).bytes), 0u);
  EXPECT_EQ(isam::EngineError(), 4);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);

  ASSERT_EQ(isam::INMORVANE(6, 4, 4), 0);
  ASSERT_EQ(isam::CreateIndexFile(3, File("DUP.OLM"), 8, 1, 1, 0, 1024, 2), 0);
  // In an index with duplicates the last four of the eight key bytes belong to the engine, which
  // stores the record position there. The caller's own key is just 1, 2, 3, 4.
  uint8_t key[8] = {1, 2, 3, 4, 0, 0, 0, 0};
  EXPECT_EQ(isam::DeleteKey(3, key, 10), 4);  // empty index
  ASSERT_EQ(isam::ADDKEY(3, key, 10, 0), 0);
  ASSERT_EQ(isam::ADDKEY(3, key, 20, 0), 0);
  // Equal keys are told apart by their position, so only the same key with the same position
  // counts as already present.
  EXPECT_EQ(isam::ADDKEY(3, key, 10, 0), 2);
  EXPECT_EQ(isam::CountIndexEntries(3), 2u);
  EXPECT_EQ(isam::DeleteUniqueKey(3, key), 0u);
  EXPECT_EQ(isam::EngineError(), 5);
  uint8_t found[8];
  EXPECT_EQ(isam::FirstKey(3, found), 10u);
  EXPECT_EQ(isam::NextKey(3, found), 20u);
  // The position is stored high byte first, so comparing the bytes in order sorts equal keys by
  // position: 10 comes before 20.
  EXPECT_EQ(sys::LoadU32BigEndian(found + 4), 20u);
  EXPECT_EQ(isam::DeleteKey(3, key, 10), 0);
  EXPECT_EQ(isam::FirstKey(3, found), 20u);
}

TEST_F(IndexOperationsTest, EmptiedIndexAnswersNothingAndReusesItsNodes) {
  MakeIndex(4, 1, 0, 6, 1);
  AddRange(1, 200);
  // NUMREC marks how far the file's space has been used. It is noted at the tree's fullest so that
  // the later inserts can be shown to take no new space.
  const uint32_t numrec = isam::FileSlot(2)->header.NUMREC;
  for (uint32_t v = 1; v <= 200; ++v) ASSERT_EQ(isam::DeleteKey(2, Key4(v).bytes, v * 10), 0);
  EXPECT_EQ(isam::CountIndexEntries(2), 0u);
  EXPECT_TRUE(isam::CheckIndex(2).empty());
  // Filled with nonzero bytes so that the check after FirstKey proves the engine clears the key
  // buffer when it finds nothing.
  uint8_t found[4] = {9, 9, 9, 9};
  EXPECT_EQ(isam::FirstKey(2, found), 0u);
  EXPECT_EQ(found[0], 0);
  EXPECT_EQ(isam::LastKey(2, found), 0u);
  EXPECT_EQ(isam::FindKeyAtOrAfter(2, Key4(0).bytes, found), 0u);
  AddRange(50, 60);
  // An unchanged NUMREC means that the eleven new keys went into nodes the file already had.
  EXPECT_EQ(isam::FileSlot(2)->header.NUMREC, numrec);
  EXPECT_EQ(WalkForward(), (std::vector<uint32_t>{50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60}));
  EXPECT_TRUE(isam::CheckIndex(2).empty());
}

TEST_F(IndexOperationsTest, WalksPassEmptyLeavesAndStopAtTheEnds) {
  MakeIndex(4, 1, 0, 6, 1);
  AddRange(1, 100);
  // Empty a run of leaves in the middle.
  for (uint32_t v = 30; v <= 70; ++v) ASSERT_EQ(isam::DeleteKey(2, Key4(v).bytes, v * 10), 0);
  uint8_t found[4];
  // Keys 30 to 70 are gone, so the neighbour above 29 is 71, at position 710, and the neighbour
  // below 71 is 29, at 290. Both searches have to pass over the leaves that were emptied between
  // them.
  EXPECT_EQ(isam::FindKeyGreater(2, Key4(29).bytes, found), 710u);
  EXPECT_EQ(isam::FindKeyLess(2, Key4(71).bytes, found), 290u);
  // A find also sets the cursor. After FindKeyLess has stopped at 29, PreviousKey goes on from
  // there to 28.
  EXPECT_EQ(isam::PreviousKey(2, found), 280u);
  EXPECT_EQ(isam::FindKeyAtOrAfter(2, Key4(50).bytes, found), 710u);
  EXPECT_EQ(isam::FindKeyAtOrBefore(2, Key4(50).bytes, found), 290u);
  EXPECT_EQ(isam::FindKeyAtOrBefore(2, Key4(80).bytes, found), 800u);
  EXPECT_EQ(isam::FindKeyGreater(2, Key4(80).bytes, found), 810u);
  EXPECT_EQ(isam::FindKeyLess(2, Key4(1).bytes, found), 0u);
  EXPECT_EQ(isam::FindKeyGreater(2, Key4(100).bytes, found), 0u);
  EXPECT_EQ(isam::LastKey(2, found), 1000u);
  // Stepping past the last key returns 0 and clears the key buffer. A second step must give the
  // same answer and not wrap round to the first key.
  EXPECT_EQ(isam::NextKey(2, found), 0u);
  EXPECT_EQ(found[0], 0);
  EXPECT_EQ(isam::NextKey(2, found), 0u);
  EXPECT_EQ(isam::FirstKey(2, found), 10u);
  EXPECT_EQ(isam::PreviousKey(2, found), 0u);
  auto forward = WalkForward();
  auto backward = WalkBackward();
  // 100 keys less the 41 from 30 to 70 leaves 59.
  EXPECT_EQ(forward.size(), 59u);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
}

TEST_F(IndexOperationsTest, BrokenLeafChainIs34) {
  MakeIndex(4, 1, 0, 6, 1);
  AddRange(1, 40);
  uint8_t found[4];
  ASSERT_EQ(isam::LastKey(2, found), 400u);
  // Point the last leaf's left neighbour elsewhere.
  isam::NodeBuffer* last = Node(isam::FileSlot(2)->cursorLeaf);
  // Only the left neighbour's link forward is cut, while the last leaf still points back to it.
  // Moving left therefore reaches a leaf that does not point back, and that disagreement is what
  // PreviousKey has to notice.
  isam::NodeBuffer* left = Node(last->LeftSibling);
  left->RightSibling = 0;
  ASSERT_EQ(isam::WriteNode(left, left->EntryCount), 0);
  uint32_t p = 0;
  // The index holds 40 keys, so 40 steps are enough to reach the break. Position 0 alone would
  // look like the start of the index, so the error code checked afterwards is what tells the two
  // apart.
  for (int i = 0; i < 40 && (p = isam::PreviousKey(2, found)) != 0; ++i) {
  }
  EXPECT_EQ(p, 0u);
  EXPECT_EQ(isam::EngineError(), 34);
}

TEST_F(IndexOperationsTest, CompressedEntriesShareLeadingBytesAndDropTrailingBlanks) {
  // Key type 12: leading-byte and trailing-blank compression, 8-byte keys.
  MakeIndex(8, 12, 0);
  // The keys go in out of order so that entries must be coded anew. ABCD is stored first with
  // nothing to borrow from; once ABC lands in front of it, it has to shrink to 3 shared bytes and
  // a single D.
  const char* keys[] = {"ABCD    ", "ABCE    ", "ABC     ", "B       ", "ABCDEFGH"};
  for (uint32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(isam::ADDKEY(2, reinterpret_cast<const uint8_t*>(keys[i]), 100 + i, 0), 0) << keys[i];
  }
  // In order: ABC, ABCD, ABCDEFGH, ABCE, B.
  isam::NodeBuffer* leaf = Node(isam::GetRootNode(2));
  ASSERT_EQ(leaf->EntryCount, 5);
  const uint8_t* area = isam::EntryArea(leaf);
  // Each entry is a 4-byte position, the count of leading bytes shared with the entry before, the
  // count of trailing blanks dropped, and the bytes left over. The two counts and the bytes left
  // over add up to the key length: for ABCE, 3 + 4 + 1 = 8.
  const std::vector<uint8_t> expected = {
      102, 0, 0, 0, 0, 5, 'A', 'B', 'C',       // ABC: lead 0, trail 5
      100, 0, 0, 0, 3, 4, 'D',                 // ABCD: 3 from ABC, 4 blanks
      104, 0, 0, 0, 4, 0, 'E', 'F', 'G', 'H',  // ABCDEFGH: 4 from ABCD
      101, 0, 0, 0, 3, 4, 'E',                 // ABCE: 3 from ABCDEFGH
      103, 0, 0, 0, 0, 7, 'B',                 // B
  };
  ASSERT_EQ(leaf->BytesUsed, expected.size());
  EXPECT_EQ(std::vector<uint8_t>(area, area + expected.size()), expected);
  uint8_t found[8];
  std::vector<std::string> walked;
  for (uint32_t p = isam::FirstKey(2, found); p != 0; p = isam::NextKey(2, found)) {
    walked.emplace_back(reinterpret_cast<char*>(found), 8);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{"ABC     ", "ABCD    ", "ABCDEFGH", "ABCE    ", "B       "}));
  // Removing ABCD hands its leading bytes on to ABCDEFGH.
  ASSERT_EQ(isam::DeleteKey(2, reinterpret_cast<const uint8_t*>("ABCD    "), 100), 0);
  // The node is fetched again after the delete, since the engine may have used its buffer for
  // something else meanwhile.
  leaf = Node(isam::GetRootNode(2));
  // ABCDEFGH shared 4 bytes with ABCD but shares only 3 with ABC, so its D must now be stored. The
  // leaf loses ABCD's 7 bytes and gains 1, going from 40 bytes to 34.
  const std::vector<uint8_t> after = {
      102, 0, 0, 0, 0, 5, 'A', 'B', 'C',
      104, 0, 0, 0, 3, 0, 'D', 'E', 'F', 'G', 'H',
      101, 0, 0, 0, 3, 4, 'E',
      103, 0, 0, 0, 0, 7, 'B',
  };
  area = isam::EntryArea(leaf);
  ASSERT_EQ(leaf->BytesUsed, after.size());
  EXPECT_EQ(std::vector<uint8_t>(area, area + after.size()), after);
  EXPECT_EQ(isam::FindKey(2, reinterpret_cast<const uint8_t*>("ABCDEFGH")), 104u);
}

TEST_F(IndexOperationsTest, CompressedTreesSplitAndWalkInOrder) {
  MakeIndex(12, 12, 1, 3, 1);  // duplicates, 8 compressible bytes, 128-byte nodes
  std::vector<std::string> expected;
  for (uint32_t i = 0; i < 1500; ++i) {
    char text[9];
    // Makes exactly eight characters, so text needs nine with the terminator. For i = 1 it gives
    // "Bb919" and three blanks. The few leading letters give shared beginnings, and the
    // left-aligned number gives trailing blanks of varying length.
    std::snprintf(text, sizeof text, "%c%c%-6u", 'A' + (i * 7) % 3, 'a' + (i % 2), (i * 7919) % 1000);
    uint8_t key[12];
    std::memcpy(key, text, 8);
    ASSERT_EQ(isam::ADDKEY(2, key, 1000 + i, 0), 0) << i;
    // Builds the key as the engine should return it: eight bytes of text, then the position high
    // byte first. For i = 0 that is 1000, or 00 00 03 E8. The largest position, 2499, still fits
    // in the two low bytes.
    std::string k(text, 8);
    k.push_back(0);
    k.push_back(0);
    k.push_back(static_cast<char>((1000 + i) >> 8));
    k.push_back(static_cast<char>((1000 + i) & 0xFF));
    expected.push_back(k);
  }
  // Strings compare byte by byte as unsigned values, which is the order expected of this key type,
  // so the sorted list serves as the model for the walk.
  std::sort(expected.begin(), expected.end());
  EXPECT_TRUE(isam::CheckIndex(2).empty());
  std::vector<std::string> walked;
  uint8_t found[12];
  for (uint32_t p = isam::FirstKey(2, found); p != 0; p = isam::NextKey(2, found)) {
    walked.emplace_back(reinterpret_cast<char*>(found), 12);
  }
  EXPECT_EQ(walked, expected);
  // Delete every third and walk again.
  for (size_t i = 0; i < expected.size(); i += 3) {
    // After sorting, the index i no longer tells the position, so it is read back from the last
    // four bytes of the key. DeleteKey needs it to pick the right entry.
    const uint32_t position = sys::LoadU32BigEndian(reinterpret_cast<const uint8_t*>(expected[i].data()) + 8);
    ASSERT_EQ(isam::DeleteKey(2, reinterpret_cast<const uint8_t*>(expected[i].data()), position), 0);
  }
  EXPECT_TRUE(isam::CheckIndex(2).empty());
  // The loop removes entries 0, 3, 6 up to 1497, which is 500 of the 1500.
  EXPECT_EQ(isam::CountIndexEntries(2), 1000u);
}

// Splitting a leaf in the middle of the chain concerns three leaves: the one split, the new one,
// and the old right neighbour, whose left link must change. With just three buffers the engine has
// none to spare for this.
TEST_F(IndexOperationsTest, ThreeBuffersSplitALeafThatHasARightSibling) {
  MakeIndex(4, 1, 0, 3, 1);
  // Even keys fill several leaves; odd keys then split leaves in the middle.
  for (uint32_t v = 2; v <= 200; v += 2) ASSERT_EQ(isam::ADDKEY(2, Key4(v).bytes, v, 0), 0);
  for (uint32_t v = 1; v <= 199; v += 2) ASSERT_EQ(isam::ADDKEY(2, Key4(v).bytes, v, 0), 0);
  EXPECT_TRUE(isam::CheckIndex(2).empty());
  // No buffer may still be marked as changed once the inserts are done, which shows that the
  // altered nodes were written out.
  for (int i = 0; i < isam::NodeBufferCount(); ++i) EXPECT_FALSE(isam::NodeBufferAt(i)->changed);
  EXPECT_EQ(WalkForward().size(), 200u);
  auto backward = WalkBackward();
  ASSERT_EQ(backward.size(), 200u);
  EXPECT_EQ(backward.front(), 200u);
}

// Links that damage bent back onto nodes already passed: an operation that
// follows them ends, with the fatal stop of its descent or, for a walk
// along the leaves, with 34 (broken chain), never going round for ever.
TEST_F(IndexOperationsTest, LinksThatGoRoundInALoopEndTheOperation) {
  enum Bend { kChildrenToRoot, kLastLeafToItself };
  struct Case {
    const char* name;
    Bend bend;
    // Kept as a callable because it must run later, in the child process and after the links are
    // bent. The lambdas capture found by reference, so it is declared before the table.
    std::function<void()> operation;
    int fatal;
  };
  uint8_t found[4];
  const Case cases[] = {
      {"FirstKey", kChildrenToRoot, [&] { isam::FirstKey(2, found); }, 212},
      {"LastKey", kChildrenToRoot, [&] { isam::LastKey(2, found); }, 213},
      {"FindKey", kChildrenToRoot, [&] { isam::FindKey(2, Key4(1).bytes); }, 214},
      {"FindKeyAtOrAfter", kChildrenToRoot, [&] { isam::FindKeyAtOrAfter(2, Key4(400).bytes, found); }, 214},
      {"ADDKEY", kChildrenToRoot, [&] { isam::ADDKEY(2, Key4(0).bytes, 5, 0); }, 240},  // deeper than ten levels
      {"DeleteKey", kChildrenToRoot, [&] { isam::DeleteKey(2, Key4(400).bytes, 4000); }, 220},
      {"FindKey, moving right", kLastLeafToItself, [&] { isam::FindKey(2, Key4(400).bytes); }, 214},
      {"ADDKEY, moving right", kLastLeafToItself, [&] { isam::ADDKEY(2, Key4(401).bytes, 5, 0); }, 218},
      {"DeleteKey, moving right", kLastLeafToItself, [&] { isam::DeleteKey(2, Key4(400).bytes, 4000); }, 220},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeIndex(4, 1, 0, 6, 1);
    AddRange(1, 400);
    const uint32_t root = isam::GetRootNode(2);
    if (c.bend == kChildrenToRoot) {
      // The root's first and last entries lead back to the root itself.
      isam::NodeBuffer* top = Node(root);
      ASSERT_EQ(top->LeafFlag, 0);
      // Both ends are bent so that one tree serves every descent: small keys and FirstKey follow
      // the first entry, while large keys and LastKey follow the last.
      isam::SetEntryPointer(top, 1, root);
      isam::SetEntryPointer(top, top->EntryCount, root);
      ASSERT_EQ(isam::WriteNode(top, top->EntryCount), 0);
    } else {
      // The last leaf's high key sends every key on to the right, where
      // its right link leads back to it.
      ASSERT_EQ(isam::LastKey(2, found), 4000u);
      const uint32_t last = isam::FileSlot(2)->cursorLeaf;
      isam::NodeBuffer* leaf = Node(last);
      std::memset(isam::HighKey(leaf), 0, 4);
      leaf->RightSibling = last;
      ASSERT_EQ(isam::WriteNode(leaf, leaf->EntryCount), 0);
    }
    const std::string out = File("stdout.txt");
    // The operation runs in a child process, so its fatal stop leaves the test itself running with
    // the index still open. The exit codes keep the outcomes apart: 1 for the fatal stop, 0 if the
    // operation returned, 2 if the output could not be redirected.
    EXPECT_EXIT(
        {
          if (std::freopen(out.c_str(), "w", stdout) == nullptr) std::_Exit(2);
          StartHangWatchdog();
          c.operation();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(1), "");
    // EXPECT_EXIT matches only what the child writes to stderr, whereas the fatal message goes to
    // stdout. The child therefore sends stdout to a file, and the number is checked from there.
    const auto text = ReadWholeFile(out);
    EXPECT_EQ(std::string(text.begin(), text.end()), "\nmorvane fatal error #" + std::to_string(c.fatal) + ".");
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    std::remove(File("INDEX.OLM").c_str());
  }

  // An empty leaf whose links lead back to itself.
  MakeIndex(4, 1, 0, 6, 1);
  AddRange(1, 400);
  ASSERT_EQ(isam::FirstKey(2, found), 10u);
  const uint32_t first = isam::FileSlot(2)->cursorLeaf;
  isam::NodeBuffer* leaf = Node(first);
  const uint32_t right = leaf->RightSibling;
  std::vector<uint32_t> values;
  // The keys are copied out before any is deleted, because each delete changes the leaf and its
  // EntryCount. Entries are numbered from 1.
  for (int n = 1; n <= leaf->EntryCount; ++n) values.push_back(Value(isam::EntryKey(leaf, n)));
  for (uint32_t v : values) ASSERT_EQ(isam::DeleteKey(2, Key4(v).bytes, v * 10), 0);
  isam::NodeBuffer* right2 = Node(right);
  // The second leaf is linked to itself on both sides while it still holds keys. It can still be
  // emptied afterwards, because DeleteKey finds its keys by descending from the root and not along
  // the chain.
  right2->RightSibling = right;
  right2->LeftSibling = right;
  ASSERT_EQ(isam::WriteNode(right2, right2->EntryCount), 0);
  values.clear();
  for (int n = 1; n <= right2->EntryCount; ++n) values.push_back(Value(isam::EntryKey(right2, n)));
  for (uint32_t v : values) ASSERT_EQ(isam::DeleteKey(2, Key4(v).bytes, v * 10), 0);
  // The cursor is placed by hand on an emptied leaf at entry 0, ahead of any entry, so each step
  // must follow a sibling link at once. Exit code 4 means that NextKey failed to report 34, and 5
  // means that PreviousKey did.
  EXPECT_EXIT(
      {
        StartHangWatchdog();
        isam::FileSlot(2)->cursorLeaf = first;
        isam::FileSlot(2)->cursorEntry = 0;
        if (isam::NextKey(2, found) != 0 || isam::EngineError() != 34) std::_Exit(4);
        isam::FileSlot(2)->cursorLeaf = right;
        isam::FileSlot(2)->cursorEntry = 0;
        if (isam::PreviousKey(2, found) != 0 || isam::EngineError() != 34) std::_Exit(5);
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// An index call on a data file is refused with 48. CountIndexEntries returns 0 here just as it
// does for an empty index, so only EngineError tells the two cases apart.
TEST_F(IndexOperationsTest, WrongKindOfFileIs48) {
  ASSERT_EQ(isam::INMORVANE(6, 4, 4), 0);
  ASSERT_EQ(isam::CreateDataFile(0, File("DATA.OLM"), 40, 512, 2), 0);
  EXPECT_EQ(isam::ADDKEY(0, Key4(1).bytes, 1, 0), 48);
  EXPECT_EQ(isam::CountIndexEntries(0), 0u);
  EXPECT_EQ(isam::EngineError(), 48);
}

}  // namespace
}  // namespace isam_test
