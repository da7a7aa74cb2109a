// The programs' code page: PC code page 437.
//
// Programs keep every text as 8-bit bytes of code page 437 (the stored notes,
// the resource texts, the glyph marks 0xFB, 0x0E, 0x18 ... they draw). The
// window layer converts at its edge to the screen: to Unicode for display and
// back for what the user types or pastes. The mapping is total one way (every
// byte has a character) and, for the characters it produces, exact the other
// way, so a text survives a round trip unchanged.
//
// Bytes 0x01..0x1F and 0x7F are the code page's pictures (smileys, arrows,
// notes ...), except TAB, LF and CR, which stay control characters unless
// kAllGlyphs is asked for. Byte 0 stays U+0000.
#ifndef PLATFORM_GUI_CORE_CODEPAGE437_H_
#define PLATFORM_GUI_CORE_CODEPAGE437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace gui {

enum class Cp437Controls : uint8_t {
  kKeepLineControls,  // TAB, LF, CR stay controls; other low bytes are pictures
  kAllGlyphs,         // every byte 0x01..0x1F is its picture
};

// The character of one byte.
char32_t Cp437ToUnicode(uint8_t byte, Cp437Controls controls = Cp437Controls::kKeepLineControls);

// The byte of one character, or -1 when the code page has none. Both the
// control character and the picture of 0x01..0x1F map back to the byte.
int UnicodeToCp437(char32_t ch);

std::string Cp437ToUtf8(std::string_view cp437, Cp437Controls controls = Cp437Controls::kKeepLineControls);

// Characters without a byte, and malformed UTF-8 sequences (one per bad
// byte), become `replacement`.
std::string Utf8ToCp437(std::string_view utf8, char replacement = '?');

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_CODEPAGE437_H_
