// The print options in the private profile (PrintOptions): the process's
// 480-byte print options record, stored whole as raw data.
//
// The record's layout belongs to the printing dialogs; this module knows
// only its size and its first 16-bit word, the version (220 now; 90 for the
// older record of 360 bytes). The process's record lives here, at the bottom
// of the client, so that start-up can load it before any dialog exists.
#ifndef CLIENT_TOOLKIT_PRINT_OPTIONS_PROFILE_H_
#define CLIENT_TOOLKIT_PRINT_OPTIONS_PROFILE_H_

#include <array>
#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr uint32_t kPrintOptionsSize = 480;
inline constexpr uint32_t kPrintOptionsV90Size = 360;
inline constexpr uint16_t kPrintOptionsVersion = 220;

using PrintOptionsRecord = std::array<uint8_t, kPrintOptionsSize>;

// The process's print options record.
PrintOptionsRecord& ProcessPrintOptions();
uint16_t PrintOptionsVersion(const PrintOptionsRecord& record);

// Sets a record to its defaults, and brings one of a version below 220 up to
// 220, through the printing dialogs' registered calls.
void InitPrintOptionsRecord(PrintOptionsRecord* record);
void UpgradePrintOptionsRecord(PrintOptionsRecord* record);

// Writes the process's record (480 bytes); the write's result.
int SavePrintOptions(HAB hab, const char* app);
// Reads the record: 480 bytes, or 360 of version 90. A record of version
// 90 to 299 is taken (one below 220 upgraded, which is logged); anything
// else, or nothing, gives the defaults. Always 0.
int LoadPrintOptions(HAB hab, const char* app);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_PRINT_OPTIONS_PROFILE_H_
