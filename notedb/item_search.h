// Searches over the items: by item id, number and text through the item
// match index (key 8: itemId, itemNumber, controlNumber), and every item in
// the item file's physical order.
//
// `item` is both the template and the result buffer, of `size` bytes (at
// least the 20-byte fixed part). Like the note searches these are walks:
// kSearchContinue goes on after the last item found (with the template of
// the walk's first call), and a walk stays correct when items change
// between its calls.
//
// Results: 0 with the item in `item`; 0 with control number 0 when no item
// of the wanted id and number exists; -1 at the end of the walk or on an
// engine error (logged), or when the found item is longer than `size`:
// *length then holds its stored length and `item` its fixed part, so the
// caller may read it by its control number into a larger buffer.
#ifndef NOTEDB_ITEM_SEARCH_H_
#define NOTEDB_ITEM_SEARCH_H_

#include <cstddef>
#include <cstdint>

namespace notedb {

// The first item at or after (kSearchBackwards: at or before) the
// template's (controlNumber, itemNumber, itemId) whose id and number equal
// the template's (0 is a wildcard forwards, as is -1 backwards, where 0
// counts as -1) and whose text matches the template's text (MatchText with
// the flags; typed values are compared behind their value headers) unless
// kSearchNoTemplate.
int MatchItem(uint8_t* item, unsigned flags, size_t size, uint32_t* length);
// MatchItem with a 480-byte buffer.
int MatchItemByNumber(uint8_t* item, unsigned flags, uint32_t* length);

// Every item in physical order (kSearchContinue for the next one); no
// template. At the end: control number 0 and -1, not logged.
int FindItem(uint8_t* item, unsigned flags, size_t size, uint32_t* length);

}  // namespace notedb

#endif  // NOTEDB_ITEM_SEARCH_H_
