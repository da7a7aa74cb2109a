/*
 * Turns a note's repeat bits and repeat kind into words for captions. Both functions replace what
 * the text held, and every word ends in a blank.
 */
#include "client/core/repeat_text.h"

#include <cstdint>

namespace olm {

int DescribeRepeatDays(const NoteRecord& note, std::string* text) {
  struct Word {
    uint16_t bit;
    const char* text;
  };
  // In the order the words are written.
  static constexpr Word kWords[] = {
      {0x0100, "1st "}, {0x0200, "2nd "}, {0x0400, "3rd "}, {0x0800, "4th "}, {0x1000, "5th "},
      {0x8000, "Last "}, {0x0001, "Sun "}, {0x0002, "Mon "}, {0x0004, "Tue "}, {0x0008, "Wed "},
      {0x0010, "Thu "}, {0x0020, "Fri "}, {0x0040, "Sat "}, {0x4000, "Yearly "},
  };
  text->clear();
  for (const Word& word : kWords) {
    if (note.periodFlags & word.bit) text->append(word.text);
  }
  // Added last, so that a note with only unlisted bits, such as 0x2000, keeps an empty text.
  if (!text->empty()) text->insert(0, "On ");
  return 0;
}

int DescribeRepeatKind(const NoteRecord& note, std::string* text) {
  // The higher bits are ignored: 0x0307 is still "Weekly ".
  switch (note.periodMask & 0xFF) {
    case 6: *text = "Daily "; break;
    case 7: *text = "Weekly "; break;
    case 8: *text = "Monthly "; break;
    case 9: *text = "Yearly "; break;
    default: text->clear(); break;
  }
  return 0;
}

}  // namespace olm
