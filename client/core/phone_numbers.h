// Phone numbers inside note texts, and the dial strings made of them.
//
// A where text or a phone book entry may hold several numbers among words
// ("Home 555-1234 Work 555-9876"). SplitPhoneNumbers marks where one number's
// piece of the text ends and the next begins; DialableNumber takes the
// number out of a piece (letters become keypad digits); BuildDialString
// puts the user's dialling settings around it.
//
// Promises: every result holds only dial characters (IsDialCharacter), so
// a dial string can go to a modem's dial command as it is; a prefix or a
// suffix from the settings loses every other character (a ";" or a line
// end there would end the dial command and start another).
#ifndef CLIENT_CORE_PHONE_NUMBERS_H_
#define CLIENT_CORE_PHONE_NUMBERS_H_

#include <string>

namespace olm {

// The user's dialling settings that shape a dial string.
struct DialSettings {
  std::string prefix;     // put before every number not marked with a leading "~"
  std::string suffix;     // put after every dial string not ending in "~"
  std::string dialFrom;   // the local area or country code; empty for none
  bool dialOne = false;   // dial "1" before long-distance numbers
};

// The room for a dial string, its terminating zero included.
inline constexpr size_t kDialStringSize = 172;

// Marks the numbers of `text` in place: between two numbers one character
// becomes `separator` (tab when 0), so that the pieces between separators
// hold one number each, with the words that belong to it.
void SplitPhoneNumbers(std::string& text, char separator = '\t');

// The dialable part of the first number in `text`: letters as keypad
// digits (an extension mark "x" kept), trailing non-digits removed. Empty
// when the text holds no number.
std::string DialableNumber(const std::string& text);

// The number without the leading area code `code` (and a long-distance
// "1" before it), when at least five digits remain; else the whole number.
std::string StripLocalAreaCode(const std::string& number, const std::string& code);

// The dial string for a number text under the settings; at most
// kDialStringSize - 1 characters (a longer one is returned whole, for the
// dialer to refuse: a number is never cut).
std::string BuildDialString(const std::string& numberText, const DialSettings& settings);

// Digits before the first "*", "#", "x", "X" or ",".
int CountDialDigits(const std::string& text);
// True when the number has fewer than ten digits.
bool IsLocalNumber(const std::string& text);
// The keypad digit of a letter ('2' for A, B, C ... '9' for W, X, Y); '0'
// for any other character.
char KeypadDigit(char letter);

// The characters a modem's dial command may carry.
bool IsDialCharacter(char c);
// `text` with every character that is not a dial character removed.
std::string KeepDialCharacters(const std::string& text);

}  // namespace olm

#endif  // CLIENT_CORE_PHONE_NUMBERS_H_
