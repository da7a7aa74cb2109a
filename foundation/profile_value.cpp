/*
 * Converts a ProfileValue to its flat byte layout and back, one field at a time at the header's
 * offsets, so padding inside the struct never reaches the bytes. EncodeProfileValue and
 * DecodeProfileValue mirror each other: a field changed in one must change in the other.
 */
#include "foundation/profile_value.h"

#include <cstring>

#include "platform/system/byte_codec.h"

namespace olm {

// Takes no length: `out` must have room for all kProfileValueSize bytes, which the fields fill
// without a gap.
void EncodeProfileValue(const ProfileValue& v, uint8_t* out) {
  sys::StoreU16(out + kProfileVersionOffset, v.version);
  sys::StoreU16(out + kProfileWord2Offset, v.word2);
  sys::StoreU32(out + kProfileSubjectIdOffset, v.subjectId);
  sys::StoreU16(out + kProfileKindOffset, v.profileKind);
  sys::StoreU16(out + kProfileWriterWordOffset, v.writerWord);
  // Four bytes apart from offset 12: the fifth value lies at 28 and ends at 32, where the profile
  // name starts.
  for (int i = 0; i < 5; ++i) sys::StoreU32(out + kProfileValuesOffset + 4 * i, v.values[i]);
  std::memcpy(out + kProfileNameOffset, v.profileName, sizeof v.profileName);
  std::memcpy(out + kProfileSecondNameOffset, v.secondName, sizeof v.secondName);
  for (int i = 0; i < 6; ++i) sys::StoreU16(out + kProfileWordsOffset + 2 * i, v.words[i]);
  sys::StoreU32(out + kProfileValue128Offset, v.value128);
  sys::StoreU32(out + kProfileValue132Offset, v.value132);
  std::memcpy(out + kProfileBlock136Offset, v.block136, sizeof v.block136);
  std::memcpy(out + kProfileBlock340Offset, v.block340, sizeof v.block340);
}

ProfileValue DecodeProfileValue(const uint8_t* in) {
  ProfileValue v;
  // Taken as found; a caller that cares about the version compares it with kProfileValueVersion
  // itself.
  v.version = sys::LoadU16(in + kProfileVersionOffset);
  v.word2 = sys::LoadU16(in + kProfileWord2Offset);
  v.subjectId = sys::LoadU32(in + kProfileSubjectIdOffset);
  v.profileKind = sys::LoadU16(in + kProfileKindOffset);
  v.writerWord = sys::LoadU16(in + kProfileWriterWordOffset);
  for (int i = 0; i < 5; ++i) v.values[i] = sys::LoadU32(in + kProfileValuesOffset + 4 * i);
  // All 42 bytes are copied and no terminator is added, so a name that fills its field has none.
  std::memcpy(v.profileName, in + kProfileNameOffset, sizeof v.profileName);
  std::memcpy(v.secondName, in + kProfileSecondNameOffset, sizeof v.secondName);
  for (int i = 0; i < 6; ++i) v.words[i] = sys::LoadU16(in + kProfileWordsOffset + 2 * i);
  v.value128 = sys::LoadU32(in + kProfileValue128Offset);
  v.value132 = sys::LoadU32(in + kProfileValue132Offset);
  std::memcpy(v.block136, in + kProfileBlock136Offset, sizeof v.block136);
  std::memcpy(v.block340, in + kProfileBlock340Offset, sizeof v.block340);
  return v;
}

int InitProfileValue(ProfileValue* value, uint16_t kind) {
  *value = ProfileValue();
  value->version = kProfileValueVersion;
  value->profileKind = kind;
  return 0;
}

}  // namespace olm
