// Sorting a memo's lines or paragraphs: the editor's Sort dialog hands the
// whole text here and puts the result back into its edit field.
//
// A text is cut into units at its line feeds (lines, or paragraphs that
// end at a blank line) and the units of the chosen range are sorted with
// one of four comparisons. The sort is stable: units that compare equal
// keep their order. Numbers are read by this module's own rules (decimal,
// with fraction and exponent), never by the C library's, so neither the
// locale nor hexadecimal or "inf" readings change an order.
#ifndef EDITOR_SORT_UNITS_H_
#define EDITOR_SORT_UNITS_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace olm {

// The Sort dialog's options word.
enum SortOption : uint32_t {
  kSortSelectedLines = 0x01,
  kSortParagraphs = 0x02,
  kSortAllText = 0x04,
  kSortAscending = 0x08,   // A to Z
  kSortDescending = 0x10,  // Z to A
  kSortDigitsAsText = 0x20,
  kSortNumbersAsNumbers = 0x40,
};
inline constexpr uint32_t kSortInitialOptions = 0x4C;

// Each compares two unit texts: below 0 when `a` comes first, 0 when equal.
int CompareTextAscending(std::string_view a, std::string_view b);
int CompareTextDescending(std::string_view a, std::string_view b);
int CompareNumberAware(std::string_view a, std::string_view b);
int CompareNumberAwareDescending(std::string_view a, std::string_view b);

// The characters read as numbers by the comparisons since the last reset:
// their work, for tests.
uint64_t NumberCharactersRead();
void ResetNumberCharactersRead();

// Compares by value the decimal numbers that begin `a` and `b` (each
// starts with a digit): digits, a fraction after a point, an exponent after
// "e" or "E". Exact for any number of digits.
int CompareLeadingNumbers(std::string_view a, std::string_view b);

// The line-end rule of the editor: a text that is not empty and ends with a
// CR gets a line feed in its place; a text that then does not end with a
// line feed gets one appended.
void ApplyLineEndRule(std::string* text);

// Sorts `text` by `options`. With kSortSelectedLines only the units from
// the one holding position `selFirst` to the one holding `selLast` are
// sorted, and what lies before and after them stays as it was. The result
// ends with a line feed. *sorted is false (and the text unchanged) when
// nothing was sorted.
std::string SortMemoUnits(const std::string& text, uint32_t options, size_t selFirst, size_t selLast,
                          bool* sorted);

// Lines as the edit field counts them: line feeds, a last line feed
// starting no new line.
size_t CountLines(std::string_view text);

}  // namespace olm

#endif  // EDITOR_SORT_UNITS_H_
