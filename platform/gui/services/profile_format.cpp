/*
 * Turns a map of applications and keys into one checksummed byte string, and back. EncodeProfile
 * counts the entries, appends them in map order and seals the result with Crc32. DecodeProfile
 * checks size, magic, checksum and version before it reads an entry, so its parsing loop only sees
 * bytes whose checksum matched. A failure at any step leaves the output map empty and a reason in
 * the error string.
 */
#include "platform/gui/services/profile_format.h"

#include <array>
#include <cstring>

#include "platform/system/byte_codec.h"

namespace gui {
namespace {

constexpr char kMagic[8] = {'O', 'L', 'M', 'P', 'R', 'O', 'F', '\0'};

}  // namespace

// Works a byte at a time, low bit first, with a table built once on the first call. Empty input
// gives 0, as the start value and the final inversion cancel out.
uint32_t Crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t crc = 0xFFFFFFFFu;
  for (char ch : bytes) crc = table[(crc ^ static_cast<uint8_t>(ch)) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string EncodeProfile(const ProfileContents& contents) {
  std::string out(kMagic, sizeof kMagic);
  sys::ByteWriter w(&out);
  w.WriteU32(kProfileVersion);
  // The count stands before the entries, so it needs a pass of its own. An application without
  // keys adds nothing in either pass.
  uint32_t count = 0;
  for (const auto& [app, keys] : contents) count += static_cast<uint32_t>(keys.size());
  w.WriteU32(count);
  for (const auto& [app, keys] : contents) {
    for (const auto& [key, value] : keys) {
      w.WriteU16(static_cast<uint16_t>(app.size()));
      w.WriteU16(static_cast<uint16_t>(key.size()));
      w.WriteU32(static_cast<uint32_t>(value.size()));
      w.WriteBytes(app);
      w.WriteBytes(key);
      w.WriteBytes(value);
    }
  }
  // The sum is computed before WriteU32 appends it, so it covers the header and entries but not
  // itself.
  w.WriteU32(Crc32(out));
  return out;
}

bool DecodeProfile(std::string_view bytes, ProfileContents* contents, std::string* error) {
  contents->clear();
  auto fail = [&](const char* why) {
    contents->clear();
    *error = why;
    return false;
  };
  // An empty profile is exactly 16 + 4 = 20 bytes and passes. The subtraction and the fixed-offset
  // reads below rely on this check.
  if (bytes.size() < kProfileHeaderSize + kProfileTrailerSize) return fail("too short for a profile");
  if (bytes.size() > kMaxProfileFile) return fail("larger than any profile");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return fail("not a profile (bad magic)");
  const size_t body_end = bytes.size() - kProfileTrailerSize;
  const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
  if (sys::LoadU32(raw + body_end) != Crc32(bytes.substr(0, body_end))) return fail("checksum mismatch");
  if (sys::LoadU32(raw + 8) != kProfileVersion) return fail("unknown profile version");
  const uint32_t count = sys::LoadU32(raw + 12);
  // The entries, read from the body only (the checksum is not theirs).
  sys::ByteReader r(raw, body_end);
  r.Skip(kProfileHeaderSize);
  for (uint32_t i = 0; i < count; ++i) {
    if (r.remaining() < kProfileEntryHeaderSize) return fail("entry runs past the end");
    uint16_t app_len = 0, key_len = 0;
    uint32_t value_len = 0;
    r.ReadU16(&app_len);
    r.ReadU16(&key_len);
    r.ReadU32(&value_len);
    if (app_len == 0 || key_len == 0) return fail("empty application or key name");
    if (value_len > kMaxProfileValue) return fail("value too large");
    std::string app, key, value;
    if (!r.ReadString(app_len, &app) || !r.ReadString(key_len, &key) || !r.ReadString(value_len, &value)) {
      return fail("entry runs past the end");
    }
    // emplace leaves an existing key alone and reports false, so a repeated pair refuses the file
    // instead of replacing the first value.
    if (!(*contents)[std::move(app)].emplace(std::move(key), std::move(value)).second)
      return fail("key stored twice");
  }
  if (!r.AtEnd()) return fail("bytes after the last entry");
  return true;
}

}  // namespace gui
