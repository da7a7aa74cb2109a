// Damage inside the indexes' nodes and the data files' records, which the
// cheap look at open does not reach: the walk through the database finds
// it, the builder mends it, and every record the damage did not destroy is
// served afterwards. A flipped byte in a node's unused space changes
// nothing a lookup reads and leads to no builder run.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "notedb/database_walk.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/node_entries.h"
#include "foundation/database_open_report.h"
#include "foundation/item_record.h"
#include "foundation/roles.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_store.h"
#include "notedb/tests/keeper_test_support.h"
#include "platform/system/byte_codec.h"

namespace notedb::testing {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kFirstNote = 3000;
constexpr uint32_t kFirstItem = 8000;
// Enough for three levels in the note file's longer-keyed indexes and two
// in the item file's.
constexpr int kNotes = 800;
constexpr int kItems = 300;

// The note indexes, then the item indexes (file numbers of "OLM.DEF").
const std::vector<std::pair<int, std::string>> kIndexes = {
    {2, "NCONTROL.OLM"}, {3, "NMATCH.OLM"}, {4, "NXMATCH.OLM"}, {5, "NAS.OLM"},
    {6, "NXAS.OLM"},     {7, "ICONTROL.OLM"}, {8, "IMATCH.OLM"}};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void FlipByte(const std::string& path, uint64_t at) {
  std::string bytes = ReadBytes(path);
  ASSERT_LT(at, bytes.size()) << path;
  bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
  WriteBytes(path, bytes);
}

// A node of an index, as the tree holds it.
struct Node {
  uint32_t position = 0;
  int bytesUsed = 0;
  int maxBytes = 0;
};

// Each index's nodes, level by level from the root, read while it is open.
std::vector<std::vector<Node>> Levels(int index) {
  std::vector<std::vector<Node>> levels;
  isam::FileControlBlock* block = isam::GetFileControlBlock(index);
  if (block == nullptr || block->header.RootNode == 0) return levels;
  uint32_t first = block->header.RootNode;
  for (;;) {
    std::vector<Node> level;
    bool leaves = false;
    uint32_t child = 0;
    for (uint32_t at = first; at != 0;) {
      isam::NodeBuffer* b = isam::GetNodeBuffer(at, block);
      if (b == nullptr) return levels;
      level.push_back({at, b->BytesUsed, b->maxBytes});
      leaves = b->LeafFlag != 0;
      if (level.size() == 1 && !leaves) child = isam::EntryPointer(b, 1);
      at = b->RightSibling;
    }
    levels.push_back(level);
    if (leaves) return levels;
    first = child;
  }
}

class DatabaseWalkTest : public KeeperDbTest {
 protected:
  void SetUp() override {
    KeeperDbTest::SetUp();
    ASSERT_TRUE(InstallRealBuilder()) << "the builder is not built";
    Open();
    for (int i = 0; i < kNotes; ++i) {
      // Starts spread over the year, so that the time indexes fill in
      // another order than the control numbers.
      const uint32_t start = Day(1998, 1, 1, 8) + static_cast<uint32_t>((i * 7919) % kNotes) * 3600u;
      ASSERT_EQ(AddNote(MakeNote(kFirstNote + i, start, start + 1800)), 0);
    }
    for (int i = 0; i < kItems; ++i) {
      std::vector<uint8_t> memo = MakeTextItem(kFirstItem + i, 13, 0, "memo " + std::to_string(i), 40 + i % 97);
      ASSERT_EQ(AddItem(memo.data(), memo.size()), 0);
    }
    Close();
    fs::create_directories(dir_ / "pristine");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      if (entry.is_regular_file()) fs::copy_file(entry.path(), dir_ / ("pristine/" + entry.path().filename().string()));
    }
  }

  void Restore() {
    for (const auto& entry : fs::directory_iterator(dir_ / "pristine")) {
      fs::copy_file(entry.path(), dir_ / entry.path().filename().string(), fs::copy_options::overwrite_existing);
    }
  }

  // Opens as the keeper does and walks the database as the keeper does
  // between requests, reopening (the builder runs) when the walk found
  // damage. True when the walk found damage.
  bool OpenAndWalk() {
    EXPECT_EQ(OpenDatabase(2, 0), 0) << LogText();
    RestartDatabaseWalk();
    for (int slices = 0; DatabaseWalkPending(); ++slices) {
      if (slices > 100000) {
        ADD_FAILURE() << "the walk does not end";
        return false;
      }
      if (WalkDatabase(64)) {
        EXPECT_EQ(CloseDatabase(), 0);
        EXPECT_EQ(OpenDatabase(2, 0), 0) << LogText();
        return true;
      }
    }
    return false;
  }

  // The notes and items served, by number and through the time indexes;
  // `notes` and `items` at least.
  void ExpectServed(const std::set<uint32_t>& notes, const std::set<uint32_t>& items) {
    for (uint32_t number : notes) {
      olm::NoteRecord note;
      note.controlNumber = number;
      ASSERT_EQ(GetNoteByControlNumber(&note), 0) << "note " << number;
    }
    std::set<uint32_t> byTime, byDue;
    olm::NoteRecord found;
    for (unsigned flags = 0; FindNoteOverlapRange(0, 0xFFFFFFF0u, flags, &found, nullptr) == 0; flags = 1) {
      byTime.insert(found.controlNumber);
    }
    for (unsigned flags = 0; FindOverlapAbsolute(0, 0xFFFFFFF0u, flags, &found, nullptr, 0, 0) == 0; flags = 1) {
      byDue.insert(found.controlNumber);
    }
    for (uint32_t number : notes) {
      ASSERT_TRUE(byTime.count(number) == 1 && byDue.count(number) == 1) << "note " << number << " by time";
    }
    for (uint32_t number : items) {
      std::vector<uint8_t> item(480, 0);
      sys::StoreU32(item.data() + 4, number);
      uint32_t length = 0;
      ASSERT_EQ(ReadItem(item.data(), 0, item.size(), &length), 0) << "item " << number;
    }
  }

  std::set<uint32_t> AllNoteNumbers() const {
    std::set<uint32_t> notes;
    for (int i = 0; i < kNotes; ++i) notes.insert(kFirstNote + i);
    return notes;
  }
  std::set<uint32_t> AllItemNumbers() const {
    std::set<uint32_t> items;
    for (int i = 0; i < kItems; ++i) items.insert(kFirstItem + i);
    return items;
  }
};

TEST_F(DatabaseWalkTest, ASoundDatabaseIsWalkedThroughWithoutTheBuilder) {
  EXPECT_FALSE(OpenAndWalk());
  EXPECT_NE(LogText().find("Database walked through: sound."), std::string::npos) << LogText();
  EXPECT_EQ(LogText().find("Call to RebuildISAM"), std::string::npos) << LogText();
  ExpectServed(AllNoteNumbers(), AllItemNumbers());
  Close();
}

struct Place {
  std::string name;
  std::string file;
  uint64_t offset = 0;
};

// A byte flipped in the header and in the entries of nodes at every level:
// the root, a branch below it, the first, a middle and the last leaf.
TEST_F(DatabaseWalkTest, AByteFlippedInAnyIndexNodeEndsInABuilderRunAndEveryRecordServed) {
  std::vector<Place> places;
  int deepest = 0;
  Open();
  for (const auto& [number, file] : kIndexes) {
    const std::vector<std::vector<Node>> levels = Levels(number);
    ASSERT_FALSE(levels.empty()) << file;
    deepest = std::max(deepest, static_cast<int>(levels.size()));
    std::vector<std::pair<std::string, Node>> nodes;
    for (size_t depth = 0; depth < levels.size(); ++depth) {
      const std::vector<Node>& level = levels[depth];
      const bool leaves = depth + 1 == levels.size();
      const std::string kind = leaves ? "leaf" : depth == 0 ? "root" : "branch";
      nodes.push_back({"first " + kind, level.front()});
      if (level.size() > 2) nodes.push_back({"middle " + kind, level[level.size() / 2]});
      if (level.size() > 1) nodes.push_back({"last " + kind, level.back()});
    }
    for (const auto& [kind, node] : nodes) {
      const std::string where = file + " " + kind + " " + std::to_string(node.position);
      // Header bytes in turn (entry count, links, member), entry bytes in
      // turn (pointers, keys, positions).
      const uint64_t header[] = {isam::node_offsets::kEntryCount, isam::node_offsets::kRightSibling + 1,
                                 isam::node_offsets::kNodeMember, isam::node_offsets::kLeftSibling};
      places.push_back({where + " header", file, node.position + header[places.size() % 4]});
      places.push_back({where + " first entry", file, node.position + isam::kNodeHeaderSize + places.size() % 8});
      places.push_back({where + " last entry", file,
                        node.position + isam::kNodeHeaderSize + static_cast<uint64_t>(node.bytesUsed) - 1 -
                            places.size() % 4});
    }
  }
  Close();
  ASSERT_GE(deepest, 3) << "no index has a branch below its root";
  for (const Place& place : places) {
    SCOPED_TRACE(place.name);
    Restore();
    FlipByte(Path(place.file), place.offset);
    ReopenLog();
    const size_t logged = LogText().size();
    OpenAndWalk();
    const std::string log = LogText().substr(logged);
    EXPECT_NE(log.find("Damaged database:"), std::string::npos) << log;
    EXPECT_NE(log.find("Call to RebuildISAM"), std::string::npos) << log;
    ExpectServed(AllNoteNumbers(), AllItemNumbers());
    Close();
    if (HasFailure()) break;
  }
}

// Bytes no lookup reads: the unused space behind a node's entries.
TEST_F(DatabaseWalkTest, AByteFlippedInANodesUnusedSpaceIsHarmless) {
  Open();
  const std::vector<std::vector<Node>> levels = Levels(5);
  Close();
  ASSERT_GE(levels.size(), 2u);
  for (const Node& node : {levels.front().front(), levels.back().back()}) {
    SCOPED_TRACE(node.position);
    ASSERT_LT(node.bytesUsed + 2, node.maxBytes);
    Restore();
    FlipByte(Path("NAS.OLM"), node.position + isam::kNodeHeaderSize + static_cast<uint64_t>(node.bytesUsed) + 1);
    ReopenLog();
    const size_t logged = LogText().size();
    EXPECT_FALSE(OpenAndWalk());
    const std::string log = LogText().substr(logged);
    EXPECT_EQ(log.find("Call to RebuildISAM"), std::string::npos) << log;
    ExpectServed(AllNoteNumbers(), AllItemNumbers());
    Close();
  }
}

// A byte flipped in a record's key: the record no longer has the key its
// index entries hold. The builder indexes it by what it now holds; every
// other record is served as before.
TEST_F(DatabaseWalkTest, AByteFlippedInARecordsKeyEndsInABuilderRun) {
  const uint32_t note = kFirstNote + kNotes / 2;
  const uint32_t item = kFirstItem + kItems / 2;
  struct Trial {
    std::string file;
    uint64_t offset;
  };
  // Notes follow one another in the order added, from the first record
  // position on; an item is found by its text.
  const uint64_t noteAt = isam::FirstRecordPosition(480) + 480u * (note - kFirstNote);
  const std::string items = ReadBytes(Path("ITEM.OLM"));
  const std::string text = "memo " + std::to_string(item - kFirstItem) + std::string(1, '\0');
  const size_t textAt = items.find(text);
  ASSERT_NE(textAt, std::string::npos);
  const uint64_t itemAt = textAt - olm::kItemValueOffset;
  // The control number's highest byte: the record moves far from its
  // neighbours in the control number index.
  const Trial trials[] = {{"NOTE.OLM", noteAt + 4 + 3}, {"ITEM.OLM", itemAt + olm::kItemControlNumberOffset + 3}};
  for (const Trial& t : trials) {
    SCOPED_TRACE(t.file);
    Restore();
    FlipByte(Path(t.file), t.offset);
    ReopenLog();
    const size_t logged = LogText().size();
    EXPECT_TRUE(OpenAndWalk());
    const std::string log = LogText().substr(logged);
    EXPECT_NE(log.find("Damaged database:"), std::string::npos) << log;
    EXPECT_NE(log.find("Call to RebuildISAM"), std::string::npos) << log;
    std::set<uint32_t> notes = AllNoteNumbers();
    std::set<uint32_t> items = AllItemNumbers();
    if (t.file == "NOTE.OLM") notes.erase(note);
    if (t.file == "ITEM.OLM") items.erase(item);
    ExpectServed(notes, items);
    Close();
  }
}

// A lookup that meets a node too damaged for the engine's own checks ends
// the keeper (the engine's fatal stop), before the walk got there: the
// files it leaves are marked, so the next keeper has the builder mend them
// rather than meet the damage and end again.
TEST_F(DatabaseWalkTest, AKeeperEndedByADamagedNodeLeavesTheFilesToTheBuilder) {
  Open();
  const std::vector<std::vector<Node>> levels = Levels(2);
  Close();
  ASSERT_GE(levels.back().size(), 3u);
  FlipByte(Path("NCONTROL.OLM"), levels.back()[levels.back().size() / 2].position + isam::node_offsets::kNodeMember);
  const pid_t child = fork();
  if (child == 0) {
    if (OpenDatabase(2, 0) != 0) _exit(3);
    for (int i = 0; i < kNotes; ++i) {
      olm::NoteRecord note;
      note.controlNumber = kFirstNote + i;
      GetNoteByControlNumber(&note);
    }
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "the lookups did not meet the damaged node";
  EXPECT_EQ(UpdateFlagOf("NOTE.OLM"), 255);
  EXPECT_NE(LogText().find("Engine stopped at damage"), std::string::npos) << LogText();

  Open();
  EXPECT_NE(LogText().find("Call to RebuildISAM"), std::string::npos) << LogText();
  ExpectServed(AllNoteNumbers(), AllItemNumbers());
  Close();
}

// A record no index holds: a deleted note whose deletion mark was flipped
// stands in the note file again, with every count as it was.
TEST_F(DatabaseWalkTest, ARecordNoIndexHoldsEndsInABuilderRun) {
  Open();
  // The deletion link overwrites the low byte of the control number (bytes
  // 1 to 4 of the record): a number whose low byte is 0 comes back as it
  // was, and no other note's number with it.
  olm::NoteRecord gone;
  gone.controlNumber = 3328;
  ASSERT_EQ(gone.controlNumber & 0xFF, 0u);
  ASSERT_TRUE(gone.controlNumber >= kFirstNote && gone.controlNumber < kFirstNote + kNotes);
  ASSERT_EQ(GetNoteByControlNumber(&gone), 0);
  ASSERT_EQ(DeleteNoteByNumber(gone.controlNumber), 0);
  Close();
  // The deleted record is the first whose first byte is the deletion mark
  // (the file's room beyond its last record may be marked so too).
  std::string bytes = ReadBytes(Path("NOTE.OLM"));
  const size_t first = isam::FirstRecordPosition(480);
  size_t at = 0;
  for (size_t p = first; at == 0 && p + 480 <= bytes.size(); p += 480) {
    if (static_cast<uint8_t>(bytes[p]) == 0xFF) at = p;
  }
  ASSERT_NE(at, 0u);
  bytes[at] = 0;
  WriteBytes(Path("NOTE.OLM"), bytes);

  EXPECT_TRUE(OpenAndWalk());
  EXPECT_NE(LogText().find("Damaged database:"), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("Call to RebuildISAM"), std::string::npos) << LogText();
  std::set<uint32_t> notes = AllNoteNumbers();
  notes.erase(gone.controlNumber);
  ExpectServed(notes, AllItemNumbers());
  // Walked again, what the builder made is sound.
  EXPECT_FALSE(OpenAndWalk());
  Close();
}

// Bytes of a record damaged so that no program stores a record so: a
// note's text that runs to the end of its field, an item's text without
// its end, or with an end before its record's. The walk finds it; the
// builder takes the record out of its file, keeps it byte for byte beside
// it ("NOTE.OLM.BAD", "ITEM.OLM.BAD") and counts it; every other record is
// served. A byte behind a text's end, which no reader reads, is no damage.
// Before, each was served as it now read, as if sound.
TEST_F(DatabaseWalkTest, ARecordDamagedInItsBytesIsSetAsideAndCounted) {
  const uint32_t note = kFirstNote + kNotes / 3;
  const uint32_t item = kFirstItem + kItems / 3;
  const uint64_t noteAt = isam::FirstRecordPosition(480) + 480u * (note - kFirstNote);
  const std::string items = ReadBytes(Path("ITEM.OLM"));
  const std::string text = "memo " + std::to_string(item - kFirstItem) + std::string(1, '\0');
  const size_t textAt = items.find(text);
  ASSERT_NE(textAt, std::string::npos);
  const uint64_t itemAt = textAt - olm::kItemValueOffset;
  const uint64_t itemLength = olm::kItemValueOffset + text.size();
  struct Trial {
    std::string name;
    std::string file;
    uint64_t offset;
    std::string bytes;  // written there
    bool damage;
  };
  const Trial trials[] = {
      {"a note's text runs to its field's end", "NOTE.OLM", noteAt + olm::kNoteWhatOffset, std::string(80, 'W'), true},
      {"an item's text has lost its end", "ITEM.OLM", textAt + text.size() - 1, "x", true},
      {"an item's text ends before its record", "ITEM.OLM", textAt + 2, std::string(1, '\0'), true},
      {"a byte behind a note's text", "NOTE.OLM", noteAt + olm::kNoteWhoOffset + 40, "x", false},
  };
  for (const Trial& t : trials) {
    SCOPED_TRACE(t.name);
    Restore();
    for (const char* aside : {"NOTE.OLM.BAD", "ITEM.OLM.BAD"}) fs::remove(Path(aside));
    std::string bytes = ReadBytes(Path(t.file));
    bytes.replace(t.offset, t.bytes.size(), t.bytes);
    WriteBytes(Path(t.file), bytes);
    ReopenLog();
    const size_t logged = LogText().size();
    olm::ForgetBuilderSummary(olm::kRoleBuilder);
    EXPECT_EQ(OpenAndWalk(), t.damage);
    const std::string log = LogText().substr(logged);
    std::set<uint32_t> notes = AllNoteNumbers();
    std::set<uint32_t> itemNumbers = AllItemNumbers();
    if (!t.damage) {
      EXPECT_EQ(log.find("Call to RebuildISAM"), std::string::npos) << log;
      ExpectServed(notes, itemNumbers);
      Close();
      continue;
    }
    EXPECT_NE(log.find("is damaged: "), std::string::npos) << log;
    const olm::BuilderSummary summary = olm::ReadBuilderSummary(olm::kRoleBuilder);
    std::string said;
    for (const std::string& line : summary.lines) said += line + "\n";
    EXPECT_EQ(summary.scope, olm::RepairScope::kDatabase) << said;
    const std::string kept = t.file == "NOTE.OLM" ? "What the lost note held is kept in NOTE.OLM.BAD\n"
                                                  : "What could not be read of the memos is kept in ITEM.OLM.BAD\n";
    EXPECT_NE(said.find(kept), std::string::npos) << said;
    // Kept as it was: a note whole, an item behind its slot header.
    const std::string bad = ReadBytes(Path(t.file + ".BAD"));
    if (t.file == "NOTE.OLM") {
      EXPECT_EQ(bad, bytes.substr(noteAt, 480));
      notes.erase(note);
    } else {
      ASSERT_EQ(bad.size(), isam::kSlotHeaderSize + itemLength);
      EXPECT_EQ(bad.substr(isam::kSlotHeaderSize), bytes.substr(itemAt, itemLength));
      itemNumbers.erase(item);
    }
    ExpectServed(notes, itemNumbers);
    if (t.file == "NOTE.OLM") {
      olm::NoteRecord gone;
      gone.controlNumber = note;
      EXPECT_NE(GetNoteByControlNumber(&gone), 0);
    }
    // Walked again, what the builder made is sound.
    EXPECT_FALSE(OpenAndWalk());
    Close();
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace notedb::testing
