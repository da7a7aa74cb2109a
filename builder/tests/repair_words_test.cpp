// What the builder program says on the terminal after a run, for each kind
// of damage a database meets: a table of damages, each made on the same
// database of 40 notes with a memo each, and the whole of what the person
// reads. The words are a person's: what was mended, each note and memo
// lost by its day, time and text, where the bytes of what was taken out
// are kept, that nothing was lost when so, and what to do. The engine's
// words and numbers (flags, errors, offsets, byte counts) are for the log.
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "builder/tests/builder_test_support.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/isam.h"
#include "platform/system/byte_codec.h"

namespace builder_test {
namespace {

constexpr uint32_t kNotes = 40;
// Tue 10 Mar 2026 08:00 in the organizer's fixed zone (eight hours behind
// UTC, standard time in March); note i starts i times ten minutes later.
constexpr uint32_t kDayStart = 1773158400;
constexpr uint32_t kNoteOffset = 480;  // note i (1..kNotes) is at kNoteOffset * i

uint32_t MemoNumber(uint32_t i) { return 5000 + i; }

std::vector<uint8_t> Note(uint32_t i) {
  olm::NoteRecord note;
  note.version = olm::kNoteRecordVersion;
  note.controlNumber = 100 + i;
  note.startTime = kDayStart + i * 600;
  note.endTime = note.startTime + 1800;
  note.duration = 1800;
  note.status = olm::kStatusScheduled;
  note.type = olm::kNoteAppointment;
  note.memoNumber = MemoNumber(i);
  olm::SetFieldText(note.what, "Errand " + std::to_string(i));
  std::vector<uint8_t> bytes(olm::kNoteRecordSize);
  olm::EncodeNoteRecord(note, bytes.data());
  return bytes;
}

std::vector<uint8_t> Memo(uint32_t i) {
  const std::string text = "memo of errand " + std::to_string(i) + std::string(100, '.');
  std::vector<uint8_t> item(olm::kItemFixedPartSize + text.size() + 1, 0);
  olm::InitItemRecord(item.data(), item.size());
  olm::ItemFixedPart fixed = olm::DecodeItemFixedPart(item.data());
  fixed.itemId = olm::kItemMemoText;
  fixed.controlNumber = MemoNumber(i);
  olm::EncodeItemFixedPart(fixed, item.data());
  std::memcpy(item.data() + olm::kItemValueOffset, text.data(), text.size());
  return item;
}

// "the note of Tue 10 Mar 2026 at 08:10, "Errand 1"" for note 1.
std::string Named(uint32_t i) {
  const uint32_t minutes = 8 * 60 + i * 10;
  char time[8];
  std::snprintf(time, sizeof time, "%02u:%02u", minutes / 60, minutes % 60);
  return std::string("the note of Tue 10 Mar 2026 at ") + time + ", \"Errand " + std::to_string(i) + "\"";
}

class RepairWordsTest : public BuilderTest {
 protected:
  // The database of every row: notes 1..kNotes in that order, each naming
  // its memo, the memos in the same order.
  void MakeNotesWithMemos() {
    std::filesystem::remove_all(database());
    std::filesystem::create_directories(database());
    ASSERT_EQ(RunBuilderProgram({"-nocompact"}), 0);
    isam::SetWritePolicy(nullptr);
    ASSERT_EQ(isam::OpenIsamDatabase(DatabaseFile("OLM.DEF")), 0);
    isam::SetCommitMode(0);
    for (uint32_t i = 1; i <= kNotes; ++i) {
      const std::vector<uint8_t> memo = Memo(i);
      ASSERT_EQ(isam::AddVariableRecord(1, memo.data(), static_cast<uint32_t>(memo.size())), 0);
      ASSERT_EQ(isam::AddRecord(0, Note(i).data()), 0);
    }
    isam::SetCommitMode(1);
    ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
    ForgetLog();
  }
};

// Before: a repair told "flag 255", "its records were gathered anew", "the
// mode in its header was restored from the parameter file", "error 52",
// counted "1 record could not be read" and "1 is lost" without naming the
// note, said nothing of the memo file's cut but its bytes, "was damaged"
// for a database of which only the definition file was, and never that
// nothing was lost; a note whose first byte read as deleted was dropped
// without a word and its bytes were not kept.
TEST_F(RepairWordsTest, WhatTheBuilderSaysForEachDamage) {
  struct Row {
    const char* name;
    std::function<void(const std::string& dir)> damage;  // of the database in `dir`
    // Every line the builder prints, without its "olmbuild: " in front;
    // "D" stands for the database directory.
    std::vector<std::string> said;
    // Notes whose bytes NOTE.OLM.BAD keeps, in order (what it held before
    // the damage, but for `damaged`).
    std::vector<uint32_t> kept = {};
    // The stretches of the damaged ITEM.OLM whose bytes ITEM.OLM.BAD keeps,
    // [from, to) each, in order.
    std::vector<std::pair<uint32_t, uint32_t>> itemsKept = {};
  };
  // Where each memo's slot header begins: the database of every row is
  // made the same way.
  std::map<uint32_t, uint32_t> memoSlot;
  MakeNotesWithMemos();
  for (uint32_t i = 1; i <= kNotes; ++i) {
    const uint32_t at = RecordPosition(database(), 1, MemoNumber(i));
    ASSERT_NE(at, 0u);
    memoSlot[i] = at - isam::kSlotHeaderSize;
  }
  const uint32_t memoCut = memoSlot[38] + 40;
  const std::string all = "40 notes are in it; 40 memos are in it";
  const std::string lostOne = "39 notes are in it, 1 is lost; 39 memos are in it";
  auto whereWithoutEnd = [](uint32_t i) {
    return [i](const std::string& dir) {
      PatchFile(dir + "/NOTE.OLM", kNoteOffset * i + olm::kNoteWhereOffset, std::vector<uint8_t>(80, 'x'));
    };
  };
  std::vector<Row> rows = {
      {"sound", [](const std::string&) {}, {"The database in \"D\" is in order: " + all + "."}},
      {"left in the middle of a change",
       [](const std::string& dir) { PatchFile(dir + "/NOTE.OLM", 16, {0xFF}); },
       {"The database in \"D\" was damaged and has been repaired: " + all + ".",
        "The file of the notes (NOTE.OLM) was being changed when the organizer or the computer stopped; it has "
        "been put in order.",
        "Nothing was lost."}},
      {"mode in the header",
       [](const std::string& dir) { PatchFile(dir + "/NOTE.OLM", 8, {0x06}); },
       {"The database in \"D\" was damaged and has been repaired: " + all + ".",
        "The header of the file of the notes (NOTE.OLM) was damaged and has been mended.", "Nothing was lost."}},
      {"a text without its end",
       whereWithoutEnd(3),
       {"The database in \"D\" was damaged and has been repaired: " + lostOne + ".",
        "Lost: " + Named(3) + ".", "What the lost note held is kept in NOTE.OLM.BAD.", "Enter again what is lost."},
       {3}},
      {"first byte reads as deleted",
       [](const std::string& dir) { PatchFile(dir + "/NOTE.OLM", kNoteOffset * 4, {0xFF}); },
       {"The database in \"D\" was damaged and has been repaired: " + lostOne + ".",
        "Lost: " + Named(4) + ".", "What the lost note held is kept in NOTE.OLM.BAD.", "Enter again what is lost."},
       {4}},
      {"note file cut in its last note",
       [](const std::string& dir) { TruncateFile(dir + "/NOTE.OLM", kNoteOffset * kNotes + 200); },
       {"The database in \"D\" was damaged and has been repaired: " + lostOne + ".",
        "The file of the notes (NOTE.OLM) was cut short: its end is missing.", "Lost: " + Named(40) + ".",
        "What the lost note held is kept in NOTE.OLM.BAD.", "Enter again what is lost."},
       {40}},
      {"memo file cut between memos",
       [&](const std::string& dir) { TruncateFile(dir + "/ITEM.OLM", memoSlot[38]); },
       {"The database in \"D\" was damaged and has been repaired: 40 notes are in it; 37 memos are in it, 3 are "
        "lost.",
        "The file of the memos (ITEM.OLM) was cut short: its end is missing.",
        "Lost: the memo of " + Named(38) + ".", "Lost: the memo of " + Named(39) + ".",
        "Lost: the memo of " + Named(40) + ".", "Enter again what is lost."}},
      // What is left of the memo the cut went through is kept.
      {"memo file cut inside a memo",
       [&](const std::string& dir) { TruncateFile(dir + "/ITEM.OLM", memoCut); },
       {"The database in \"D\" was damaged and has been repaired: 40 notes are in it; 37 memos are in it, 3 are "
        "lost.",
        "The file of the memos (ITEM.OLM) was cut short: its end is missing.",
        "Lost: the memo of " + Named(38) + ".", "Lost: the memo of " + Named(39) + ".",
        "Lost: the memo of " + Named(40) + ".", "What could not be read of the memos is kept in ITEM.OLM.BAD.",
        "Enter again what is lost."},
       {},
       {{memoSlot[38], memoCut}}},
      // A damaged slot header hides its memo: the walk passes over it to
      // the next memo, and what it passed over is kept.
      {"memo that cannot be read",
       [&](const std::string& dir) { PatchFile(dir + "/ITEM.OLM", memoSlot[20], std::vector<uint8_t>(6, 0x55)); },
       {"The database in \"D\" was damaged and has been repaired: 40 notes are in it; 39 memos are in it, 1 is "
        "lost.",
        "Part of the file of the memos (ITEM.OLM) could not be read.", "Lost: the memo of " + Named(20) + ".",
        "What could not be read of the memos is kept in ITEM.OLM.BAD.", "Enter again what is lost."},
       {},
       {{memoSlot[20], memoSlot[21]}}},
      // Memos taken out cleanly (by a program, or lost in an earlier run):
      // nothing is damaged, and the words say what is missing.
      {"memos missing, nothing damaged",
       [](const std::string& dir) {
         isam::SetWritePolicy(nullptr);
         ASSERT_EQ(isam::OpenIsamDatabase(dir + "/OLM.DEF"), 0);
         for (uint32_t i : {5u, 6u}) {
           uint8_t key[4];
           sys::StoreU32(key, MemoNumber(i));
           std::vector<uint8_t> memo(1024);
           ASSERT_EQ(isam::GetRecordByKey(7, key, memo.data()), 0);
           ASSERT_EQ(isam::DeleteVariableRecord(1), 0);
         }
         ASSERT_EQ(isam::CloseAllIsamFiles(), 0);
       },
       {"The database in \"D\" is in order, but memos are missing: 40 notes are in it; 38 memos are in it, 2 are "
        "missing.",
        "Missing: the memo of " + Named(5) + ".", "Missing: the memo of " + Named(6) + ".",
        "Enter again what is missing."}},
      {"definition file alone",
       [](const std::string& dir) {
         std::string text = kDefaultDefinitionText;
         const std::string line = "2 NCONTROL.OLM  4 1 ";
         text.replace(text.find(line), line.size(), "2 NCONTROL.OLM  4 5 ");
         WriteFileText(dir + "/OLM.DEF", text);
       },
       {"The definition file of the database in \"D\" was damaged and has been made anew: " + all + ".",
        "The damaged definition file is kept as OLM.DEF.BAD.", "Nothing was lost."}},
  };
  // Thirty notes lost: the first ten are named, the rest counted.
  {
    Row many{"thirty notes lost",
             [&](const std::string& dir) {
               for (uint32_t i = 11; i <= 40; ++i) whereWithoutEnd(i)(dir);
             },
             {"The database in \"D\" was damaged and has been repaired: 10 notes are in it, 30 are lost; 10 memos "
              "are in it."}};
    for (uint32_t i = 11; i <= 20; ++i) many.said.push_back("Lost: " + Named(i) + ".");
    many.said.push_back("And 20 more notes are lost.");
    many.said.push_back("What the lost notes held is kept in NOTE.OLM.BAD.");
    many.said.push_back("Enter again what is lost.");
    for (uint32_t i = 11; i <= 40; ++i) many.kept.push_back(i);
    rows.push_back(many);
  }

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    MakeNotesWithMemos();
    row.damage(database());
    const std::vector<uint8_t> damaged = ReadFileBytes(DatabaseFile("NOTE.OLM"));
    const std::vector<uint8_t> damagedItems = ReadFileBytes(DatabaseFile("ITEM.OLM"));
    std::string said;
    ASSERT_EQ(RunBuilderProgram({}, &said), 0) << said << Log();
    std::string expected;
    for (std::string line : row.said) {
      for (size_t at = line.find("\"D\""); at != std::string::npos; at = line.find("\"D\"")) {
        line.replace(at, 3, "\"" + database() + "\"");
      }
      expected += "olmbuild: " + line + "\n";
    }
    EXPECT_EQ(said, expected);
    // No engine words reach the person.
    for (const char* word : {"flag", "error", "record", "bytes", "gathered", "parameter file", "offset"}) {
      EXPECT_EQ(said.find(word), std::string::npos) << word;
    }
    // Every note dropped is kept, byte for byte as the damage left it (a
    // note cut short as far as it goes, the rest of its length zeros).
    std::vector<uint8_t> kept;
    for (uint32_t i : row.kept) {
      std::vector<uint8_t> note(olm::kNoteRecordSize, 0);
      const size_t from = kNoteOffset * i;
      const size_t there = std::min(note.size(), damaged.size() - from);
      std::copy(damaged.begin() + from, damaged.begin() + from + there, note.begin());
      kept.insert(kept.end(), note.begin(), note.end());
    }
    EXPECT_TRUE(ReadFileBytes(DatabaseFile("NOTE.OLM.BAD")) == kept)
        << ReadFileBytes(DatabaseFile("NOTE.OLM.BAD")).size() << " bytes kept";
    // Every stretch of the memo file passed over is kept as it was, behind
    // a slot header of its length (in pieces no longer than a slot).
    std::vector<uint8_t> itemsKept;
    for (const auto& [from, to] : row.itemsKept) {
      ASSERT_LE(to, damagedItems.size());
      for (uint32_t at = from; at < to; at += 65535) {
        const uint16_t piece = static_cast<uint16_t>(std::min<uint32_t>(65535, to - at));
        uint8_t header[isam::kSlotHeaderSize];
        isam::EncodeSlotHeader(isam::SlotHeader{isam::kSlotActive, piece, piece}, header);
        itemsKept.insert(itemsKept.end(), header, header + sizeof header);
        itemsKept.insert(itemsKept.end(), damagedItems.begin() + at, damagedItems.begin() + at + piece);
      }
    }
    EXPECT_TRUE(ReadFileBytes(DatabaseFile("ITEM.OLM.BAD")) == itemsKept)
        << ReadFileBytes(DatabaseFile("ITEM.OLM.BAD")).size() << " bytes kept of " << itemsKept.size();
    // A second run finds the database in order: what was lost in the
    // first is not lost again, nor the database damaged again.
    ASSERT_EQ(RunBuilderProgram({}, &said), 0);
    EXPECT_EQ(said.rfind("olmbuild: The database in \"" + database() + "\" is in order", 0), 0u) << said;
    EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(said.find("lost"), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace builder_test
