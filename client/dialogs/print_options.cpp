// The PrintOptions record's encoding, defaults and upgrade.
#include "client/dialogs/print_options.h"

#include <cstring>

#include "client/toolkit/state_services.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// Converts print options between a fixed-size byte record and a struct with one member for each
// field, and gives new and older records their starting values. Callers decode a record, change
// members and encode it back into the same record, so bytes without a member survive the round
// trip unless encoding clears them. Texts sit in fixed fields of kPrintTextSize bytes; reading
// stops at the first zero byte or the field's end. The initialising and upgrading functions reach
// the client state's code through a table of services, which must be registered before that code
// can use them.
std::string LoadText(const PrintOptionsRecord& r, uint32_t offset) {
  const char* p = reinterpret_cast<const char*>(r.data() + offset);
  return std::string(p, strnlen(p, kPrintTextSize));
}

// The field is cleared first, so a shorter text leaves nothing of a longer one behind it. At most
// kPrintTextSize - 1 bytes are copied, which keeps the last byte zero; a longer text is cut
// without notice.
void StoreText(PrintOptionsRecord* r, uint32_t offset, const std::string& text) {
  uint8_t* p = r->data() + offset;
  std::memset(p, 0, kPrintTextSize);
  std::memcpy(p, text.data(), std::min<size_t>(text.size(), kPrintTextSize - 1));
}

}  // namespace

// The version is read but not acted on. A record older than kPrintOptionsVersion should pass
// through UpgradePrintOptions first, or its layout fields and periods are taken as they happen to
// stand.
PrintOptions DecodePrintOptions(const PrintOptionsRecord& record) {
  const uint8_t* b = record.data();
  PrintOptions o;
  o.version = sys::LoadU16(b + kPrintVersionOffset);
  o.lineWord = sys::LoadU16(b + kPrintLineWordOffset);
  o.created = sys::LoadU32(b + kPrintCreatedOffset);
  o.style = sys::LoadU16(b + kPrintStyleOffset);
  o.kind = sys::LoadU16(b + kPrintKindOffset);
  o.destination = sys::LoadU16(b + kPrintDestinationOffset);
  o.flags = sys::LoadU16(b + kPrintFlagsOffset);
  o.contents = sys::LoadU16(b + kPrintContentsOffset);
  o.lineFlags = sys::LoadU16(b + kPrintLineFlagsOffset);
  o.dateFormat = sys::LoadU16(b + kPrintDateFormatOffset);
  o.timeWidth = sys::LoadU16(b + kPrintTimeWidthOffset);
  o.blockMinutes = sys::LoadU32(b + kPrintBlockMinutesOffset);
  o.blockFrom = sys::LoadU32(b + kPrintBlockFromOffset);
  o.blockUntil = sys::LoadU32(b + kPrintBlockUntilOffset);
  o.fileName = LoadText(record, kPrintFileNameOffset);
  o.title = LoadText(record, kPrintTitleOffset);
  o.secondTitle = LoadText(record, kPrintSecondTitleOffset);
  o.subtitle = LoadText(record, kPrintSubtitleOffset);
  o.layoutId = sys::LoadU16(b + kPrintLayoutIdOffset);
  o.layoutFlags = sys::LoadU16(b + kPrintLayoutFlagsOffset);
  o.word364 = sys::LoadU16(b + kPrintWord364Offset);
  o.periods = sys::LoadU16(b + kPrintPeriodsOffset);
  return o;
}

// Writes only the fields named here and leaves the rest of the record alone, so the record must
// already be initialised or hold earlier options. A new member needs a line both here and in
// DecodePrintOptions, or it is lost on the next round trip.
void EncodePrintOptions(const PrintOptions& o, PrintOptionsRecord* record) {
  uint8_t* b = record->data();
  sys::StoreU16(b + kPrintVersionOffset, o.version);
  sys::StoreU16(b + kPrintLineWordOffset, o.lineWord);
  sys::StoreU32(b + kPrintCreatedOffset, o.created);
  // These four bytes have no member in PrintOptions and become zero at each encoding, whatever the
  // record held there.
  sys::StoreU32(b + 8, 0);
  sys::StoreU16(b + kPrintStyleOffset, o.style);
  sys::StoreU16(b + kPrintKindOffset, o.kind);
  sys::StoreU16(b + kPrintDestinationOffset, o.destination);
  sys::StoreU16(b + kPrintFlagsOffset, o.flags);
  sys::StoreU16(b + kPrintContentsOffset, o.contents);
  sys::StoreU16(b + kPrintLineFlagsOffset, o.lineFlags);
  sys::StoreU16(b + kPrintDateFormatOffset, o.dateFormat);
  sys::StoreU16(b + kPrintTimeWidthOffset, o.timeWidth);
  sys::StoreU32(b + kPrintBlockMinutesOffset, o.blockMinutes);
  sys::StoreU32(b + kPrintBlockFromOffset, o.blockFrom);
  sys::StoreU32(b + kPrintBlockUntilOffset, o.blockUntil);
  StoreText(record, kPrintFileNameOffset, o.fileName);
  StoreText(record, kPrintTitleOffset, o.title);
  StoreText(record, kPrintSecondTitleOffset, o.secondTitle);
  StoreText(record, kPrintSubtitleOffset, o.subtitle);
  sys::StoreU16(b + kPrintLayoutIdOffset, o.layoutId);
  sys::StoreU16(b + kPrintLayoutFlagsOffset, o.layoutFlags);
  sys::StoreU16(b + kPrintWord364Offset, o.word364);
  sys::StoreU16(b + kPrintPeriodsOffset, o.periods);
}

// The fill is needed because encoding doesn't touch every byte. The values besides the creation
// time are the member defaults of PrintOptions.
void InitPrintOptions(PrintOptionsRecord* record) {
  record->fill(0);
  PrintOptions o;
  o.created = static_cast<uint32_t>(sys::Now());
  EncodePrintOptions(o, record);
}

// Works on the raw bytes, so the fields an older record already has are kept. A second call
// changes nothing, as the version then equals kPrintOptionsVersion and the block is skipped.
void UpgradePrintOptions(PrintOptionsRecord* record) {
  uint8_t* b = record->data();
  if (sys::LoadU16(b + kPrintVersionOffset) < kPrintOptionsVersion) {
    sys::StoreU16(b + kPrintLayoutIdOffset, 0);
    sys::StoreU16(b + kPrintLayoutFlagsOffset, 0);
    // This word and the periods start at 1, unlike the layout fields, where 0 stands for the
    // default layout with no boxes checked.
    sys::StoreU16(b + kPrintWord364Offset, 1);
    sys::StoreU16(b + kPrintPeriodsOffset, 1);
    std::memset(b + kPrintReserved368Offset, 0, kPrintOptionsSize - kPrintReserved368Offset);
  }
  // Must come after the test above: stamped earlier, an old record would pass for a current one
  // and keep its old bytes in the newer fields.
  sys::StoreU16(b + kPrintVersionOffset, kPrintOptionsVersion);
}

// Takes the present table, replaces two entries and sets it again, so services registered by
// others stay in place.
void RegisterPrintStateServices() {
  StateServices s = GetStateServices();
  // The services get bare byte pointers, so the work is done on a local record and copied. The
  // caller's buffer must have room for a whole PrintOptionsRecord.
  s.initPrintOptions = [](uint8_t* bytes) {
    PrintOptionsRecord record;
    InitPrintOptions(&record);
    std::memcpy(bytes, record.data(), record.size());
  };
  s.upgradePrintOptions = [](uint8_t* bytes) {
    PrintOptionsRecord record;
    // The bytes are copied in first, because the upgrade depends on the stored version and keeps
    // most of the old content.
    std::memcpy(record.data(), bytes, record.size());
    UpgradePrintOptions(&record);
    std::memcpy(bytes, record.data(), record.size());
  };
  SetStateServices(s);
}

}  // namespace olm
