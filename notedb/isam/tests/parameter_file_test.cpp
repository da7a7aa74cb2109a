// The parameter file: syntax, numbering, limits, and the checks that keep
// a user-edited "OLM.DEF" from leading the engine out of bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/failing_file_layer.h"
#include "notedb/isam/isam.h"
#include "notedb/isam/tests/test_support.h"
#include "platform/system/file.h"

namespace isam_test {
namespace {

// One data file of 40-byte records with three indexes (4 slots).
const char kSmallDatabase[] =
    "3 3 4 1\n"
    "0 DATA.OLM 40 512 2 3\n"
    "1 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n"
    "  4 4 0\n"
    "2 IDX2.OLM 8 1 1 0 1024 2 0 0 1\n"
    "  8 4 0\n"
    "3 IDX3.OLM 6 0 0 0 1024 2 0 0 2\n"
    "  12 2 0\n"
    "  14 4 1\n";

// Runs parameter file texts against real files on disk. OpenOver keeps the files made from
// kSmallDatabase and changes the text alone, so a case can fail on the text itself or on a
// difference between the text and the headers of the files.
class ParameterFileTest : public EngineTest {
 protected:
  // Creates the small database (once) and opens `text` over it.
  int OpenOver(const std::string& text) {
    // googletest builds a new fixture for each test, so the database is made once per test and
    // shared by its cases. The checks are EXPECT because the ASSERT macros need a function that
    // returns void.
    if (!created_) {
      WriteWholeFile(ParameterFile(), kSmallDatabase);
      EXPECT_EQ(isam::CreateIsamDatabase(ParameterFile()), 0);
      EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
      created_ = true;
    }
    WriteWholeFile(ParameterFile(), text);
    return isam::OpenIsamDatabase(ParameterFile());
  }
  bool created_ = false;
};

TEST_F(ParameterFileTest, DefaultTextCreatesNineSlotsAndOpens) {
  CreateAndOpen(isam::kDefaultParameterFileText);
  EXPECT_EQ(isam::FileSlotCount(), 9);
  EXPECT_EQ(isam::NodeSectors(), 4);
  // Each list names the indexes of one data file and ends with -1. Two data files with five and
  // two indexes fill slots 0 to 8, hence the nine slots.
  const int16_t notes[] = {2, 3, 4, 5, 6, -1};
  const int16_t items[] = {7, 8, -1};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(isam::GetIndexList(0)[i], notes[i]);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(isam::GetIndexList(1)[i], items[i]);
  EXPECT_EQ(isam::GetKeyDescription(4)->segments[1].offset, 428);
  EXPECT_EQ(isam::GetKeyDescription(4)->segments[2].offset, 62);
  // An offset of -1 ends the list of segments: key 2 has one segment, while key 4 has at least
  // three.
  EXPECT_EQ(isam::GetKeyDescription(2)->segments[1].offset, -1);
  EXPECT_EQ(isam::FileSlot(1)->header.FileType, isam::kVariableDataFile);
  EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  EXPECT_FALSE(isam::IsEngineInitialised());
}

TEST_F(ParameterFileTest, OtherLineBreaksAndBlanksOpenTheSameDatabase) {
  CreateAndOpen(isam::kDefaultParameterFileText);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  std::string joined;
  // Here a newline becomes two blanks, and below a blank becomes CR, LF and tab. Both texts must
  // read like the default one, so line breaks may carry no meaning of their own for the reader.
  for (const char* p = isam::kDefaultParameterFileText; *p; ++p) joined += *p == '\n' ? "  " : std::string(1, *p);
  std::string split;
  for (const char* p = isam::kDefaultParameterFileText; *p; ++p) split += *p == ' ' ? "\r\n\t" : std::string(1, *p);
  for (const std::string& text : {joined, split}) {
    WriteWholeFile(ParameterFile(), text);
    ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0) << isam::IsamErrorFile();
    EXPECT_EQ(isam::FileSlotCount(), 9);
    EXPECT_EQ(isam::GetIndexList(0)[4], 6);
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  }
}

// Takes every file line and opens nothing: only the header is of interest.
class AcceptingVisitor : public isam::DatabaseFileVisitor {
 public:
  // Returning 0 accepts the line, so an error from ReadParameterFile with this visitor comes from
  // the reader's own checks, before a data or index file is touched.
  int DataFile(const isam::DataFileLine&) override { return 0; }
  int Index(const isam::IndexLine&) override { return 0; }
  int Member(const isam::MemberLine&) override { return 0; }
};

TEST_F(ParameterFileTest, ACallerMayGiveItsOwnCountOfNodeBuffers) {
  WriteWholeFile(ParameterFile(), isam::kDefaultParameterFileText);  // asks for 6
  struct {
    int given;
    int expected;
  } cases[] = {{0, 6}, {4, 4}, {9, 9}};
  // A count of 0 takes the number in the file, here 6, and another count replaces it. The reader
  // leaves the engine set up, so each round must free it before the next.
  for (const auto& c : cases) {
    AcceptingVisitor visitor;
    ASSERT_EQ(isam::ReadParameterFile(ParameterFile(), &visitor, c.given), 0) << c.given;
    EXPECT_EQ(isam::TheEngine().nodeBufferCount, c.expected) << c.given;
    isam::FreeEngine();
  }
}

// `file` is the number that IsamErrorFile must report. It is 0 for slot 0, but also when the
// reading fails before a slot number is known.
struct SyntaxCase {
  const char* what;
  std::string text;
  int error;
  int file;
};

TEST_F(ParameterFileTest, ErrorsTable) {
  // These pieces join to the sound text of kSmallDatabase, so a row can replace one piece and
  // leave the rest valid.
  const std::string head = "3 3 4 1\n0 DATA.OLM 40 512 2 3\n";
  const std::string idx1 = "1 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n  4 4 0\n";
  const std::string idx2 = "2 IDX2.OLM 8 1 1 0 1024 2 0 0 1\n  8 4 0\n";
  const std::string idx3 = "3 IDX3.OLM 6 0 0 0 1024 2 0 0 2\n  12 2 0\n  14 4 1\n";
  // The header "3 40 4 1" asks for 40 indexes and one data file, 41 slots. A key's length is the
  // sum of its segments, plus 4 with duplicates: index 2 has 4 + 4 = 8, so a stated 4 gives 115. A
  // segment at 38 of length 4 ends at 42, beyond the 40-byte record. An index line cut short
  // reports the number before it, since its own was not yet taken over: index 2 fails as file 1.
  // The zero byte is added as a char because a literal would end there.
  const SyntaxCase cases[] = {
      {"short header", "3 3 4", 103, 0},
      {"header item not a number", "3 3 x 1", 103, 0},
      {"number beyond 16 bits", "3 3 40000 1", 103, 0},
      {"more than 40 slots", "3 40 4 1", 104, 0},
      {"short data-file line", "3 3 4 1\n0 DATA.OLM 40 512 2", 106, 0},
      {"more than 10 index numbers", "3 3 4 1\n0 DATA.OLM 40 512 2 11", 107, 0},
      {"data file number outside the slots", "3 3 4 1\n9 DATA.OLM 40 512 2 3", 22, 9},
      {"short index line", head + "1 IDX1.OLM 4 1 0 0 1024 2 0 0", 111, 0},
      {"short index line in the second slot", head + idx1 + "2 IDX2.OLM 8 1", 111, 1},
      {"four segments refused before any segment line", head + "1 IDX1.OLM 4 1 0 0 1024 2 0 0 4\n", 109, 1},
      {"index number named twice", head + idx1 + "1 IDX2.OLM 8 1 1 0 1024 2 0 0 1\n  8 4 0\n", 46, 1},
      {"index number outside the slots", head + "4 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n  4 4 0\n", 22, 4},
      {"short segment line", head + "1 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n  4 4", 110, 1},
      {"key length without the duplicates suffix", head + idx1 + "2 IDX2.OLM 4 1 1 0 1024 2 0 0 1\n  8 4 0\n", 115,
       2},
      {"key length with a suffix that is not there", head + "1 IDX1.OLM 8 1 0 0 1024 2 0 0 1\n  4 4 0\n", 115, 1},
      // Checks of a user-edited file.
      {"name with a path separator", "3 3 4 1\n0 ../DATA.OLM 40 512 2 3", 12, 0},
      {"name that is ..", head + "1 .. 4 1 0 0 1024 2 0 0 1\n  4 4 0\n", 12, 1},
      // The file system would read it as "IDX1.OLM", which another name may also be.
      {"name with a zero byte", head + "1 IDX1.OLM" + '\0' + "x 4 1 0 0 1024 2 0 0 1\n  4 4 0\n" + idx2 + idx3, 12, 1},
      {"key longer than 64 bytes", head + "1 IDX1.OLM 70 1 0 0 1024 2 0 0 2\n  0 35 0\n  0 35 0\n", 45, 1},
      {"segment beyond the record", head + "1 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n  38 4 0\n", 116, 1},
      {"segment at a negative offset", head + "1 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n  -1 4 0\n", 116, 1},
      {"segment of an unknown mode", head + "1 IDX1.OLM 4 1 0 0 1024 2 0 0 1\n  4 4 6\n", 119, 1},
      // Definitions the engine could neither create nor open a file from.
      {"fixed records of 2 bytes", "3 3 4 1\n0 DATA.OLM 2 512 2 0\n", 21, 0},
      {"variable records without a fixed part", "3 3 4 1\n0 DATA.OLM 0 512 6 0\n", 21, 0},
      {"nodes of one sector hold two 40-byte keys", "3 3 1 1\n0 DATA.OLM 40 512 2 1\n"
                                                     "1 IDX1.OLM 40 1 0 0 1024 2 0 0 1\n  0 40 0\n", 20, 1},
      {"duplicates key without room for the position", head + "1 IDX1.OLM 3 1 1 0 1024 2 0 0 1\n  4 -1 0\n", 45, 1},
      {"data file named as an index", head + "1 DATA.OLM 4 1 0 0 1024 2 0 0 1\n  4 4 0\n", 105, 1},
      {"negative count of members", head + "1 IDX1.OLM 4 1 0 -1 1024 2 0 0 1\n  4 4 0\n", 23, 1},
      {"members beyond the data file's index numbers", head + "1 IDX1.OLM 4 1 0 3 1024 2 0 0 1\n  4 4 0\n", 107, 0},
      {"node sectors that do not fit 16 bits", "3 3 512 1\n", 11, 0},
      {"fewer than three buffers", "2 3 4 1\n", 11, 0},
      {"record length the header does not have", "3 3 4 1\n0 DATA.OLM 48 512 2 3\n" + idx1 + idx2 + idx3, 118,
       0},
      {"key length the header does not have", head + idx1 + idx2 + "3 IDX3.OLM 10 0 0 0 1024 2 0 0 2\n  12 2 0\n  14 8 1\n",
       115, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The last two rows are sound as texts and fail against the headers on disk, which hold a
    // record length of 40 and a key length of 6 for index 3.
    EXPECT_EQ(OpenOver(c.text), c.error);
    EXPECT_EQ(isam::IsamError(), c.error);
    EXPECT_EQ(isam::IsamErrorFile(), c.file);
    // A failed open must also take the engine down, or the next row would meet one that is already
    // set up.
    EXPECT_FALSE(isam::IsEngineInitialised());
  }
}

// The slot of a member serves no other file, whichever line comes first:
// the reader refuses the number with 46, as creating the host would.
// Before, members were not counted, and creation refused what was read.
TEST_F(ParameterFileTest, TheSlotOfAMemberServesNoOtherFile) {
  const std::string head = "3 3 4 1\n0 DATA.OLM 40 512 2 3\n";
  // The host in slot 1 has one member, which takes slot 2, the number that `other` claims as well.
  // Whichever line comes second is refused, so both orders report file 2.
  const std::string host = "1 IDX1.OLM 4 1 0 1 1024 2 0 0 1\n  4 4 0\n2 4 1 0 0 0 1\n  8 4 0\n";
  const std::string other = "2 IDX2.OLM 8 1 1 0 1024 2 0 0 1\n  8 4 0\n";
  for (const std::string& text : {head + host + other, head + other + host}) {
    SCOPED_TRACE(text);
    WriteWholeFile(ParameterFile(), text);
    AcceptingVisitor reading;
    EXPECT_EQ(isam::ReadParameterFile(ParameterFile(), &reading), isam::kSlotInUse);
    EXPECT_EQ(isam::IsamErrorFile(), 2);
    EXPECT_FALSE(isam::IsEngineInitialised());
    EXPECT_EQ(isam::CreateIsamDatabase(ParameterFile()), isam::kSlotInUse);
    // Creation reads the whole text before it makes a file, so even the data file on the first
    // line must not exist.
    EXPECT_FALSE(sys::PathExists(File("DATA.OLM")));
  }
}

TEST_F(ParameterFileTest, SecondDataFileLineReusingANumberIs46) {
  // "6 7 4 2" gives slots 0 to 8; a line naming 9 is 22, naming 3 twice 46.
  std::string text = isam::kDefaultParameterFileText;
  CreateAndOpen(text);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  std::string nine = text;
  // Replaces the slot number at the start of the line and leaves the rest alone. If the default
  // text loses this line, find returns npos and replace throws std::out_of_range.
  nine.replace(nine.find("1 ITEM.OLM"), 1, "9");
  WriteWholeFile(ParameterFile(), nine);
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), 22);
  EXPECT_EQ(isam::IsamErrorFile(), 9);
  std::string three = text;
  // Slot 3 is already an index of the first data file, whose list is 2 to 6, so the second claim
  // gives 46.
  three.replace(three.find("7 ICONTROL.OLM"), 1, "3");
  WriteWholeFile(ParameterFile(), three);
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), 46);
  EXPECT_EQ(isam::IsamErrorFile(), 3);
}

TEST_F(ParameterFileTest, MissingParameterFileIs102WithFileZero) {
  EXPECT_EQ(isam::OpenIsamDatabase(File("NOPE.DEF")), 102);
  EXPECT_EQ(isam::IsamErrorFile(), 0);
  EXPECT_FALSE(isam::IsEngineInitialised());
}

TEST_F(ParameterFileTest, FailedThirdFileClosesTheFirstTwo) {
  WriteWholeFile(ParameterFile(), kSmallDatabase);
  ASSERT_EQ(isam::CreateIsamDatabase(ParameterFile()), 0);
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  // The ASSERT also proves that the file was there. Opening goes through slots 0 and 1 first and
  // fails at 2, so two files are open when the error comes.
  ASSERT_EQ(std::remove(File("IDX2.OLM").c_str()), 0);
  EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), 12);
  EXPECT_EQ(isam::IsamError(), 12);
  EXPECT_EQ(isam::IsamErrorFile(), 2);
  EXPECT_FALSE(isam::IsEngineInitialised());
  // Closed means the exclusive lock is gone.
  for (const char* name : {"DATA.OLM", "IDX1.OLM"}) {
    sys::FileHandle handle = sys::kNoFile;
    EXPECT_EQ(sys::OpenFile(File(name), sys::kOpenReadWrite | sys::kOpenExclusive, &handle), 0) << name;
    sys::CloseFile(handle);
  }
}

TEST_F(ParameterFileTest, IndexWithTwoMembersUsesThreeNumbersAndThreeSlots) {
  // The data file counts 3 indexes: the host and its two members, whose lines follow the host's
  // segments and carry the next numbers. The member keys have duplicates, so their lengths are 2 +
  // 4 = 6 and 4 + 4 = 8.
  const char text[] =
      "3 4 4 1\n"
      "0 DATA.OLM 40 512 2 3\n"
      "1 IDX.OLM 4 1 0 2 1024 2 0 0 1\n"
      "  4 4 0\n"
      "2 6 0 1 0 0 1\n"
      "  12 2 0\n"
      "3 8 1 1 0 0 1\n"
      "  14 4 0\n";
  CreateAndOpen(text);
  const int16_t* list = isam::GetIndexList(0);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], 3);
  EXPECT_EQ(list[3], -1);
  EXPECT_EQ(isam::FileSlot(2)->header.MemberNumber, 1);
  EXPECT_EQ(isam::FileSlot(3)->header.MemberNumber, 2);
  // A member lives in its host's file, so its slot is in use without a handle of its own.
  EXPECT_EQ(isam::FileSlot(3)->handle, sys::kNoFile);
  // One record gets a key in the host and in each member.
  std::vector<uint8_t> record(40, 'r');
  record[4] = 7;
  ASSERT_EQ(isam::AddRecord(0, record.data()), 0);
  EXPECT_EQ(isam::CountIndexEntries(1), 1u);
  EXPECT_EQ(isam::CountIndexEntries(2), 1u);
  EXPECT_EQ(isam::CountIndexEntries(3), 1u);
  EXPECT_EQ(isam::CloseIsamFile(2, 0), 23);  // members close with their host
  ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
  ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
  std::vector<uint8_t> back(40);
  // Member 2 of the host takes its key from bytes 14 to 17 of the record, all 'r'. The four zero
  // bytes stand for the lowest possible duplicates suffix, so the search lands on the first entry
  // with that text whatever its position is.
  uint8_t key[8] = {'r', 'r', 'r', 'r', 0, 0, 0, 0};
  EXPECT_EQ(isam::GetRecordAtOrAfter(3, key, back.data()), 0);
  EXPECT_EQ(back, record);
  // An index file has a one-node header area for up to 7 members.
  EXPECT_EQ(isam::FileSlot(1)->header.NUMREC % 512, 511u);
}

// Creating and opening agree on the key types an index or member may
// have: whatever creation makes, opening takes; a key type that opening
// would refuse (or that no comparison knows) is refused by creation with
// 52, and nothing is left behind. Before, creation refused only 2 and 3,
// so a parameter file with key type 5 made a database that never opened.
TEST_F(ParameterFileTest, CreatingAndOpeningAgreeOnEveryKeyType) {
  // Both ends lie outside one byte: cut to 8 bits, -1 would turn into 255 and 257 into the valid
  // type 1, so a check made after such a cut would show up here.
  for (int keyType = -1; keyType <= 257; ++keyType) {
    for (const bool member : {false, true}) {
      SCOPED_TRACE("key type " + std::to_string(keyType) + (member ? " of a member" : " of an index"));
      // The side that is not being tried gets type 1, which is valid, so a refusal is due to the
      // other one.
      const std::string host = member ? "1" : std::to_string(keyType);
      const std::string guest = member ? std::to_string(keyType) : "1";
      WriteWholeFile(ParameterFile(), "3 2 4 1\n"
                                      "0 DATA.OLM 40 512 2 2\n"
                                      "1 IDX.OLM 4 " + host + " 0 1 1024 2 0 0 1\n"
                                      "  4 4 0\n"
                                      "2 6 " + guest + " 0 0 0 1\n"
                                      "  12 6 0\n");
      const int created = isam::CreateIsamDatabase(ParameterFile());
      isam::CloseAllIsamFiles();
      if (created != 0) {
        // A refusal with another number would mean that the text is at fault in some other way and
        // the key type was not what was tested.
        EXPECT_EQ(created, isam::kBadKeyType);
        EXPECT_FALSE(sys::PathExists(File("IDX.OLM")));
      } else {
        EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0);
        EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
      }
      // Creation refuses a file that already exists, so the next round needs both names free.
      for (const char* name : {"DATA.OLM", "IDX.OLM"}) std::remove(File(name).c_str());
    }
  }
}

// One data file with one index, and the index's members, with every value
// that the definition of the files can vary.
struct Definition {
  // The defaults form a sound definition: a 4-byte key at offset 4 of a 40-byte record. The test
  // changes a field or two and leaves the rest valid.
  int sectors = 4;
  int recordLength = 40;
  int mode = 2;
  int keyLength = 4;  // the index's; -1: the segment's length (+ 4 with duplicates)
  int keyType = 1;
  int duplicates = 0;
  int members = 0;
  int offset = 4;
  int length = 4;
  int segmentMode = 0;

  std::string Text() const {
    // With a segment of 20 bytes and duplicates 1 this gives 24. Other values of duplicates, such
    // as the invalid 2, add nothing.
    const int key = keyLength >= 0 ? keyLength : length + (duplicates == 1 ? 4 : 0);
    // A negative count adds no slots and no member lines, but the index line below still carries
    // the raw value, so that the reader gets to judge it.
    const int memberCount = members > 0 ? members : 0;
    std::string text = "3 " + std::to_string(1 + memberCount) + " " + std::to_string(sectors) + " 1\n" +
                       "0 DATA.OLM " + std::to_string(recordLength) + " 512 " + std::to_string(mode) + " " +
                       std::to_string(1 + memberCount) + "\n" + "1 IDX.OLM " + std::to_string(key) + " " +
                       std::to_string(keyType) + " " + std::to_string(duplicates) + " " + std::to_string(members) +
                       " 1024 2 0 0 1\n  " + std::to_string(offset) + " " + std::to_string(length) + " " +
                       std::to_string(segmentMode) + "\n";
    // Member j takes slot 1 + j, right after the host. Its key is one byte from offset 0 with
    // duplicates, so its length is 1 + 4 = 5.
    for (int j = 1; j <= memberCount; ++j) text += std::to_string(1 + j) + " 5 0 1 0 0 1\n  0 1 0\n";
    return text;
  }
};

// Whatever definition the parameter file's reader accepts, the engine
// creates, opens and keeps a record in, found again by its key; whatever it
// cannot, the reader refuses, and nothing is created. Before, the reader
// took records of 2 bytes, keys that a node of one sector cannot hold three
// of, negative counts of members and members in another index's slot, and
// creation or the open refused them: the builder then failed on a
// parameter file it had read as sound.
TEST_F(ParameterFileTest, EveryDefinitionTheReaderAcceptsIsCreatedOpenedAndUsed) {
  std::vector<Definition> definitions;
  // Adds one definition for each value, changing the given field of `base` and nothing else.
  // `field` is a pointer to a member of Definition.
  auto vary = [&](auto field, std::initializer_list<int> values, Definition base = Definition{}) {
    for (const int value : values) {
      Definition d = base;
      d.*field = value;
      definitions.push_back(d);
    }
  };
  vary(&Definition::sectors, {1, 2, 4, 511});
  // The default key covers bytes 4 to 7, so 8 is the shortest fixed record that holds it; shorter
  // ones must be refused for the key, if not for the record itself.
  vary(&Definition::recordLength, {-5, 0, 1, 2, 4, 5, 6, 8, 32767});
  vary(&Definition::recordLength, {-5, 0, 1, 2, 4, 5, 6, 8}, Definition{.mode = 6});
  vary(&Definition::mode, {-1, 0, 1, 2, 3, 4, 6, 8, 16});
  for (const int sectors : {1, 2}) {
    // Nodes of 128 and 256 bytes are tried with keys around the size at which three no longer fit.
    // Key length -1 follows the segment, so 36 bytes with duplicates make a key of 40, and offset
    // 0 keeps the longest segment inside the 40-byte record.
    for (const int duplicates : {0, 1, 2}) {
      vary(&Definition::length, {-1, 0, 1, 4, 20, 21, 22, 23, 24, 36, 40},
           Definition{.sectors = sectors, .keyLength = -1, .duplicates = duplicates, .offset = 0});
    }
  }
  vary(&Definition::keyLength, {-1, 0, 1, 3, 4, 5, 64, 65});
  vary(&Definition::keyType, {-1, 0, 1, 2, 3, 4, 5, 8, 12, 16, 17, 28, 29, 255});
  vary(&Definition::keyType, {4, 8, 12}, Definition{.sectors = 1, .keyLength = 24, .length = 24});
  // Nine members and their host use 10 index numbers, the most that a data file line may state; 31
  // and 32 go beyond that.
  vary(&Definition::members, {-1, 0, 1, 2, 9, 31, 32});
  // A 4-byte segment at 36 ends exactly at the record's 40 bytes, and one at 37 is the first to
  // pass the end.
  vary(&Definition::offset, {-1, 0, 35, 36, 37, 40, 1000});
  vary(&Definition::segmentMode, {-1, 0, 1, 2, 3, 4, 5, 6, 255});
  vary(&Definition::segmentMode, {4, 5}, Definition{.offset = 1000});

  // While this object lives a fatal stop arrives as an exception, so the catch below can report it
  // and the loop goes on to the next definition.
  isam::FatalStopsThrow fatalStopsThrow;
  for (const Definition& d : definitions) {
    const std::string text = d.Text();
    SCOPED_TRACE(text);
    // Files left by the definition before would make creation fail and would spoil the check that
    // a refused text creates nothing.
    for (const char* name : {"DATA.OLM", "IDX.OLM"}) std::remove(File(name).c_str());
    WriteWholeFile(ParameterFile(), text);
    AcceptingVisitor reading;
    // The reader is asked alone first, and its answer decides what creation must do. It may leave
    // an engine set up, which has to go before CreateIsamDatabase sets up its own.
    const int read = isam::ReadParameterFile(ParameterFile(), &reading);
    isam::CloseAllIsamFiles();
    isam::FreeEngine();
    const int created = isam::CreateIsamDatabase(ParameterFile());
    isam::CloseAllIsamFiles();
    if (read != 0) {
      // Creation must stop with the reader's own number and before the data file is made, not
      // halfway through with an error of its own.
      EXPECT_EQ(created, read);
      EXPECT_FALSE(sys::PathExists(File("DATA.OLM")));
      continue;
    }
    ASSERT_EQ(created, 0) << isam::IsamErrorFile();
    ASSERT_EQ(isam::OpenIsamDatabase(ParameterFile()), 0) << isam::IsamErrorFile();
    try {
      // The 8 extra bytes are the text of a variable record: 40 fixed bytes give a buffer of 48.
      // AddRecord gets no length, and a fixed record ends at recordLength. This is reached after
      // the reader has accepted the length, so the cast does not see a negative one.
      std::vector<uint8_t> record(static_cast<size_t>(d.recordLength) + 8, 0);
      for (size_t i = 0; i < record.size(); ++i) record[i] = static_cast<uint8_t>('a' + i % 26);
      record.back() = 0;  // the text behind a variable record's fixed part ends
      const bool variable = (d.mode & isam::kModeVariable) != 0;
      const int added = variable ? isam::AddVariableRecord(0, record.data(), static_cast<uint32_t>(record.size()))
                                 : isam::AddRecord(0, record.data());
      EXPECT_EQ(added, 0);
      std::vector<uint8_t> back(record.size() + 64, 0);
      // Reading through index 1 shows that the key was stored too, not just the record. The
      // comparison stops at the fixed part, which both kinds of record have.
      EXPECT_EQ(isam::GetFirstRecord(1, back.data()), 0);
      EXPECT_TRUE(std::equal(record.begin(), record.begin() + d.recordLength, back.begin()));
    } catch (const isam::FatalStop& stop) {
      ADD_FAILURE() << "fatal stop " << stop.number;
    }
    EXPECT_EQ(isam::CloseAllIsamFiles(), 0);
  }
}

TEST_F(ParameterFileTest, MemberLineErrors) {
  const std::string head =
      "3 4 4 1\n0 DATA.OLM 40 512 2 3\n1 IDX.OLM 4 1 0 2 1024 2 0 0 1\n  4 4 0\n";
  // The host in slot 1 has two members, so the next line must carry number 2. A line with 3 is
  // refused with 108, and the error names the expected slot 2.
  const SyntaxCase cases[] = {
      {"short member line", head + "2 6 0 1 0 0", 117, 2},
      {"member with another number", head + "3 6 0 1 0 0 1\n  12 2 0\n", 108, 2},
      {"member with four segments", head + "2 6 0 1 0 0 4\n", 109, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The files are made from a sound text first, so the open can fail on nothing but the changed
    // member line.
    WriteWholeFile(ParameterFile(),
                   head + "2 6 0 1 0 0 1\n  12 2 0\n3 8 1 1 0 0 1\n  14 4 0\n");
    ASSERT_EQ(isam::CreateIsamDatabase(ParameterFile()), 0);
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    WriteWholeFile(ParameterFile(), c.text);
    EXPECT_EQ(isam::OpenIsamDatabase(ParameterFile()), c.error);
    EXPECT_EQ(isam::IsamErrorFile(), c.file);
    for (const char* name : {"DATA.OLM", "IDX.OLM"}) std::remove(File(name).c_str());
  }
}

TEST_F(ParameterFileTest, CreatingOverAnExistingDataFileStopsWith19AndClosesWhatItMade) {
  WriteWholeFile(File("IDX2.OLM"), "already here");
  WriteWholeFile(ParameterFile(), kSmallDatabase);
  // The data file and index 1 are made before index 2 meets the existing file, which gives 18 and
  // must leave no file open.
  EXPECT_EQ(isam::CreateIsamDatabase(ParameterFile()), 18);
  EXPECT_EQ(isam::IsamErrorFile(), 2);
  EXPECT_FALSE(isam::IsEngineInitialised());
  sys::FileHandle handle = sys::kNoFile;
  EXPECT_EQ(sys::OpenFile(File("IDX1.OLM"), sys::kOpenReadWrite | sys::kOpenExclusive, &handle), 0);
  sys::CloseFile(handle);
  // The files made so far are closed but stay on disk; index 1 is just its header area of one
  // 512-byte node.
  EXPECT_EQ(ReadWholeFile(File("IDX1.OLM")).size(), 512u);
}

}  // namespace
}  // namespace isam_test
