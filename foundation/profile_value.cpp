#include "foundation/profile_value.h"

#include <cstring>

#include "foundation/little_endian.h"

namespace olm {

void EncodeProfileValue(const ProfileValue& v, uint8_t* out) {
  StoreU16(out, kProfileVersionOffset, v.version);
  StoreU16(out, kProfileWord2Offset, v.word2);
  StoreU32(out, kProfileSubjectIdOffset, v.subjectId);
  StoreU16(out, kProfileKindOffset, v.profileKind);
  StoreU16(out, kProfileWriterWordOffset, v.writerWord);
  for (int i = 0; i < 5; ++i) StoreU32(out, kProfileValuesOffset + 4 * i, v.values[i]);
  std::memcpy(out + kProfileNameOffset, v.profileName, sizeof v.profileName);
  std::memcpy(out + kProfileSecondNameOffset, v.secondName, sizeof v.secondName);
  for (int i = 0; i < 6; ++i) StoreU16(out, kProfileWordsOffset + 2 * i, v.words[i]);
  StoreU32(out, kProfileValue128Offset, v.value128);
  StoreU32(out, kProfileValue132Offset, v.value132);
  std::memcpy(out + kProfileBlock136Offset, v.block136, sizeof v.block136);
  std::memcpy(out + kProfileBlock340Offset, v.block340, sizeof v.block340);
}

ProfileValue DecodeProfileValue(const uint8_t* in) {
  ProfileValue v;
  v.version = LoadU16(in, kProfileVersionOffset);
  v.word2 = LoadU16(in, kProfileWord2Offset);
  v.subjectId = LoadU32(in, kProfileSubjectIdOffset);
  v.profileKind = LoadU16(in, kProfileKindOffset);
  v.writerWord = LoadU16(in, kProfileWriterWordOffset);
  for (int i = 0; i < 5; ++i) v.values[i] = LoadU32(in, kProfileValuesOffset + 4 * i);
  std::memcpy(v.profileName, in + kProfileNameOffset, sizeof v.profileName);
  std::memcpy(v.secondName, in + kProfileSecondNameOffset, sizeof v.secondName);
  for (int i = 0; i < 6; ++i) v.words[i] = LoadU16(in, kProfileWordsOffset + 2 * i);
  v.value128 = LoadU32(in, kProfileValue128Offset);
  v.value132 = LoadU32(in, kProfileValue132Offset);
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
