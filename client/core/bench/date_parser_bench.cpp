// Phrases parsed per second by the date parser on one core, over a mix of
// every kind of phrase the date fields see: times, dates, numeric and
// machine layouts, ranges, relative words, parts of the day, weeks, bound
// ranges, and texts with errors. Not a test: run it and read the figure.
//
//   date_parser_bench [seconds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "client/core/date_parser.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/fixed_zone.h"

namespace {

struct Phrase {
  const char* text;
  uint16_t flags;
};

constexpr uint16_t F = olm::kDateFlagForward;
constexpr uint16_t I = olm::kDateFlagInferMeridian;

const Phrase kPhrases[] = {
    // Times.
    {"9", F | I},
    {"9 am", F},
    {"9:30", F | I},
    {"17:45:30", F},
    {"1230", F | I},
    {"noon", F},
    {"midnight", F},
    {"10 past 5", F | I},
    {"quarter to noon", F},
    {"half past midnight", F},
    {"10 of 5", F | I},
    {"now", F},
    // Dates.
    {"tomorrow", F},
    {"today", F},
    {"june", F},
    {"june 5th", F},
    {"5th of june", F},
    {"5 june 1995", F},
    {"june 5 2024", F},
    {"christmas", F},
    {"the 9th", F},
    {"6/12/95", F},
    {"12/05/24", F},
    {"2030", F},
    // Machine forms.
    {"19991231", F},
    {"2024-06-12T09:30:00", F},
    {"2024-06-12 00:00:00", F},
    {"20240612T093015", F},
    {"2024-06-12T09:30:00.123456789", F},
    {"0002-02-02 02:02:02", F},
    // Ranges.
    {"9 to 5", F | I},
    {"tomorrow 9 to 5", F | I},
    {"june 5 to june 7", F},
    {"june 3 to 5", F},
    {"9 am to 5", F},
    {"9 pm to 2", F},
    {"June 5 5 pm to 3 pm", F},
    {"1 pm to June 5 3 pm", F},
    {"june 5th through the 9th", F},
    {"monday to friday evening", F},
    // Relative words, weeks and parts of the day.
    {"next monday", F},
    {"this week", F},
    {"next week", F},
    {"weekend", F},
    {"tomorrow morning", F},
    {"this evening", F},
    {"day after tomorrow", F},
    {"next month", F},
    {"prior monday", 0},
    {"that evening", 0},
    {"day before", 0},
    {"prior year", 0},
    {"9 to 5", I},
    // Bound ranges.
    {"after june", F},
    {"before june", F},
    {"before june", 0},
    {"after 2031", F},
    // Errors.
    {"zz", F},
    {"next", F},
    {"june 32", F},
    {"June 7 2024 to June 5 2024", F},
    {"june 5 2040", F},
    {"monday, june 5", F},
    {"tomorrow", 0},
};
constexpr int kPhraseCount = sizeof(kPhrases) / sizeof(kPhrases[0]);
static_assert(kPhraseCount >= 50, "the mix holds at least 50 phrases");

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
  const uint32_t reference = static_cast<uint32_t>(sys::FixedZoneTime(2024, 3, 13, 10, 0, 0));
  char text[80];
  olm::DateParseStatus status;
  uint32_t start = 0;
  uint32_t end = 0;
  uint8_t unit = 0;
  uint64_t checksum = 0;
  long long parsed = 0;
  const auto begin = std::chrono::steady_clock::now();
  double elapsed = 0;
  while (elapsed < seconds) {
    for (int round = 0; round < 100; ++round) {
      for (const Phrase& p : kPhrases) {
        std::strcpy(text, p.text);  // the parser may normalise its text in place
        status.code = 0;
        olm::ParseDateTimeRange(&status, reference, 2, p.flags, text, &start, &end, &unit);
        checksum += start ^ end ^ unit;
      }
      parsed += kPhraseCount;
    }
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  }
  std::printf("date parser: %lld phrases (%d kinds) in %.2f s: %.0f phrases per second (checksum %llu)\n", parsed,
              kPhraseCount, elapsed, parsed / elapsed, static_cast<unsigned long long>(checksum));
  return 0;
}
