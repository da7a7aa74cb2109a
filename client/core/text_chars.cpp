/*
 * Changes texts one character at a time, building a new string, editing in place, or filling a
 * fixed buffer.
 */
#include "client/core/text_chars.h"

#include <algorithm>

namespace olm {

size_t InterleaveChar(std::string* target, std::string_view source, char c) {
  // Built apart from *target, so `source` may be a view of *target itself.
  std::string out;
  out.reserve(source.size() * 2);
  for (char s : source) {
    out.push_back(c);
    out.push_back(s);
  }
  *target = std::move(out);
  return target->size();
}

size_t RemoveCharCopy(std::string* target, std::string_view source, char c) {
  std::string out;
  out.reserve(source.size());
  for (char s : source) {
    if (s != c) out.push_back(s);
  }
  *target = std::move(out);
  return target->size();
}

size_t RemoveChar(std::string* text, char c) {
  text->erase(std::remove(text->begin(), text->end(), c), text->end());
  return text->size();
}

size_t ReplaceChar(std::string* text, char a, char b) {
  std::replace(text->begin(), text->end(), a, b);
  return text->size();
}

size_t ExpandTabs(std::string_view source, char* target, char tab, char fill, int width, size_t size) {
  if (size == 0 || target == nullptr) return 0;
  const size_t step = width < 1 ? 1 : static_cast<size_t>(width);
  // One byte stays reserved for the closing zero.
  const size_t room = size - 1;
  size_t n = 0;
  for (char s : source) {
    if (n >= room) break;
    if (s != tab) {
      target[n++] = s;
      continue;
    }
    // With width 4, a tab at column 2 fills to (2 / 4 + 1) * 4 = 4, and one at column 4 fills to
    // 8.
    const size_t stop = std::min(room, (n / step + 1) * step);
    while (n < stop) target[n++] = fill;
  }
  target[n] = '\0';
  return n;
}

}  // namespace olm
