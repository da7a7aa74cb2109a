// The context record: the system-wide settings (480 bytes, version 219).
//
// The service keeps the live copy, the keeper stores it in "OLMSERVE.INI"
// (context_file.h), the client fetches and edits a copy, the memo editor
// receives one. This module fixes the record's layout (offsets checked at
// compile time), its defaults and the upgrade of older versions. Fields
// without a name in the design keep their place and default here; the
// client's settings code gives them their meaning.
//
// Texts (the five tunes, printer and port names, dial texts, area code,
// editor program) are read through FieldText, which stays inside the field
// whatever a file or another process put there.
#ifndef FOUNDATION_CONTEXT_RECORD_H_
#define FOUNDATION_CONTEXT_RECORD_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr size_t kContextRecordSize = 480;
constexpr int16_t kContextRecordVersion = 219;
// Versions a reader accepts: below 219 they are upgraded, above used as
// they are; outside the range the defaults take their place.
constexpr int16_t kContextOldestVersion = 87;
constexpr int16_t kContextNewestVersion = 299;

// Bits of `flags`.
enum ContextFlag : uint16_t {
  kContextAnalysisWindow = 0x0001,
  kContextChimesOn = 0x0002,
  kContextDialerAvailable = 0x0004,
  kContextPrinterAvailable = 0x0008,
  kContextParserUsesWorkday = 0x0010,
  kContextKeepForever = 0x0040,       // no automatic purge
  kContextProgramsAsSessions = 0x0100,
  kContextListEndTimes = 0x0200,
  kContextNoChimeRepeat = 0x0800,
  kContextShortTypeTitles = 0x1000,
  kContextNoConfirmations = 0x4000,
};

// Bits of `flags2`.
enum ContextFlag2 : uint16_t {
  kContext2MenuStyle = 0x0002,
  kContext2TextOnlyPrinting = 0x0020,
  kContext2ClockWhileShown = 0x0080,
  kContext2ClockWhileMinimised = 0x0100,
  kContext2DesktopCalendar = 0x0200,
  kContext2ColourScheme = 0x0400,
  kContext2KeepMnemonics = 0x0800,
  kContext2PrinterFirstAsSession = 0x2000,
  kContext2ReporterAsSession = 0x4000,
};

struct ContextRecord {
  int16_t version = 0;
  uint16_t serviceLevel = 0;       // 0 in the file; the service sends 222
  uint16_t flags = 0;
  uint16_t dateTimeFormat = 0;     // date and time format word
  uint16_t dateFormat = 0;         // date interpretation and text word
  uint16_t timeDisplayFormat = 0;
  uint16_t timeDisplayUnit = 0;    // low byte: 4 every minute, 3 every second
  uint16_t chimeRepeatMinutes = 0;
  uint32_t workdayStart = 0;       // seconds after midnight
  uint32_t workdayEnd = 0;
  char timeChime[42] = {};         // ChimeKind 3: reminders at the start time
  char alarmChime[42] = {};        // ChimeKind 4: alarms
  char deferChime[42] = {};        // ChimeKind 5: deferred reminders
  char errorChime[42] = {};
  char warningChime[42] = {};
  uint16_t flags2 = 0;
  uint16_t printerConnection = 0;  // 2 (and 3) the default printer, 1 another
  char printerName[22] = {};
  uint16_t linesPerPage = 0;
  uint16_t columnsPerPage = 0;
  uint16_t dialerPort = 0;         // 4 COM1, 5 COM2, 1 another port
  char dialerPortName[22] = {};
  uint16_t dialerFlags = 0;        // 0x0001 tone dialling, 0x0008 a leading 1
  uint16_t dialerSetting = 0;
  char dialPrefix[42] = {};
  char dialSuffix[42] = {};
  uint32_t purgeInterval = 0;      // seconds between automatic purges
  uint32_t purgeAge = 0;           // age beyond which notes are purged
  uint32_t lastPurge = 0;
  uint32_t lastPurgeFrom = 0;
  uint32_t lastPurgeCutoff = 0;    // the time before which that purge erased notes
  uint16_t defaultPostType = 0;    // of new notes
  uint16_t setting398 = 0;
  uint32_t holdUntil = 0;          // reminders are held until this time
  uint32_t spare404 = 0;
  char textSetting[22] = {};
  char areaCode[8] = {};           // the dialer's own area code
  char memoEditorProgram[22] = {}; // an external memo editor
  uint16_t memoEditorChoice = 0;   // 0, 3, 4 SCRIBAN; 2 E.EXE; else the program above
  uint16_t spare462 = 0;
  uint16_t displayFlags = 0;
  uint16_t spare466 = 0;
  uint32_t spare468 = 0;
  uint32_t spare472 = 0;
  uint32_t spare476 = 0;
};

enum ContextRecordOffset : size_t {
  kContextVersionOffset = 0,
  kContextServiceLevelOffset = 2,
  kContextFlagsOffset = 4,
  kContextDateTimeFormatOffset = 6,
  kContextDateFormatOffset = 8,
  kContextTimeDisplayFormatOffset = 10,
  kContextTimeDisplayUnitOffset = 12,
  kContextChimeRepeatMinutesOffset = 14,
  kContextWorkdayStartOffset = 16,
  kContextWorkdayEndOffset = 20,
  kContextTimeChimeOffset = 24,
  kContextAlarmChimeOffset = 66,
  kContextDeferChimeOffset = 108,
  kContextErrorChimeOffset = 150,
  kContextWarningChimeOffset = 192,
  kContextFlags2Offset = 234,
  kContextPrinterConnectionOffset = 236,
  kContextPrinterNameOffset = 238,
  kContextLinesPerPageOffset = 260,
  kContextColumnsPerPageOffset = 262,
  kContextDialerPortOffset = 264,
  kContextDialerPortNameOffset = 266,
  kContextDialerFlagsOffset = 288,
  kContextDialerSettingOffset = 290,
  kContextDialPrefixOffset = 292,
  kContextDialSuffixOffset = 334,
  kContextPurgeIntervalOffset = 376,
  kContextPurgeAgeOffset = 380,
  kContextLastPurgeOffset = 384,
  kContextLastPurgeFromOffset = 388,
  kContextLastPurgeCutoffOffset = 392,
  kContextDefaultPostTypeOffset = 396,
  kContextSetting398Offset = 398,
  kContextHoldUntilOffset = 400,
  kContextSpare404Offset = 404,
  kContextTextSettingOffset = 408,
  kContextAreaCodeOffset = 430,
  kContextMemoEditorProgramOffset = 438,
  kContextMemoEditorChoiceOffset = 460,
  kContextSpare462Offset = 462,
  kContextDisplayFlagsOffset = 464,
  kContextSpare466Offset = 466,
  kContextSpare468Offset = 468,
  kContextSpare472Offset = 472,
  kContextSpare476Offset = 476,
};

static_assert(kContextServiceLevelOffset == kContextVersionOffset + 2);
static_assert(kContextFlagsOffset == kContextServiceLevelOffset + 2);
static_assert(kContextDateTimeFormatOffset == kContextFlagsOffset + 2);
static_assert(kContextDateFormatOffset == kContextDateTimeFormatOffset + 2);
static_assert(kContextTimeDisplayFormatOffset == kContextDateFormatOffset + 2);
static_assert(kContextTimeDisplayUnitOffset == kContextTimeDisplayFormatOffset + 2);
static_assert(kContextChimeRepeatMinutesOffset == kContextTimeDisplayUnitOffset + 2);
static_assert(kContextWorkdayStartOffset == kContextChimeRepeatMinutesOffset + 2);
static_assert(kContextWorkdayEndOffset == kContextWorkdayStartOffset + 4);
static_assert(kContextTimeChimeOffset == kContextWorkdayEndOffset + 4);
static_assert(kContextAlarmChimeOffset == kContextTimeChimeOffset + sizeof(ContextRecord::timeChime));
static_assert(kContextDeferChimeOffset == kContextAlarmChimeOffset + sizeof(ContextRecord::alarmChime));
static_assert(kContextErrorChimeOffset == kContextDeferChimeOffset + sizeof(ContextRecord::deferChime));
static_assert(kContextWarningChimeOffset == kContextErrorChimeOffset + sizeof(ContextRecord::errorChime));
static_assert(kContextFlags2Offset == kContextWarningChimeOffset + sizeof(ContextRecord::warningChime));
static_assert(kContextPrinterConnectionOffset == kContextFlags2Offset + 2);
static_assert(kContextPrinterNameOffset == kContextPrinterConnectionOffset + 2);
static_assert(kContextLinesPerPageOffset == kContextPrinterNameOffset + sizeof(ContextRecord::printerName));
static_assert(kContextColumnsPerPageOffset == kContextLinesPerPageOffset + 2);
static_assert(kContextDialerPortOffset == kContextColumnsPerPageOffset + 2);
static_assert(kContextDialerPortNameOffset == kContextDialerPortOffset + 2);
static_assert(kContextDialerFlagsOffset == kContextDialerPortNameOffset + sizeof(ContextRecord::dialerPortName));
static_assert(kContextDialerSettingOffset == kContextDialerFlagsOffset + 2);
static_assert(kContextDialPrefixOffset == kContextDialerSettingOffset + 2);
static_assert(kContextDialSuffixOffset == kContextDialPrefixOffset + sizeof(ContextRecord::dialPrefix));
static_assert(kContextPurgeIntervalOffset == kContextDialSuffixOffset + sizeof(ContextRecord::dialSuffix));
static_assert(kContextPurgeAgeOffset == kContextPurgeIntervalOffset + 4);
static_assert(kContextLastPurgeOffset == kContextPurgeAgeOffset + 4);
static_assert(kContextLastPurgeFromOffset == kContextLastPurgeOffset + 4);
static_assert(kContextLastPurgeCutoffOffset == kContextLastPurgeFromOffset + 4);
static_assert(kContextDefaultPostTypeOffset == kContextLastPurgeCutoffOffset + 4);
static_assert(kContextSetting398Offset == kContextDefaultPostTypeOffset + 2);
static_assert(kContextHoldUntilOffset == kContextSetting398Offset + 2);
static_assert(kContextSpare404Offset == kContextHoldUntilOffset + 4);
static_assert(kContextTextSettingOffset == kContextSpare404Offset + 4);
static_assert(kContextAreaCodeOffset == kContextTextSettingOffset + sizeof(ContextRecord::textSetting));
static_assert(kContextMemoEditorProgramOffset == kContextAreaCodeOffset + sizeof(ContextRecord::areaCode));
static_assert(kContextMemoEditorChoiceOffset ==
              kContextMemoEditorProgramOffset + sizeof(ContextRecord::memoEditorProgram));
static_assert(kContextSpare462Offset == kContextMemoEditorChoiceOffset + 2);
static_assert(kContextDisplayFlagsOffset == kContextSpare462Offset + 2);
static_assert(kContextSpare466Offset == kContextDisplayFlagsOffset + 2);
static_assert(kContextSpare468Offset == kContextSpare466Offset + 2);
static_assert(kContextSpare472Offset == kContextSpare468Offset + 4);
static_assert(kContextSpare476Offset == kContextSpare472Offset + 4);
static_assert(kContextSpare476Offset + 4 == kContextRecordSize);

// The ranges the setup dialogs allow (and, for the purge interval, which no
// dialog sets, the range a purge may run with: an hour to a year).
constexpr uint32_t kContextPurgeAgeLeast = 86400;           // 1 day
constexpr uint32_t kContextPurgeAgeMost = 3650u * 86400u;   // 3650 days
constexpr uint32_t kContextPurgeIntervalLeast = 3600;
constexpr uint32_t kContextPurgeIntervalMost = 365u * 86400u;

// True when the purge settings are within the ranges above.
bool PurgeSettingsInRange(const ContextRecord& context);

// Puts every field whose value no setup dialog would write back to its
// default: the chime repeat (1 to 60 minutes), the working day (start
// before end, within the day), lines (10 to 1000) and columns (40 to 400)
// per page, the purge age (1 to 3650 days) and interval, the default
// reminder style (0 to 5), the time display unit (3 or 4), the printer
// connection (1 to 3), the dialer port (1, 4 or 5), and the times (hold,
// last purge), which must be 0 or valid times. Calls `fixed` with the
// offset of each field set to its default. Gives how many were.
int ResetFieldsOutOfRange(ContextRecord* context, void (*fixed)(size_t offset));

void EncodeContextRecord(const ContextRecord& context, uint8_t* out);
ContextRecord DecodeContextRecord(const uint8_t* in);

// The record with every default (version 219).
ContextRecord MakeDefaultContextRecord();

// Brings a record of an older version to version 219: below 105 the
// service level is cleared and flags2 reset to its default; below 106 the
// chime repeat becomes 5 and the external editor is cleared (choice 3);
// below 219 flags2 gains the menu style bit. Result 0.
int UpgradeContextRecord(ContextRecord* context);

}  // namespace olm

#endif  // FOUNDATION_CONTEXT_RECORD_H_
