// Texts in fixed character fields of records.
//
// A record's text field is a zero-terminated 8-bit text of at most the
// field's size less one. Fields read from files and from other processes
// need not hold their terminator, so every read of a field is bounded by
// the field: FieldText never looks past the field's last byte. Writing a
// field cuts the text to fit and fills the rest of the field with zeros, so
// no earlier text survives behind the terminator.
#ifndef FOUNDATION_FIELD_TEXT_H_
#define FOUNDATION_FIELD_TEXT_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace olm {

// The text of a field of `size` bytes: up to its first zero byte, at most
// `size` characters.
inline std::string_view FieldText(const char* field, size_t size) {
  const void* end = std::memchr(field, 0, size);
  return std::string_view(field, end ? static_cast<const char*>(end) - field : size);
}

template <size_t N>
std::string_view FieldText(const char (&field)[N]) {
  return FieldText(field, N);
}

// Stores `text` into a field of `size` bytes: at most size - 1 characters,
// then zeros to the end of the field.
inline void SetFieldText(char* field, size_t size, std::string_view text) {
  if (size == 0) return;
  const size_t length = text.size() < size - 1 ? text.size() : size - 1;
  std::memcpy(field, text.data(), length);
  std::memset(field + length, 0, size - length);
}

template <size_t N>
void SetFieldText(char (&field)[N], std::string_view text) {
  SetFieldText(field, N, text);
}

}  // namespace olm

#endif  // FOUNDATION_FIELD_TEXT_H_
