// The date language: any text of a date field, with any flags, unit and
// reference time, parses to a start, an end and a unit in the valid range,
// or to an error in the status.
//   input: u16 flags, u8 default unit, u32 reference time, then the text
//   (at most 79 characters).
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <span>

#include "client/core/date_parser.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    // Wednesday, June 10, 1998, 10:00.
    sys::SetFixedNow(sys::FixedZoneTime(1998, 6, 10, 10, 0, 0));
    return true;
  }();
  (void)ready;
  sys::ByteReader in(data, size);
  uint16_t flags;
  uint8_t unit;
  uint32_t reference;
  if (!in.ReadU16(&flags) || !in.ReadU8(&unit) || !in.ReadU32(&reference)) return -1;
  char text[olm::kDateMessageSize] = {};
  const size_t length = std::min<size_t>(in.remaining(), sizeof text - 1);
  std::span<const uint8_t> bytes;
  in.ReadSpan(length, &bytes);
  std::memcpy(text, bytes.data(), length);

  olm::DateParseStatus status = {};
  uint32_t start = 0, end = 0;
  uint8_t resultUnit = 0;
  if (olm::ParseDateTimeRange(&status, reference, unit, flags, text, &start, &end, &resultUnit) != 0) abort();
  // The promise of the parser: results in the valid range, and in order
  // unless it reported an error.
  if (!olm::IsValidTime(start) || !olm::IsValidTime(end)) abort();
  if (status.code == 0 && end < start) abort();

  char again[olm::kDateMessageSize] = {};
  std::memcpy(again, bytes.data(), length);
  status = {};
  olm::ParseDateTime(&status, reference, unit, flags, again, &start, &resultUnit);
  return 0;
}
