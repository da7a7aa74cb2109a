// Walks through the time index that begin at the range's start less the
// longest span of a stored note: they find exactly what the walk from the
// first note of the index finds, with long notes, notes whose length
// changes, deleted notes, across a close and an open, with the span file
// stale, and after a builder run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/note_span_file.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_span.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "notedb/template_walk.h"
#include "notedb/tests/keeper_test_support.h"

namespace notedb::testing {
namespace {

constexpr uint32_t kHour = 3600;
constexpr uint32_t kDayLength = 86400;

// What one walk found: control numbers with the period they came from.
using Found = std::vector<std::pair<uint32_t, int>>;

Found WalkTemplate(const olm::NoteRecord& templ) {
  Found found;
  TemplateWalk walk(templ, true);
  olm::NoteRecord note;
  int period = 0;
  while (walk.Next(&note, &period) == 0) found.emplace_back(note.controlNumber, period);
  return found;
}

Found WalkRange(uint32_t from, uint32_t to, unsigned flags, const olm::NoteRecord* templ) {
  Found found;
  olm::NoteRecord note;
  for (unsigned f = flags; FindNoteOverlapRange(from, to, f, &note, templ) == 0; f = flags | kSearchContinue) {
    found.emplace_back(note.controlNumber, 0);
  }
  return found;
}

class NoteSpanTest : public KeeperDbTest {
 protected:
  void TearDown() override {
    UseNoteSpanForWalks(true);
    KeeperDbTest::TearDown();
  }

  // March 1998: a note every three hours, half an hour to four hours
  // long, of every type; a four-day and a ten-day note that begin before
  // the second week; a note whose end lies before its start and one
  // without an end; a note that ends exactly where the second week begins.
  void AddFixture() {
    SetDeferredCommit(true);
    uint32_t number = 1000;
    for (uint32_t at = Day(1998, 3, 1); at < Day(1998, 4, 1); at += 3 * kHour, ++number) {
      const int16_t type = static_cast<int16_t>(1 + number % 5);
      ASSERT_EQ(AddNote(MakeNote(number, at, at + 1800 * (1 + number % 8), type)), 0);
    }
    ASSERT_EQ(AddNote(MakeNote(1, Day(1998, 3, 5, 10), Day(1998, 3, 9, 10))), 0);
    ASSERT_EQ(AddNote(MakeNote(2, Day(1998, 2, 27), Day(1998, 3, 9), olm::kNoteToDo)), 0);
    ASSERT_EQ(AddNote(MakeNote(3, Day(1998, 3, 9, 12), Day(1998, 3, 9, 11))), 0);
    ASSERT_EQ(AddNote(MakeNote(4, Day(1998, 3, 8, 23), 0)), 0);
    ASSERT_EQ(AddNote(MakeNote(5, Day(1998, 3, 7, 20), Day(1998, 3, 8))), 0);
    SetDeferredCommit(false);
  }

  // Every walk below, with the span and from the first note, must agree.
  void ExpectWalksAgree(const std::string& when) {
    struct Case {
      uint32_t from, to;
      unsigned flags;
      int16_t type;
    };
    const Case cases[] = {
        {Day(1998, 3, 8), Day(1998, 3, 15), 0, 0},
        {Day(1998, 3, 9), Day(1998, 3, 10), 0, 0},
        {Day(1998, 3, 9, 10), Day(1998, 3, 9, 10) + 1, 0, 0},
        {Day(1998, 3, 1), Day(1998, 3, 2), 0, 0},
        {Day(1998, 2, 1), Day(1998, 2, 28), 0, 0},
        {Day(1998, 3, 8), Day(1998, 3, 15), kSearchTypeQualified, 2},
        {Day(1998, 3, 8), Day(1998, 3, 15), kSearchTypeQualified, 7},
        {Day(1998, 3, 8), Day(1998, 3, 15), kSearchFromRangeStart, 0},
        {0, 0xFFFFFFF0u, 0, 0},
    };
    for (const Case& c : cases) {
      olm::NoteRecord t;
      t.type = c.type;
      UseNoteSpanForWalks(false);
      const Found fromFirst = WalkRange(c.from, c.to, c.flags, &t);
      UseNoteSpanForWalks(true);
      const Found fromSpan = WalkRange(c.from, c.to, c.flags, &t);
      EXPECT_EQ(fromSpan, fromFirst) << when << ": [" << c.from << ", " << c.to << ") flags " << c.flags;
    }
    // A view's template with a second period (its floating notes).
    olm::NoteRecord view;
    view.startTime = Day(1998, 3, 8);
    view.endTime = Day(1998, 3, 15);
    view.spareA = Day(1998, 3, 1);
    view.spareB = Day(1998, 3, 9);
    view.instance = 9;
    UseNoteSpanForWalks(false);
    const Found fromFirst = WalkTemplate(view);
    UseNoteSpanForWalks(true);
    EXPECT_EQ(WalkTemplate(view), fromFirst) << when << ": a view with two periods";
    EXPECT_FALSE(fromFirst.empty());
  }

  // The note file as a restore would leave it: the same bytes, written
  // again, with a modification time of the past.
  void RestoreNoteFile() {
    {
      std::fstream f(Path("NOTE.OLM"), std::ios::binary | std::ios::in | std::ios::out);
      char first = 0;
      f.read(&first, 1);
      f.seekp(0);
      f.write(&first, 1);
    }
    const struct timespec times[2] = {{Day(1998, 1, 1), 0}, {Day(1998, 1, 1), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("NOTE.OLM").c_str(), times, 0), 0);
  }
};

TEST_F(NoteSpanTest, TheSpanIsTheLongestNoteAndWalksFindWhatTheyFoundBefore) {
  Open();
  EXPECT_EQ(LongestNoteSpan(), 0u);
  AddFixture();
  EXPECT_EQ(LongestNoteSpan(), Day(1998, 3, 9) - Day(1998, 2, 27));
  EXPECT_EQ(TimeWalkStart(Day(1998, 3, 20)), Day(1998, 3, 20) - LongestNoteSpan());
  EXPECT_EQ(TimeWalkStart(Day(1998, 3, 1)), Day(1998, 3, 1) - LongestNoteSpan());
  EXPECT_EQ(TimeWalkStart(1000), 0u);
  ExpectWalksAgree("as stored");
  // The long notes are found, the one ending where the week begins is not.
  const Found week = WalkRange(Day(1998, 3, 8), Day(1998, 3, 15), 0, nullptr);
  auto has = [&](uint32_t n) {
    for (const auto& f : week) {
      if (f.first == n) return true;
    }
    return false;
  };
  EXPECT_TRUE(has(1));
  EXPECT_TRUE(has(2));
  EXPECT_TRUE(has(3));
  EXPECT_TRUE(has(4));
  EXPECT_FALSE(has(5));
}

TEST_F(NoteSpanTest, NotesThatGrowShrinkOrGoKeepTheWalksRight) {
  Open();
  AddFixture();
  // A three-hour note becomes twenty days long, reaching into the week.
  olm::NoteRecord note;
  note.controlNumber = 1003;
  ASSERT_EQ(GetNoteByControlNumber(&note), 0);
  note.startTime = Day(1998, 2, 20);
  note.endTime = Day(1998, 3, 12);
  ASSERT_EQ(UpdateNote(note), 0);
  EXPECT_EQ(LongestNoteSpan(), 20 * kDayLength);
  ExpectWalksAgree("after a note grew");
  // A note added through a rewrite of a number not stored.
  ASSERT_EQ(UpdateNote(MakeNote(6, Day(1998, 1, 1), Day(1998, 3, 8, 1))), 0);
  EXPECT_GT(LongestNoteSpan(), 20 * kDayLength);
  ExpectWalksAgree("after a long note was added by a rewrite");
  // They shrink and go: the span stays where it was, an upper bound.
  const uint32_t longest = LongestNoteSpan();
  note.startTime = Day(1998, 3, 10);
  note.endTime = Day(1998, 3, 10, 1);
  ASSERT_EQ(UpdateNote(note), 0);
  ASSERT_EQ(DeleteNoteByNumber(6), 0);
  ASSERT_EQ(DeleteNoteByNumber(2), 0);
  EXPECT_EQ(LongestNoteSpan(), longest);
  ExpectWalksAgree("after the long notes shrank or went");
}

TEST_F(NoteSpanTest, TheSpanFileCarriesTheSpanAcrossACloseUnlessTheNoteFileChanged) {
  Open();
  AddFixture();
  ASSERT_EQ(DeleteNoteByNumber(2), 0);  // the longest goes; the bound stays
  const uint32_t bound = LongestNoteSpan();
  Close();
  ASSERT_TRUE(std::filesystem::exists(Path(olm::kNoteSpanFileName)));
  Open();
  EXPECT_EQ(LongestNoteSpan(), bound) << "read from the span file";
  ExpectWalksAgree("with the span from the file");
  Close();

  // The note file changed behind the span file's back: measured again,
  // the span is the exact one.
  RestoreNoteFile();
  Open();
  EXPECT_EQ(LongestNoteSpan(), Day(1998, 3, 9, 10) - Day(1998, 3, 5, 10));
  ExpectWalksAgree("with the span measured");
}

TEST_F(NoteSpanTest, ADamagedOrForeignSpanFileIsMeasuredAgain) {
  Open();
  AddFixture();
  const uint32_t longest = LongestNoteSpan();
  Close();
  const std::string span = Path(olm::kNoteSpanFileName);
  // One bit changed (the span itself), cut short, too long.
  std::string bytes;
  {
    std::ifstream in(span, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_EQ(bytes.size(), olm::kNoteSpanFileSize);
  std::string lower = bytes;
  lower[4] = static_cast<char>(lower[4] ^ 0x01);
  lower[5] = 0;
  lower[6] = 0;
  const std::string variants[] = {lower, bytes.substr(0, 40), bytes + "x"};
  for (const std::string& v : variants) {
    std::ofstream(span, std::ios::binary | std::ios::trunc) << v;
    Open();
    EXPECT_EQ(LongestNoteSpan(), longest);
    Close();
  }
}

TEST_F(NoteSpanTest, TheBuilderWritesTheSpanOfTheNotesItLeaves) {
  if (!InstallRealBuilder()) GTEST_SKIP() << "olmbuild has not been built";
  Open();
  AddFixture();
  ASSERT_EQ(DeleteNoteByNumber(2), 0);
  Close();
  const std::string before = Path("span-before");
  std::filesystem::copy_file(Path(olm::kNoteSpanFileName), before);
  // A keeper stores a longer note and dies: its mark on the files makes
  // the next open run the builder, and the span file it leaves is the one
  // of the state before.
  Open();
  ASSERT_EQ(AddNote(MakeNote(7, Day(1998, 1, 1), Day(1998, 3, 9))), 0);
  Close();
  SetUpdateFlag("NOTE.OLM", 255);
  std::filesystem::copy_file(before, Path(olm::kNoteSpanFileName), std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(OpenDatabase(2, 0), 0) << LogText();
  ASSERT_NE(LogText().find("Call to RebuildISAM"), std::string::npos);
  ASSERT_TRUE(std::filesystem::exists(Path(olm::kNoteSpanFileName)));
  uint32_t written = 0;
  EXPECT_EQ(olm::ReadNoteSpanFile(Path(olm::kNoteSpanFileName), Path("NOTE.OLM"), &written), 0);
  EXPECT_EQ(written, Day(1998, 3, 9) - Day(1998, 1, 1)) << "the builder measured what is left";
  EXPECT_EQ(LongestNoteSpan(), written);
  ExpectWalksAgree("after a builder run");
}

}  // namespace
}  // namespace notedb::testing
