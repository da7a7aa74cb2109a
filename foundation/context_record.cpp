#include "foundation/context_record.h"

#include <cstring>

#include "foundation/field_text.h"
#include "platform/system/byte_codec.h"

namespace olm {
namespace {

template <size_t N>
void PutText(uint8_t* out, size_t offset, const char (&field)[N]) {
  std::memcpy(out + offset, field, N);
}

template <size_t N>
void GetText(const uint8_t* in, size_t offset, char (&field)[N]) {
  std::memcpy(field, in + offset, N);
}

}  // namespace

void EncodeContextRecord(const ContextRecord& c, uint8_t* out) {
  sys::StoreI16(out + kContextVersionOffset, c.version);
  sys::StoreU16(out + kContextServiceLevelOffset, c.serviceLevel);
  sys::StoreU16(out + kContextFlagsOffset, c.flags);
  sys::StoreU16(out + kContextDateTimeFormatOffset, c.dateTimeFormat);
  sys::StoreU16(out + kContextDateFormatOffset, c.dateFormat);
  sys::StoreU16(out + kContextTimeDisplayFormatOffset, c.timeDisplayFormat);
  sys::StoreU16(out + kContextTimeDisplayUnitOffset, c.timeDisplayUnit);
  sys::StoreU16(out + kContextChimeRepeatMinutesOffset, c.chimeRepeatMinutes);
  sys::StoreU32(out + kContextWorkdayStartOffset, c.workdayStart);
  sys::StoreU32(out + kContextWorkdayEndOffset, c.workdayEnd);
  PutText(out, kContextTimeChimeOffset, c.timeChime);
  PutText(out, kContextAlarmChimeOffset, c.alarmChime);
  PutText(out, kContextDeferChimeOffset, c.deferChime);
  PutText(out, kContextErrorChimeOffset, c.errorChime);
  PutText(out, kContextWarningChimeOffset, c.warningChime);
  sys::StoreU16(out + kContextFlags2Offset, c.flags2);
  sys::StoreU16(out + kContextPrinterConnectionOffset, c.printerConnection);
  PutText(out, kContextPrinterNameOffset, c.printerName);
  sys::StoreU16(out + kContextLinesPerPageOffset, c.linesPerPage);
  sys::StoreU16(out + kContextColumnsPerPageOffset, c.columnsPerPage);
  sys::StoreU16(out + kContextDialerPortOffset, c.dialerPort);
  PutText(out, kContextDialerPortNameOffset, c.dialerPortName);
  sys::StoreU16(out + kContextDialerFlagsOffset, c.dialerFlags);
  sys::StoreU16(out + kContextDialerSettingOffset, c.dialerSetting);
  PutText(out, kContextDialPrefixOffset, c.dialPrefix);
  PutText(out, kContextDialSuffixOffset, c.dialSuffix);
  sys::StoreU32(out + kContextPurgeIntervalOffset, c.purgeInterval);
  sys::StoreU32(out + kContextPurgeAgeOffset, c.purgeAge);
  sys::StoreU32(out + kContextLastPurgeOffset, c.lastPurge);
  sys::StoreU32(out + kContextLastPurgeFromOffset, c.lastPurgeFrom);
  sys::StoreU32(out + kContextLastPurgeCutoffOffset, c.lastPurgeCutoff);
  sys::StoreU16(out + kContextDefaultPostTypeOffset, c.defaultPostType);
  sys::StoreU16(out + kContextSetting398Offset, c.setting398);
  sys::StoreU32(out + kContextHoldUntilOffset, c.holdUntil);
  sys::StoreU32(out + kContextSpare404Offset, c.spare404);
  PutText(out, kContextTextSettingOffset, c.textSetting);
  PutText(out, kContextAreaCodeOffset, c.areaCode);
  PutText(out, kContextMemoEditorProgramOffset, c.memoEditorProgram);
  sys::StoreU16(out + kContextMemoEditorChoiceOffset, c.memoEditorChoice);
  sys::StoreU16(out + kContextSpare462Offset, c.spare462);
  sys::StoreU16(out + kContextDisplayFlagsOffset, c.displayFlags);
  sys::StoreU16(out + kContextSpare466Offset, c.spare466);
  sys::StoreU32(out + kContextSpare468Offset, c.spare468);
  sys::StoreU32(out + kContextSpare472Offset, c.spare472);
  sys::StoreU32(out + kContextSpare476Offset, c.spare476);
}

ContextRecord DecodeContextRecord(const uint8_t* in) {
  ContextRecord c;
  c.version = sys::LoadI16(in + kContextVersionOffset);
  c.serviceLevel = sys::LoadU16(in + kContextServiceLevelOffset);
  c.flags = sys::LoadU16(in + kContextFlagsOffset);
  c.dateTimeFormat = sys::LoadU16(in + kContextDateTimeFormatOffset);
  c.dateFormat = sys::LoadU16(in + kContextDateFormatOffset);
  c.timeDisplayFormat = sys::LoadU16(in + kContextTimeDisplayFormatOffset);
  c.timeDisplayUnit = sys::LoadU16(in + kContextTimeDisplayUnitOffset);
  c.chimeRepeatMinutes = sys::LoadU16(in + kContextChimeRepeatMinutesOffset);
  c.workdayStart = sys::LoadU32(in + kContextWorkdayStartOffset);
  c.workdayEnd = sys::LoadU32(in + kContextWorkdayEndOffset);
  GetText(in, kContextTimeChimeOffset, c.timeChime);
  GetText(in, kContextAlarmChimeOffset, c.alarmChime);
  GetText(in, kContextDeferChimeOffset, c.deferChime);
  GetText(in, kContextErrorChimeOffset, c.errorChime);
  GetText(in, kContextWarningChimeOffset, c.warningChime);
  c.flags2 = sys::LoadU16(in + kContextFlags2Offset);
  c.printerConnection = sys::LoadU16(in + kContextPrinterConnectionOffset);
  GetText(in, kContextPrinterNameOffset, c.printerName);
  c.linesPerPage = sys::LoadU16(in + kContextLinesPerPageOffset);
  c.columnsPerPage = sys::LoadU16(in + kContextColumnsPerPageOffset);
  c.dialerPort = sys::LoadU16(in + kContextDialerPortOffset);
  GetText(in, kContextDialerPortNameOffset, c.dialerPortName);
  c.dialerFlags = sys::LoadU16(in + kContextDialerFlagsOffset);
  c.dialerSetting = sys::LoadU16(in + kContextDialerSettingOffset);
  GetText(in, kContextDialPrefixOffset, c.dialPrefix);
  GetText(in, kContextDialSuffixOffset, c.dialSuffix);
  c.purgeInterval = sys::LoadU32(in + kContextPurgeIntervalOffset);
  c.purgeAge = sys::LoadU32(in + kContextPurgeAgeOffset);
  c.lastPurge = sys::LoadU32(in + kContextLastPurgeOffset);
  c.lastPurgeFrom = sys::LoadU32(in + kContextLastPurgeFromOffset);
  c.lastPurgeCutoff = sys::LoadU32(in + kContextLastPurgeCutoffOffset);
  c.defaultPostType = sys::LoadU16(in + kContextDefaultPostTypeOffset);
  c.setting398 = sys::LoadU16(in + kContextSetting398Offset);
  c.holdUntil = sys::LoadU32(in + kContextHoldUntilOffset);
  c.spare404 = sys::LoadU32(in + kContextSpare404Offset);
  GetText(in, kContextTextSettingOffset, c.textSetting);
  GetText(in, kContextAreaCodeOffset, c.areaCode);
  GetText(in, kContextMemoEditorProgramOffset, c.memoEditorProgram);
  c.memoEditorChoice = sys::LoadU16(in + kContextMemoEditorChoiceOffset);
  c.spare462 = sys::LoadU16(in + kContextSpare462Offset);
  c.displayFlags = sys::LoadU16(in + kContextDisplayFlagsOffset);
  c.spare466 = sys::LoadU16(in + kContextSpare466Offset);
  c.spare468 = sys::LoadU32(in + kContextSpare468Offset);
  c.spare472 = sys::LoadU32(in + kContextSpare472Offset);
  c.spare476 = sys::LoadU32(in + kContextSpare476Offset);
  return c;
}

bool PurgeSettingsInRange(const ContextRecord& c) {
  return c.purgeAge >= kContextPurgeAgeLeast && c.purgeAge <= kContextPurgeAgeMost &&
         c.purgeInterval >= kContextPurgeIntervalLeast && c.purgeInterval <= kContextPurgeIntervalMost;
}

int ResetFieldsOutOfRange(ContextRecord* c, void (*fixed)(size_t offset)) {
  const ContextRecord d = MakeDefaultContextRecord();
  int count = 0;
  auto reset = [&](bool bad, auto* field, auto value, size_t offset) {
    if (!bad) return;
    *field = value;
    ++count;
    if (fixed != nullptr) fixed(offset);
  };
  // 0 or a time between 1980 and 2037.
  auto badTime = [](uint32_t t) { return t != 0 && (t < 315561600u || t > 2145945599u); };
  reset(c->chimeRepeatMinutes < 1 || c->chimeRepeatMinutes > 60, &c->chimeRepeatMinutes, d.chimeRepeatMinutes,
        kContextChimeRepeatMinutesOffset);
  const bool badDay = c->workdayStart >= 86400 || c->workdayEnd > 86400 || c->workdayStart >= c->workdayEnd;
  reset(badDay, &c->workdayStart, d.workdayStart, kContextWorkdayStartOffset);
  reset(badDay, &c->workdayEnd, d.workdayEnd, kContextWorkdayEndOffset);
  reset(c->linesPerPage < 10 || c->linesPerPage > 1000, &c->linesPerPage, d.linesPerPage, kContextLinesPerPageOffset);
  reset(c->columnsPerPage < 40 || c->columnsPerPage > 400, &c->columnsPerPage, d.columnsPerPage,
        kContextColumnsPerPageOffset);
  reset(c->purgeAge < kContextPurgeAgeLeast || c->purgeAge > kContextPurgeAgeMost, &c->purgeAge, d.purgeAge,
        kContextPurgeAgeOffset);
  reset(c->purgeInterval < kContextPurgeIntervalLeast || c->purgeInterval > kContextPurgeIntervalMost,
        &c->purgeInterval, d.purgeInterval, kContextPurgeIntervalOffset);
  reset(c->defaultPostType > 5, &c->defaultPostType, d.defaultPostType, kContextDefaultPostTypeOffset);
  const uint16_t unit = c->timeDisplayUnit & 0xFF;
  reset(unit != 3 && unit != 4, &c->timeDisplayUnit, d.timeDisplayUnit, kContextTimeDisplayUnitOffset);
  reset(c->printerConnection < 1 || c->printerConnection > 3, &c->printerConnection, d.printerConnection,
        kContextPrinterConnectionOffset);
  reset(c->dialerPort != 1 && c->dialerPort != 4 && c->dialerPort != 5, &c->dialerPort, d.dialerPort,
        kContextDialerPortOffset);
  reset(badTime(c->holdUntil), &c->holdUntil, d.holdUntil, kContextHoldUntilOffset);
  reset(badTime(c->lastPurge), &c->lastPurge, d.lastPurge, kContextLastPurgeOffset);
  reset(badTime(c->lastPurgeFrom), &c->lastPurgeFrom, d.lastPurgeFrom, kContextLastPurgeFromOffset);
  reset(badTime(c->lastPurgeCutoff), &c->lastPurgeCutoff, d.lastPurgeCutoff, kContextLastPurgeCutoffOffset);
  return count;
}

ContextRecord MakeDefaultContextRecord() {
  ContextRecord c;
  c.version = kContextRecordVersion;
  c.flags = 0x011A;
  c.dateTimeFormat = 0x6015;
  c.dateFormat = 0x6015;
  c.timeDisplayFormat = 0x6075;
  c.timeDisplayUnit = 4;
  c.chimeRepeatMinutes = 5;
  c.workdayStart = 28800;
  c.workdayEnd = 61200;
  SetFieldText(c.timeChime, "T1500<FGGPGABPPFGGPGBA");
  SetFieldText(c.alarmChime, "T3000EEEPPEEEPPEEEPPPPPPEEEPPEEEPPEEE");
  SetFieldText(c.deferChime, "T1500<<<FGGPGABPPFGGPGBA");
  SetFieldText(c.errorChime, "T1800<CAB");
  SetFieldText(c.warningChime, "T1800<A.A.");
  c.flags2 = 0x6201;
  c.printerConnection = 2;
  c.linesPerPage = 60;
  c.columnsPerPage = 80;
  c.dialerPort = 4;
  c.dialerFlags = 1;
  c.dialerSetting = 300;
  c.purgeInterval = 86400;
  c.purgeAge = 5184000;
  c.defaultPostType = 1;
  c.setting398 = 90;
  c.memoEditorChoice = 3;
  c.displayFlags = 0x0410;
  return c;
}

int UpgradeContextRecord(ContextRecord* c) {
  const int v = c->version;
  if (v < 105) c->serviceLevel = 0;
  if (v < 106) c->chimeRepeatMinutes = 5;
  if (v < 105) c->flags2 = 0x6201;
  if (v < 106) {
    c->memoEditorProgram[0] = 0;
    c->memoEditorChoice = 3;
  }
  if (v < kContextRecordVersion) c->flags2 |= kContext2MenuStyle;
  c->version = kContextRecordVersion;
  return 0;
}

}  // namespace olm
