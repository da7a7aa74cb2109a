/*
 * Checks how the client reads its command line and what exit code a failed start gives. The first
 * argument alone picks the role or the startup view, in either letter case and only as a whole
 * word, so "-week" picks nothing. "-ov" is found in any position, but placed first it uses up the
 * slot of the view.
 */
#include "client/app/run_client.h"

#include <gtest/gtest.h>

#include <set>

#include "client/toolkit/client_vocabulary.h"

namespace olm {
namespace {

TEST(ClientArguments, TheFirstArgumentChoosesTheRoleAndTheStartupView) {
  struct Case {
    std::vector<std::string> args;
    int role;
    ULONG command;
    bool titleOption;
  };
  const Case cases[] = {
      {{}, 5, 0, false},
      {{"-r"}, 4, 0, false},
      {{"-R", "-w"}, 4, 0, false},
      {{"-w", "-r"}, 5, IDM_VIEW_WEEK, false},
      {{"-k"}, 5, IDM_VIEW_PHONEBOOK, false},
      {{"-K"}, 5, IDM_VIEW_PHONEBOOK, false},
      {{"-n"}, 5, IDM_VIEW_TODAY, false},
      {{"-D"}, 5, IDM_VIEW_DAY, false},
      {{"-m"}, 5, IDM_VIEW_MONTH, false},
      {{"-p"}, 5, IDM_VIEW_PERIOD, false},
      {{"-t"}, 5, IDM_VIEW_TODO, false},
      {{"-o"}, 5, IDM_VIEW_OVERDUE, false},
      {{"-f"}, 5, IDM_VIEW_FLOATING, false},
      {{"-week"}, 5, 0, false},
      {{"-x"}, 5, 0, false},
      {{"-d", "-ov"}, 5, IDM_VIEW_DAY, true},
      {{"-ov", "-d"}, 5, 0, true},
      {{"-r", "-OV"}, 4, 0, true},
  };
  for (const Case& c : cases) {
    const ClientArguments a = ParseClientArguments(c.args);
    std::string line;
    for (const auto& s : c.args) line += s + " ";
    EXPECT_EQ(a.role, c.role) << line;
    EXPECT_EQ(a.command, c.command) << line;
    EXPECT_EQ(a.taskTitleOption, c.titleOption) << line;
  }
}

// A process exit status keeps eight bits, hence the limit of 256. Code 1 is what an unknown error
// such as -999 gets, so the known ones must lie above it: -503 gives 3 and -527 gives 27.
TEST(StartupExitCode, EachStartupErrorHasItsOwnEightBitCode) {
  const int ids[] = {kErrorServiceWillNotStart, kErrorNoContext, kErrorNoBackgroundThread, kErrorNoMemory,
                     kErrorSixteenBitService};
  std::set<int> codes;
  for (int id : ids) {
    const int code = StartupExitCode(id);
    EXPECT_GT(code, 1) << id;
    EXPECT_LT(code, 256) << id;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), 5u);
  EXPECT_EQ(StartupExitCode(-503), 3);
  EXPECT_EQ(StartupExitCode(-527), 27);
  EXPECT_EQ(StartupExitCode(-999), 1);
}

}  // namespace
}  // namespace olm
