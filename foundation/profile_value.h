// The profile value: the 436-byte typed value (version 204) of a profile
// item, so that the item's fixed part, value header and value make exactly
// 480 bytes. The code that stores a profile gives the unnamed fields their
// meaning; this module fixes only their place and width.
#ifndef FOUNDATION_PROFILE_VALUE_H_
#define FOUNDATION_PROFILE_VALUE_H_

#include <cstddef>
#include <cstdint>

#include "foundation/item_record.h"

namespace olm {

constexpr size_t kProfileValueSize = 436;
constexpr uint16_t kProfileValueVersion = 204;

struct ProfileValue {
  uint16_t version = 0;
  uint16_t word2 = 0;
  uint32_t subjectId = 0;     // the user or server the profile describes
  uint16_t profileKind = 0;
  uint16_t writerWord = 0;    // a 16-bit value of the writer
  uint32_t values[5] = {};
  char profileName[42] = {};
  char secondName[42] = {};
  uint16_t words[6] = {};
  uint32_t value128 = 0;
  uint32_t value132 = 0;
  uint8_t block136[204] = {};
  uint8_t block340[96] = {};
};

enum ProfileValueOffset : size_t {
  kProfileVersionOffset = 0,
  kProfileWord2Offset = 2,
  kProfileSubjectIdOffset = 4,
  kProfileKindOffset = 8,
  kProfileWriterWordOffset = 10,
  kProfileValuesOffset = 12,
  kProfileNameOffset = 32,
  kProfileSecondNameOffset = 74,
  kProfileWordsOffset = 116,
  kProfileValue128Offset = 128,
  kProfileValue132Offset = 132,
  kProfileBlock136Offset = 136,
  kProfileBlock340Offset = 340,
};

static_assert(kProfileWord2Offset == kProfileVersionOffset + 2);
static_assert(kProfileSubjectIdOffset == kProfileWord2Offset + 2);
static_assert(kProfileKindOffset == kProfileSubjectIdOffset + 4);
static_assert(kProfileWriterWordOffset == kProfileKindOffset + 2);
static_assert(kProfileValuesOffset == kProfileWriterWordOffset + 2);
static_assert(kProfileNameOffset == kProfileValuesOffset + 5 * 4);
static_assert(kProfileSecondNameOffset == kProfileNameOffset + sizeof(ProfileValue::profileName));
static_assert(kProfileWordsOffset == kProfileSecondNameOffset + sizeof(ProfileValue::secondName));
static_assert(kProfileValue128Offset == kProfileWordsOffset + 6 * 2);
static_assert(kProfileValue132Offset == kProfileValue128Offset + 4);
static_assert(kProfileBlock136Offset == kProfileValue132Offset + 4);
static_assert(kProfileBlock340Offset == kProfileBlock136Offset + sizeof(ProfileValue::block136));
static_assert(kProfileBlock340Offset + sizeof(ProfileValue::block340) == kProfileValueSize);
static_assert(kItemTypedValueOffset + kProfileValueSize == kItemPlainMaxLength);

void EncodeProfileValue(const ProfileValue& value, uint8_t* out);
ProfileValue DecodeProfileValue(const uint8_t* in);

// Fills the value: version 204, profileKind = `kind`, all else 0 and empty.
// Result 0.
int InitProfileValue(ProfileValue* value, uint16_t kind);

}  // namespace olm

#endif  // FOUNDATION_PROFILE_VALUE_H_
