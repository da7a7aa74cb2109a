// Character operations on the client's texts: interleaving, removing and
// replacing one character, and expanding tabs into a buffer of known size.
// Each returns the length of its result (the position of the terminating
// zero of the texts the client keeps in fixed buffers).
#ifndef CLIENT_CORE_TEXT_CHARS_H_
#define CLIENT_CORE_TEXT_CHARS_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace olm {

// *target becomes `source` with `c` before each of its characters.
size_t InterleaveChar(std::string* target, std::string_view source, char c);

// *target becomes `source` without any `c`.
size_t RemoveCharCopy(std::string* target, std::string_view source, char c);

// Removes every `c` from *text.
size_t RemoveChar(std::string* text, char c);

// Replaces every `a` in *text by `b`.
size_t ReplaceChar(std::string* text, char a, char b);

// Copies `source` into `target` (of `size` bytes), each `tab` becoming as
// many `fill` characters as reach the next multiple of `width` in the
// output (`width` of them when the output already stands at a multiple; a
// width below 1 counts as 1). At most size - 1 characters are written and
// always a zero after them, a fill stopping where the room ends; a size of
// 0 writes nothing at all.
size_t ExpandTabs(std::string_view source, char* target, char tab, char fill, int width, size_t size);

}  // namespace olm

#endif  // CLIENT_CORE_TEXT_CHARS_H_
