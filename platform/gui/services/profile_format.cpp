#include "platform/gui/services/profile_format.h"

#include <array>
#include <cstring>

namespace gui {
namespace {

constexpr char kMagic[8] = {'O', 'L', 'M', 'P', 'R', 'O', 'F', '\0'};

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint16_t GetU16(const char* p) {
  return static_cast<uint16_t>(static_cast<uint8_t>(p[0]) | (static_cast<uint8_t>(p[1]) << 8));
}

uint32_t GetU32(const char* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(p[i]);
  return v;
}

}  // namespace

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
  PutU32(&out, kProfileVersion);
  uint32_t count = 0;
  for (const auto& [app, keys] : contents) count += static_cast<uint32_t>(keys.size());
  PutU32(&out, count);
  for (const auto& [app, keys] : contents) {
    for (const auto& [key, value] : keys) {
      PutU16(&out, static_cast<uint16_t>(app.size()));
      PutU16(&out, static_cast<uint16_t>(key.size()));
      PutU32(&out, static_cast<uint32_t>(value.size()));
      out += app;
      out += key;
      out += value;
    }
  }
  PutU32(&out, Crc32(out));
  return out;
}

bool DecodeProfile(std::string_view bytes, ProfileContents* contents, std::string* error) {
  contents->clear();
  auto fail = [&](const char* why) {
    contents->clear();
    *error = why;
    return false;
  };
  if (bytes.size() < kProfileHeaderSize + kProfileTrailerSize) return fail("too short for a profile");
  if (bytes.size() > kMaxProfileFile) return fail("larger than any profile");
  if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return fail("not a profile (bad magic)");
  const size_t body_end = bytes.size() - kProfileTrailerSize;
  if (GetU32(bytes.data() + body_end) != Crc32(bytes.substr(0, body_end))) return fail("checksum mismatch");
  if (GetU32(bytes.data() + 8) != kProfileVersion) return fail("unknown profile version");
  const uint32_t count = GetU32(bytes.data() + 12);
  size_t pos = kProfileHeaderSize;
  for (uint32_t i = 0; i < count; ++i) {
    if (body_end - pos < kProfileEntryHeaderSize) return fail("entry runs past the end");
    const size_t app_len = GetU16(bytes.data() + pos);
    const size_t key_len = GetU16(bytes.data() + pos + 2);
    const size_t value_len = GetU32(bytes.data() + pos + 4);
    pos += kProfileEntryHeaderSize;
    if (app_len == 0 || key_len == 0) return fail("empty application or key name");
    if (value_len > kMaxProfileValue) return fail("value too large");
    if (body_end - pos < app_len + key_len + value_len) return fail("entry runs past the end");
    std::string app(bytes.substr(pos, app_len));
    std::string key(bytes.substr(pos + app_len, key_len));
    std::string value(bytes.substr(pos + app_len + key_len, value_len));
    pos += app_len + key_len + value_len;
    if (!(*contents)[std::move(app)].emplace(std::move(key), std::move(value)).second)
      return fail("key stored twice");
  }
  if (pos != body_end) return fail("bytes after the last entry");
  return true;
}

}  // namespace gui
