/*
 * Checks the tune language from single commands up to whole tunes. ReadTuneCommand and
 * NoteFrequency are tested directly, and the table of tunes then runs them through ExpandTune,
 * where octave, tempo, length and articulation carry over between commands. The last test covers
 * texts that name a system sound or a file by a prefix instead of spelling out notes. Expected
 * times are whole milliseconds after truncating divisions, so a change in the order of arithmetic
 * shows up here.
 */
#include "client/core/tune_language.h"

#include <ostream>
#include <string>
#include <vector>

#include "gtest/gtest.h"

namespace olm {
namespace {

struct TuneCase {
  const char* tune;
  std::vector<TuneStep> steps;  // frequency Hz, sound ms, gap ms
};

// GoogleTest finds this by argument-dependent lookup and prints the tune rather than raw bytes for
// a failing parameter.
void PrintTo(const TuneCase& c, std::ostream* out) { *out << '"' << c.tune << '"'; }

}  // namespace

// It must stand in the namespace of TuneStep for that lookup to work, which is why the unnamed
// namespace is closed and reopened around it.
void PrintTo(const TuneStep& s, std::ostream* out) { *out << s.frequencyHz << "/" << s.soundMs << "+" << s.gapMs; }

namespace {

class TuneExpansionTest : public testing::TestWithParam<TuneCase> {};

TEST_P(TuneExpansionTest, PlaysItsTonesAndGaps) {
  EXPECT_EQ(ExpandTune(GetParam().tune), GetParam().steps) << GetParam().tune;
}

// 60000 / (120 / 4) / 4 is 500 ms, of which the default articulation sounds 87 percent, 435 ms,
// and leaves 65 ms silent.
const TuneStep kDefaultC{523, 435, 65};  // a quarter of middle C's octave above at tempo 120

// At T1800 a quarter is 60000 / 450 = 133, then 133 / 4 = 33 ms, split into 28 and 4 with the
// fractions lost. One dot makes it 33 + 16 = 49, split into 42 and 6.
INSTANTIATE_TEST_SUITE_P(
    Tunes, TuneExpansionTest,
    testing::Values(
        TuneCase{"T1800<CAB", {{261, 28, 4}, {440, 28, 4}, {493, 28, 4}}},
        TuneCase{"T1800<A.A.", {{440, 42, 6}, {440, 42, 6}}},
        TuneCase{"C", {kDefaultC}},
        TuneCase{"MLC", {{523, 500, 0}}},
        TuneCase{"MSC", {{523, 375, 125}}},
        TuneCase{"MNMLMSC", {{523, 375, 125}}},
        TuneCase{"MBC", {kDefaultC}},
        TuneCase{"MXC", {kDefaultC}},  // M not followed by a mode: X is read on its own
        TuneCase{"O3C", {{261, 435, 65}}},
        TuneCase{"<C", {{261, 435, 65}}},
        TuneCase{"O5C", {{1046, 435, 65}}},
        TuneCase{"O6C", {{2093, 435, 65}}},
        TuneCase{"N49", {kDefaultC}},
        TuneCase{"N0", {{0, 0, 500}}},
        TuneCase{"N999", {{31608, 435, 65}}},  // clamped to semitone 120
        TuneCase{"O0C-", {{0, 0, 500}}},       // C flat of octave 0 is semitone 0: a rest
        TuneCase{"O9B#", {{31608, 435, 65}}},
        TuneCase{"OC", {{32, 435, 65}}},  // O alone is octave 0
        TuneCase{"O10C", {kDefaultC}},
        TuneCase{"O0<<C", {{32, 435, 65}}},
        TuneCase{"O9>>C", {{16744, 435, 65}}},
        TuneCase{"T30C", {{523, 1863, 278}}},
        TuneCase{"T29C", {kDefaultC}},
        TuneCase{"T10C", {kDefaultC}},
        TuneCase{"T3001C", {kDefaultC}},
        TuneCase{"T1800T3001C", {{523, 28, 4}}},  // above 3000: the tempo stays
        TuneCase{"L0C", {kDefaultC}},
        TuneCase{"L65C", {kDefaultC}},
        TuneCase{"L8L65C", {{523, 217, 32}}},  // above 64: the length stays
        TuneCase{"L8L0C", {kDefaultC}},
        TuneCase{"c8d16", {{523, 217, 32}, {587, 108, 16}}},
        TuneCase{"P8.", {{0, 0, 375}}},
        TuneCase{"P", {{0, 0, 500}}},
        TuneCase{"L2P", {{0, 0, 1000}}},
        TuneCase{"A123456", {{880, 0, 0}}},  // length 12345: nothing sounds; the 6 does nothing
        TuneCase{"C D", {kDefaultC, {587, 435, 65}}},
        TuneCase{"E-F+G#", {{622, 435, 65}, {739, 435, 65}, {830, 435, 65}}},
        TuneCase{"C...........", {{523, 25069, 3745}}},  // 10 dots count, the 11th does nothing
        TuneCase{"", {}},
        TuneCase{"XYZ 123", {}}));

// A in octave 4 is semitone 12 * 4 + 10 = 58, reported as command N. One letter and five digits
// bring the position to 6, so the sixth digit is read as a command of its own.
TEST(TuneCommandTest, ReadsNotesWithLengthsAndStopsAtFiveDigits) {
  size_t position = 0;
  const std::string text = "A123456";
  TuneCommand c = ReadTuneCommand(4, &position, text);
  EXPECT_EQ(c.command, 'N');
  EXPECT_EQ(c.value, 58u);
  EXPECT_EQ(c.length, 12345u);
  EXPECT_EQ(position, 6u);
  c = ReadTuneCommand(4, &position, text);
  EXPECT_EQ(c.command, '6');
  EXPECT_EQ(position, 7u);

  position = 0;
  // For a command that is no note the number lands in value, and length stays 0.
  c = ReadTuneCommand(2, &position, "t1800..x");
  EXPECT_EQ(c.command, 'T');
  EXPECT_EQ(c.value, 1800u);
  EXPECT_EQ(c.length, 0u);
  EXPECT_EQ(c.dots, 2);
  EXPECT_EQ(position, 7u);
}

// Semitone 37 is the C of the stored octave. Semitone 1 lies three octaves below it, hence the
// division by 8, and 120 is the B six octaves above the stored one, hence the 64.
TEST(TuneCommandTest, NoteFrequenciesDoubleByOctave) {
  EXPECT_EQ(NoteFrequency(0), 0u);
  EXPECT_EQ(NoteFrequency(37), 2616256u);
  EXPECT_EQ(NoteFrequency(46), 4400000u);
  EXPECT_EQ(NoteFrequency(49), 5232512u);
  EXPECT_EQ(NoteFrequency(1), 2616256u / 8);
  EXPECT_EQ(NoteFrequency(120), 4938833u * 64);
}

TEST(TuneKindTest, SystemSoundAndMultimediaTunesAreRecognisedWithoutRegardToCase) {
  EXPECT_TRUE(IsSystemSoundTune("@ssnd:12"));
  EXPECT_TRUE(IsSystemSoundTune("@Boca:3"));
  EXPECT_TRUE(IsSystemSoundTune("@BOCASOFT:3"));
  EXPECT_FALSE(IsSystemSoundTune("SSND:12"));
  EXPECT_TRUE(IsMultimediaTune("@mm:/tmp/a.wav"));
  EXPECT_TRUE(IsMultimediaTune("@File:a.wav"));
  EXPECT_TRUE(IsMultimediaTune("\\\\FILE:a.wav"));
  EXPECT_FALSE(IsMultimediaTune("T1800CAB"));

  EXPECT_EQ(SystemSoundNumber("@ssnd:12"), 12);
  EXPECT_EQ(SystemSoundNumber("@SSND:"), 0);
  // The number may have blanks and a sign in front, and a text without digits gives 0.
  EXPECT_EQ(SystemSoundNumber("@boca: -3"), -3);
  EXPECT_EQ(SystemSoundNumber("@BOCASOFT:7"), 7);
  EXPECT_EQ(SystemSoundNumber("@SSND:x"), 0);

  EXPECT_EQ(MultimediaFileName("@mm:/tmp/a.wav"), "/tmp/a.wav");
  EXPECT_EQ(MultimediaFileName("@FILE:"), "@FILE:");  // nothing behind: a file of that very name
  EXPECT_EQ(MultimediaFileName("\\\\file:x.wav"), "x.wav");
  // Prefixes are peeled one after another, so the file name lies behind both.
  EXPECT_EQ(MultimediaFileName("@FILE:@MM:y.wav"), "y.wav");
}

}  // namespace
}  // namespace olm
