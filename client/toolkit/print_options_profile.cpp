/*
 * Holds one print options record for the process and moves it to and from the profile.
 * LoadPrintOptions reads into a local record, retries at the older size, upgrades older versions
 * and replaces the process record last; a record it cannot use gives way to a fresh one. The
 * version lies in the first two bytes, low byte first: 299 is stored as 43, 1.
 */
#include "client/toolkit/print_options_profile.h"

#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/state_services.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

void SetVersion(PrintOptionsRecord* record, uint16_t version) {
  (*record)[0] = static_cast<uint8_t>(version & 0xFF);
  (*record)[1] = static_cast<uint8_t>(version >> 8);
}

}  // namespace

PrintOptionsRecord& ProcessPrintOptions() {
  static PrintOptionsRecord record{};
  return record;
}

uint16_t PrintOptionsVersion(const PrintOptionsRecord& record) {
  return static_cast<uint16_t>(record[0] | (record[1] << 8));
}

void InitPrintOptionsRecord(PrintOptionsRecord* record) {
  // A registered function does the whole job, so the version is not set here.
  if (const auto init = GetStateServices().initPrintOptions) {
    init(record->data());
    return;
  }
  record->fill(0);
  SetVersion(record, kPrintOptionsVersion);
}

void UpgradePrintOptionsRecord(PrintOptionsRecord* record) {
  if (const auto upgrade = GetStateServices().upgradePrintOptions) {
    upgrade(record->data());
    return;
  }
  for (uint32_t i = kPrintOptionsV90Size; i < kPrintOptionsSize; ++i) (*record)[i] = 0;
  SetVersion(record, kPrintOptionsVersion);
}

int SavePrintOptions(HAB hab, const char* app) {
  return WriteProfileData(hab, app, kKeyPrintOptions, kPrintOptionsSize, ProcessPrintOptions().data());
}

int LoadPrintOptions(HAB hab, const char* app) {
  PrintOptionsRecord read{};
  int rc = ReadProfileData(hab, app, kKeyPrintOptions, kPrintOptionsSize, read.data());
  // A failed full-size read that still left version 90 in the buffer is tried again at the smaller
  // size.
  if (rc != 0 && PrintOptionsVersion(read) == 90) {
    read.fill(0);  // the bytes a 360-byte record does not have stay clear
    rc = ReadProfileData(hab, app, kKeyPrintOptions, kPrintOptionsV90Size, read.data());
  }
  const uint16_t version = PrintOptionsVersion(read);
  PrintOptionsRecord& record = ProcessPrintOptions();
  // Failure is not passed on: the caller gets 0 and a newly initialised record.
  if (rc != 0 || version < 90 || version > 299) {
    InitPrintOptionsRecord(&record);
    return 0;
  }
  if (version < kPrintOptionsVersion) {
    LogWithValue("Upgrading saved report options from version: %d", version);
    UpgradePrintOptionsRecord(&read);
  }
  record = read;
  return 0;
}

}  // namespace olm
