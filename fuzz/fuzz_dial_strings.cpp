// Dial strings from note texts and the dialling settings: the input is
// split at NUL bytes into the text, the prefix, the suffix and the code to
// dial from (its first byte's low bit: dial "1" before long distance).
// Whatever they hold, every number taken out of the text and every dial
// string holds only dial characters (a dial string too long for its room
// comes back whole, for the dialer to refuse).
#include <cstdlib>
#include <string>
#include <vector>

#include "client/core/phone_numbers.h"

namespace {

void ExpectDialable(const std::string& s) {
  for (char c : s) {
    if (!olm::IsDialCharacter(c)) abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  std::vector<std::string> parts(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 4) {
      parts.emplace_back();
    } else {
      parts.back() += static_cast<char>(data[i]);
    }
  }
  parts.resize(4);
  olm::DialSettings settings{parts[1], parts[2], parts[3], (data[0] & 1) != 0};
  std::string text = parts[0];
  olm::SplitPhoneNumbers(text);
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\t', from);
    if (end == std::string::npos) end = text.size();
    const std::string piece = text.substr(from, end - from);
    const std::string number = olm::DialableNumber(piece);
    ExpectDialable(number);
    const std::string dial = olm::BuildDialString(piece, settings);
    ExpectDialable(dial);
    olm::CountDialDigits(piece);
    olm::IsLocalNumber(piece);
    olm::StripLocalAreaCode(number, settings.dialFrom);
    from = end + 1;
  }
  return 0;
}
