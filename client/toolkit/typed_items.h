// Groups and named lists, kept by the keeper as items of the item file:
// item kind 4 (group) or 5 (named list), item number 0, the item's control
// number its number (the group id notes carry in groupId), and its name as
// a plain text or inside a typed value (an ItemValueHeader and a
// ProfileValue whose name lies valueCode bytes after the header).
//
// Every operation is one or two item requests through the service
// (foundation/note_requests.h). Lookups never report an error: a failed
// request reads as no item found. The storing operations log their
// failure and return it; nothing is retried.
#ifndef CLIENT_TOOLKIT_TYPED_ITEMS_H_
#define CLIENT_TOOLKIT_TYPED_ITEMS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gui/pm.h"

namespace olm {

constexpr int kTypedItemGroup = 4;
constexpr int kTypedItemNamedList = 5;

// A looked-up name inside a typed value is cut to this many characters.
constexpr size_t kGroupNameLength = 32;
constexpr size_t kListNameLength = 20;

// The first item of `kind` whose number is at or above *number and whose
// name begins with *name (case ignored; an empty name matches every
// name). Found: *number = its number, *name = its name, and for a typed
// value *headerWord = the header's word at offset 6 and *valueWord = the
// profile value's value word (0 and 0 for a plain text). Not found (or a
// failed request): *number = 0, the rest unchanged. Either word may be
// null. Result 0.
int LookUpTypedItem(int kind, std::string* name, uint32_t* number, uint16_t* headerWord, uint16_t* valueWord);

// Adds an item named `name`: a plain text when `value` is 0, else a typed
// value of `profileKind` carrying `value`. *number = the new item's number
// (0 when it cannot be found again). Result 0, or the storing error
// (logged "Can't add profile item: %d").
int AddTypedItem(int kind, uint8_t profileKind, uint16_t value, std::string_view name, uint32_t* number);

// Deletes item `number`. Result 0, or the error (logged "Can't kill typed
// item: %d").
int KillTypedItem(int kind, uint32_t number);

// Gives item *number of `kind` the name `name`, keeping the rest of it.
// An item that is not there is logged "Can't get typed item to rename: %d"
// (0 when nothing was found) and nothing changes. Result 0 or the last
// error (an update failure is logged "Can't rename typed item: %d").
int RenameTypedItem(int kind, std::string_view name, uint32_t* number);

// The name of item `number` (not cut); empty when there is none, or when
// `kind` is not 0 and the item is of another kind. Result 0.
int GetTypedItemName(int kind, uint32_t number, std::string* name);

// Fills a list box with the items of `kind` (or with the entries of
// `valueList` when it is a value list of kind 2), each with its number as
// the item handle: names in ascending order and, once the items run out,
// `extraText` (when not empty; handle `end`) at the top. The item numbered
// `select` is selected, and made the top line when it lies below the
// fourth. `end` is the number that ends the walk; `extraValue` is not
// used. Window updates are off while it fills. Result 0.
int FillTypedItemList(HWND listBox, int kind, uint32_t select, uint32_t end, const char* extraText,
                      uint32_t extraValue, const uint8_t* valueList, size_t valueListSize);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_TYPED_ITEMS_H_
