// Reading olmprobe record files while the probe may still be writing them.
#include "tests/support/probe_records.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/system/tests/scratch_directory.h"

namespace olm::testing {
namespace {

// A probe appends a line with one write, but a reader may see the file
// grown by only part of it (a write that spans pages is copied page by
// page): the last line then has no newline yet. The record is read as it
// will be once the probe is done with that line, so a reader never takes a
// payload cut short for one whose tail is zeros.
TEST(ProbeRecordsTest, ALineStillBeingWrittenIsNotReadYet) {
  sys::testing::ScratchDirectory dir;
  const std::string whole = "element id=12 from=3 len=520 count=1 payload=" + std::string(960, 'a');
  const std::string cut = "element id=12 from=3 len=520 count=1 payload=" + std::string(300, 'b');
  const std::string file = dir.path() + "/olmserve.1.4242.rec";
  {
    std::ofstream out(file, std::ios::binary);
    out << "start role=1 pid=7\n" << whole << "\n" << cut;
  }
  EXPECT_EQ(WholeRecordLines(file), (std::vector<std::string>{"start role=1 pid=7", whole}));
  EXPECT_EQ(RecordLinesWithPrefix(dir.path(), "olmserve.1.", {"element id=12 "}), (std::vector<std::string>{whole}));
  const std::vector<ProbeElement> elements = ReadProbeElements(dir.path(), "olmserve", 12);
  ASSERT_EQ(elements.size(), 1u);
  EXPECT_EQ(elements[0].payloadHex, std::string(960, 'a'));

  // The newline written, the line counts.
  {
    std::ofstream out(file, std::ios::binary | std::ios::app);
    out << "\n";
  }
  EXPECT_EQ(ReadProbeElements(dir.path(), "olmserve", 12).size(), 2u);
  EXPECT_EQ(WholeRecordLines(file).back(), cut);
  EXPECT_TRUE(WholeRecordLines(dir.path() + "/no-such.rec").empty());
}

}  // namespace
}  // namespace olm::testing
