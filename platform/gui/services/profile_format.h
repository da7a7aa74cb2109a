// The file format of profiles (PrfOpenProfile files and the user profile).
//
// A profile holds applications, each holding keys with byte-string values.
// Names are case-exact byte strings of 1..65535 bytes (in practice code page
// 437 texts); values are 0..kMaxProfileValue bytes.
//
// Layout, all numbers little-endian:
//   header   8 bytes "OLMPROF\0", u32 version (1), u32 entry count
//   entries  u16 application length, u16 key length, u32 value length,
//            then the application, key and value bytes
//   trailer  u32 CRC-32 (IEEE) of every byte before it
// Entries are sorted by application, then key; an application without keys
// is not stored. Decoding checks every length against the bytes that hold it
// and the checksum, so a damaged file is refused as a whole, never half read.
#ifndef PLATFORM_GUI_SERVICES_PROFILE_FORMAT_H_
#define PLATFORM_GUI_SERVICES_PROFILE_FORMAT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace gui {

using ProfileKeys = std::map<std::string, std::string>;
using ProfileContents = std::map<std::string, ProfileKeys>;

constexpr size_t kMaxProfileName = 0xFFFF;
constexpr size_t kMaxProfileValue = 16u << 20;
constexpr size_t kMaxProfileFile = 256u << 20;

constexpr size_t kProfileHeaderSize = 16;
constexpr size_t kProfileEntryHeaderSize = 8;  // u16, u16, u32
constexpr size_t kProfileTrailerSize = 4;
constexpr uint32_t kProfileVersion = 1;

std::string EncodeProfile(const ProfileContents& contents);
// False (with a reason in *error) when the bytes are not a sound profile;
// *contents is then left empty.
bool DecodeProfile(std::string_view bytes, ProfileContents* contents, std::string* error);

uint32_t Crc32(std::string_view bytes);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_PROFILE_FORMAT_H_
