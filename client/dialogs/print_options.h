// PrintOptions: the 480-byte record that says how a print job is laid out
// and where it goes. The client keeps the user's last confirmed options in
// its profile (client/toolkit/print_options_profile.h holds the bytes) and
// sends a copy as the first record of every print job.
//
// Layout (little-endian; texts zero-terminated within their field):
//   0 version (220)  2 lineWord  4 created  8 zero  12 style  14 kind
//   16 destination  18 flags  20 contents  22 lineFlags  24 dateFormat
//   26 timeWidth  28 blockMinutes  32 blockFrom  36 blockUntil
//   40 fileName[80]  120 title[80]  200 secondTitle[80]  280 subtitle[80]
//   360 layoutId  362 layoutFlags  364 word (1)  366 periods  368 zero[32]
//   400 zero[80] (the area added with version 220)
#ifndef CLIENT_DIALOGS_PRINT_OPTIONS_H_
#define CLIENT_DIALOGS_PRINT_OPTIONS_H_

#include <cstdint>
#include <string>

#include "client/toolkit/print_options_profile.h"

namespace olm {

enum PrintOptionsOffset : uint32_t {
  kPrintVersionOffset = 0,
  kPrintLineWordOffset = 2,
  kPrintCreatedOffset = 4,
  kPrintStyleOffset = 12,
  kPrintKindOffset = 14,
  kPrintDestinationOffset = 16,
  kPrintFlagsOffset = 18,
  kPrintContentsOffset = 20,
  kPrintLineFlagsOffset = 22,
  kPrintDateFormatOffset = 24,
  kPrintTimeWidthOffset = 26,
  kPrintBlockMinutesOffset = 28,
  kPrintBlockFromOffset = 32,
  kPrintBlockUntilOffset = 36,
  kPrintFileNameOffset = 40,
  kPrintTitleOffset = 120,
  kPrintSecondTitleOffset = 200,
  kPrintSubtitleOffset = 280,
  kPrintLayoutIdOffset = 360,
  kPrintLayoutFlagsOffset = 362,
  kPrintWord364Offset = 364,
  kPrintPeriodsOffset = 366,
  kPrintReserved368Offset = 368,
  kPrintReserved400Offset = 400,
};
inline constexpr uint32_t kPrintTextSize = 80;
static_assert(kPrintTitleOffset == kPrintFileNameOffset + kPrintTextSize);
static_assert(kPrintSecondTitleOffset == kPrintTitleOffset + kPrintTextSize);
static_assert(kPrintSubtitleOffset == kPrintSecondTitleOffset + kPrintTextSize);
static_assert(kPrintLayoutIdOffset == kPrintSubtitleOffset + kPrintTextSize);
static_assert(kPrintReserved400Offset == kPrintReserved368Offset + 32);
static_assert(kPrintReserved400Offset + kPrintTextSize == kPrintOptionsSize);

// Destinations.
inline constexpr uint16_t kPrintToPrinter = 1;
inline constexpr uint16_t kPrintToClipboard = 2;
inline constexpr uint16_t kPrintToFile = 3;
inline constexpr uint16_t kPrintToPrinterObject = 5;

struct PrintOptions {
  uint16_t version = kPrintOptionsVersion;
  uint16_t lineWord = 0;
  uint32_t created = 0;
  uint16_t style = 2;         // 1 block by interval, 2 detailed or summary, 6 calendar
  uint16_t kind = 1;          // the print kind
  uint16_t destination = kPrintToPrinter;
  uint16_t flags = 0x0001;
  uint16_t contents = 0;
  uint16_t lineFlags = 0;
  uint16_t dateFormat = 24597;
  uint16_t timeWidth = 0;
  uint32_t blockMinutes = 15;
  uint32_t blockFrom = 0;
  uint32_t blockUntil = 0;
  std::string fileName = "NOTES.LST";
  std::string title = "N O T E S";
  std::string secondTitle;
  std::string subtitle = "Notes On Who, What, When, Where, Why.";
  uint16_t layoutId = 0;
  uint16_t layoutFlags = 0;
  uint16_t word364 = 1;
  uint16_t periods = 1;
};

// The record's fields; texts longer than 79 characters are cut on encoding.
PrintOptions DecodePrintOptions(const PrintOptionsRecord& record);
// Writes the fields over the record; the reserved areas are kept as they are.
void EncodePrintOptions(const PrintOptions& options, PrintOptionsRecord* record);

// The defaults (created = now).
void InitPrintOptions(PrintOptionsRecord* record);
// A record of a version below 220 gets the layout words 0, 0, 1, 1 and the
// reserved areas cleared; the version becomes 220 in every case.
void UpgradePrintOptions(PrintOptionsRecord* record);
// Makes the two the profile reader's defaults and upgrade.
void RegisterPrintStateServices();

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_OPTIONS_H_
