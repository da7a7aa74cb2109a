/*
 * Converts text between code page 437 bytes and Unicode, with UTF-8 as the outer form. Two
 * constant tables and the glyph for 0x7F give the character of each byte outside plain ASCII, and
 * a reverse table derived from them on first use answers the opposite question by binary search.
 * The string functions work one character at a time: bytes go through Cp437ToUnicode and
 * AppendUtf8, while UTF-8 goes through DecodeUtf8 and UnicodeToCp437. Because the reverse table is
 * built from the forward ones, a change to a glyph carries over to both directions.
 */
#include "platform/gui/core/codepage437.h"

#include <algorithm>
#include <array>
#include <utility>

namespace gui {
namespace {

// Pictures of 0x00..0x1F (entry 0 unused: byte 0 is always U+0000).
constexpr char16_t kLowGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};

// Indexed by byte - 0x80: byte 0xE1 is entry 0x61, U+00DF. No character occurs twice here or among
// the low glyphs, which is what lets the reverse search give a single byte.
constexpr char16_t kHighChars[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

constexpr char16_t kDeleteGlyph = 0x2302;  // byte 0x7F

bool IsLineControl(uint8_t byte) { return byte == 0x09 || byte == 0x0A || byte == 0x0D; }

// Reverse map of every non-ASCII character the table produces, sorted by
// character for binary search. Built once.
struct ReverseEntry {
  char16_t ch;
  uint8_t byte;
};

// The size is the 128 high characters, the 31 pictures of 0x01..0x1F and the glyph of 0x7F, 160
// entries in all. It must match what the loops fill in, since a spare entry would stay as
// character 0 and sort to the front.
const std::array<ReverseEntry, 128 + 31 + 1>& ReverseTable() {
  // A function-local static is initialised once even when several threads arrive together, and is
  // read without a lock afterwards.
  static const auto table = [] {
    std::array<ReverseEntry, 128 + 31 + 1> t{};
    size_t n = 0;
    for (int b = 1; b < 32; ++b) t[n++] = {kLowGlyphs[b], static_cast<uint8_t>(b)};
    t[n++] = {kDeleteGlyph, 0x7F};
    for (int b = 0; b < 128; ++b) t[n++] = {kHighChars[b], static_cast<uint8_t>(0x80 + b)};
    std::sort(t.begin(), t.end(), [](const ReverseEntry& a, const ReverseEntry& b) { return a.ch < b.ch; });
    return t;
  }();
  return table;
}

// Picks the shortest form by range, then puts six bits in each continuation byte. U+263A becomes
// E2 98 BA. The value is not checked, so the caller must pass a valid character.
void AppendUtf8(std::string* out, char32_t ch) {
  if (ch < 0x80) {
    out->push_back(static_cast<char>(ch));
  } else if (ch < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (ch >> 6)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else if (ch < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (ch >> 12)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (ch >> 18)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (ch & 0x3F)));
  }
}

// Decodes one UTF-8 sequence at text[*pos]; advances *pos. Returns false
// (advancing one byte) for a malformed, overlong or surrogate sequence.
bool DecodeUtf8(std::string_view text, size_t* pos, char32_t* ch) {
  // The caller must make sure that *pos lies inside the text.
  const auto lead = static_cast<uint8_t>(text[*pos]);
  int length;
  char32_t value;
  char32_t minimum;
  if (lead < 0x80) {
    *ch = lead;
    ++*pos;
    return true;
  } else if ((lead & 0xE0) == 0xC0) {
    // minimum is the smallest value that needs this length. It lets the check at the end refuse
    // overlong forms: C0 80 decodes to 0, which is below 0x80.
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    ++*pos;
    return false;
  }
  // A sequence cut off by the end of the text skips just its lead byte. The remaining bytes are
  // then tried on their own, so a final E2 98 counts as two bad bytes.
  if (*pos + length > text.size()) {
    ++*pos;
    return false;
  }
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<uint8_t>(text[*pos + i]);
    // Advancing past the lead alone keeps the byte that broke the sequence, so in E2 41 42 the
    // letters A and B survive.
    if ((next & 0xC0) != 0x80) {
      ++*pos;
      return false;
    }
    value = (value << 6) | (next & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++*pos;
    return false;
  }
  *pos += length;
  *ch = value;
  return true;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t byte, Cp437Controls controls) {
  if (byte == 0) return 0;
  if (byte < 0x20) {
    // The test must come before the glyph lookup, because the table also has pictures for TAB, LF
    // and CR.
    if (controls == Cp437Controls::kKeepLineControls && IsLineControl(byte)) return byte;
    return kLowGlyphs[byte];
  }
  if (byte == 0x7F) return kDeleteGlyph;
  if (byte < 0x80) return byte;
  return kHighChars[byte - 0x80];
}

int UnicodeToCp437(char32_t ch) {
  // Control characters return here as their own value, so U+000A and its picture U+25D9 both give
  // byte 0x0A.
  if (ch < 0x80) return static_cast<int>(ch);  // ASCII and the control characters
  if (ch > 0xFFFF) return -1;
  const auto& table = ReverseTable();
  auto it = std::lower_bound(table.begin(), table.end(), ch,
                             [](const ReverseEntry& e, char32_t c) { return e.ch < c; });
  // lower_bound stops at the first entry not below ch, which may be a larger character, so
  // equality still has to be tested.
  if (it == table.end() || it->ch != ch) return -1;
  return it->byte;
}

std::string Cp437ToUtf8(std::string_view cp437, Cp437Controls controls) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) AppendUtf8(&out, Cp437ToUnicode(static_cast<uint8_t>(c), controls));
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char replacement) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t ch;
    // DecodeUtf8 advances by at least one byte even on failure, so the loop ends. The bytes C3 A9
    // decode to U+00E9 and come out as the single byte 0x82.
    if (!DecodeUtf8(utf8, &pos, &ch)) {
      out.push_back(replacement);
      continue;
    }
    const int byte = UnicodeToCp437(ch);
    out.push_back(byte < 0 ? replacement : static_cast<char>(byte));
  }
  return out;
}

}  // namespace gui
