// Setting and clearing bits of the 16-bit option and flag words that the
// set-up dialogs edit. The two pairs behave alike: the dialogs use the
// first for option words and the second for flag words.
#ifndef CLIENT_CORE_OPTION_BITS_H_
#define CLIENT_CORE_OPTION_BITS_H_

#include <cstdint>

namespace olm {

inline uint16_t SetOptionBits(uint16_t* word, uint16_t bits) { return *word = static_cast<uint16_t>(*word | bits); }
inline uint16_t ClearOptionBits(uint16_t* word, uint16_t bits) {
  return *word = static_cast<uint16_t>(*word & ~bits);
}
inline uint16_t SetFlagBits(uint16_t* word, uint16_t bits) { return SetOptionBits(word, bits); }
inline uint16_t ClearFlagBits(uint16_t* word, uint16_t bits) { return ClearOptionBits(word, bits); }

}  // namespace olm

#endif  // CLIENT_CORE_OPTION_BITS_H_
