#include "client/toolkit/typed_items.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "client/toolkit/control_states.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/profile_value.h"
#include "foundation/server_info.h"
#include "foundation/value_list.h"
#include "platform/system/byte_codec.h"

namespace olm {

namespace {

// Items travel as 480 bytes: the fixed part, then the value.
using ItemBytes = uint8_t[kItemPlainMaxLength];

// The name's place in a typed value: valueCode bytes after the header.
// What a typed value written here holds: the header, then the profile
// value, whose name lies 32 bytes in.
constexpr uint16_t kTypedNameCode = kItemValueHeaderSize + kProfileNameOffset;  // 56

// An empty text item of `kind`, item number 0 and control number `number`.
void Template(int kind, uint32_t number, ItemBytes item) {
  std::memset(item, 0, kItemPlainMaxLength);
  InitItemRecord(item, kItemPlainMaxLength);
  ItemFixedPart fixed = DecodeItemFixedPart(item);
  fixed.itemId = static_cast<int16_t>(kind);
  fixed.itemNumber = 0;
  fixed.controlNumber = number;
  EncodeItemFixedPart(fixed, item);
}

// Where the item's name lies and how many bytes it may take, inside the
// 480 bytes: after the value header by valueCode for a typed value (a code
// that points outside gives no room), else the whole value.
size_t NameOffset(const ItemBytes item, size_t* room) {
  if (IsTypedItem(item, kItemPlainMaxLength)) {
    const size_t offset = kItemValueOffset + DecodeItemValueHeader(item + kItemValueOffset).valueCode;
    *room = offset < kItemPlainMaxLength ? kItemPlainMaxLength - offset : 0;
    return offset;
  }
  *room = kItemPlainMaxLength - kItemValueOffset;
  return kItemValueOffset;
}

std::string ItemName(const ItemBytes item) {
  size_t room = 0;
  const size_t offset = NameOffset(item, &room);
  if (room == 0) return std::string();
  return std::string(FieldText(reinterpret_cast<const char*>(item + offset), room));
}

void SetItemName(ItemBytes item, std::string_view name) {
  size_t room = 0;
  const size_t offset = NameOffset(item, &room);
  // A name written here never runs into the fields behind the profile
  // value's name.
  if (IsTypedItem(item, kItemPlainMaxLength)) room = std::min(room, sizeof(ProfileValue::profileName));
  if (room == 0) return;
  SetFieldText(reinterpret_cast<char*>(item + offset), room, name);
}

uint32_t ControlNumberOf(const ItemBytes item) { return DecodeItemFixedPart(item).controlNumber; }

}  // namespace

int LookUpTypedItem(int kind, std::string* name, uint32_t* number, uint16_t* headerWord, uint16_t* valueWord) {
  ItemBytes item;
  Template(kind, *number, item);
  SetFieldText(reinterpret_cast<char*>(item + kItemValueOffset), kItemPlainMaxLength - kItemValueOffset, *name);
  int found = 0;
  const int rc = RequestItem(kMatchItem, &found, item, sizeof item);
  if (rc != 0 || !found || ControlNumberOf(item) == 0) {
    *number = 0;
    return 0;
  }
  *number = ControlNumberOf(item);
  *name = ItemName(item);
  uint16_t header = 0, value = 0;
  if (IsTypedItem(item, sizeof item)) {
    name->resize(std::min(name->size(), kind == kTypedItemGroup ? kGroupNameLength : kListNameLength));
    header = DecodeItemValueHeader(item + kItemValueOffset).word6;
    value = sys::LoadU16(item + kItemTypedValueOffset + kProfileWriterWordOffset);
  }
  if (headerWord) *headerWord = header;
  if (valueWord) *valueWord = value;
  return 0;
}

int AddTypedItem(int kind, uint8_t profileKind, uint16_t value, std::string_view name, uint32_t* number) {
  ItemBytes item;
  // A number from the clock, above any this process gave before: two items
  // added within one second still get numbers of their own.
  Template(kind, NextItemControlNumber(false, false), item);
  if (value != 0) {
    uint8_t* header = item + kItemValueOffset;
    InitItemValueHeader(header, kItemPlainMaxLength - kItemValueOffset);
    ItemValueHeader h = DecodeItemValueHeader(header);
    h.valueCode = kTypedNameCode;
    h.valueLength = kProfileValueSize;
    EncodeItemValueHeader(h, header);
    ProfileValue profile;
    InitProfileValue(&profile, profileKind);
    profile.subjectId = static_cast<uint32_t>(kind);
    profile.writerWord = value;
    SetFieldText(profile.profileName, name);
    EncodeProfileValue(profile, item + kItemTypedValueOffset);
  } else {
    SetItemName(item, name);
  }
  const int rc = SendItem(kAddItem, item, sizeof item);
  if (rc != 0) {
    LogMessage("Can't add profile item: %d", rc);
    *number = 0;
    return rc;
  }
  // Found again by its name. Names that begin with it may have been there
  // first, so the walk goes on to the item whose name is exactly it, and
  // settles for the first match only when there is none.
  std::optional<uint32_t> first;
  std::string wanted(name);
  for (uint32_t from = 0;;) {
    std::string found = wanted;
    uint32_t at = from;
    LookUpTypedItem(kind, &found, &at, nullptr, nullptr);
    if (at == 0) break;
    if (!first) first = at;
    if (found == wanted) {
      *number = at;
      return 0;
    }
    from = at + 1;
  }
  *number = first.value_or(0);
  return 0;
}

int KillTypedItem(int kind, uint32_t number) {
  ItemBytes item;
  Template(kind, number, item);
  const int rc = SendItem(kDeleteItem, item, sizeof item);
  if (rc != 0) LogMessage("Can't kill typed item: %d", rc);
  return rc;
}

int RenameTypedItem(int kind, std::string_view name, uint32_t* number) {
  ItemBytes item;
  Template(kind, *number, item);
  int found = 0;
  int rc = RequestItem(kMatchItem, &found, item, sizeof item);
  // The match gives the first item at or above the number: another item
  // than the one asked for means that one is gone, and renaming the next
  // would change a name nobody asked to change.
  if (rc != 0 || !found || ControlNumberOf(item) != *number) {
    LogMessage("Can't get typed item to rename: %d", rc);
    return rc;
  }
  SetItemName(item, name);
  rc = SendItem(kUpdateItem, item, sizeof item);
  if (rc != 0) LogMessage("Can't rename typed item: %d", rc);
  return rc;
}

int GetTypedItemName(int kind, uint32_t number, std::string* name) {
  name->clear();
  ItemBytes item;
  Template(kind, number, item);
  int found = 0;
  const int rc = RequestItem(kReadItem, &found, item, sizeof item);
  if (rc != 0 || !found || ControlNumberOf(item) == 0) return 0;
  if (kind != 0 && DecodeItemFixedPart(item).itemId != kind) return 0;
  *name = ItemName(item);
  return 0;
}

int FillTypedItemList(HWND listBox, int kind, uint32_t select, uint32_t end, const char* extraText, uint32_t,
                      const uint8_t* valueList, size_t valueListSize) {
  const bool fromList = valueList && ValueListKindOf(valueList, valueListSize) == kValueListTagged;
  const std::string extra = extraText ? extraText : "";
  WinEnableWindowUpdate(listBox, FALSE);
  WinSendMsg(listBox, LM_DELETEALL, nullptr, nullptr);
  uint32_t j = 1;
  int next = 0;  // the next entry of the value list
  while (j != end) {
    std::string text;
    if (fromList) {
      if (std::optional<ValueListEntry> entry = GetValueListEntryAt(next++, valueList, valueListSize)) {
        j = entry->id;
        text = entry->name;
      } else {
        j = end;
        text = extra;
      }
    } else {
      const uint32_t from = j + 1;
      j = from;
      LookUpTypedItem(kind, &text, &j, nullptr, nullptr);
      // A keeper that answers below the number asked for would walk in
      // circles: that ends the walk like no further item.
      if (j != 0 && j < from) j = 0;
    }
    SHORT where = LIT_SORTASCENDING;
    if (j == 0) {
      j = end;
      text = extra;
      where = 0;  // at the top
    }
    if (text.empty()) continue;
    const LONG index = LONGFROMMR(WinSendMsg(listBox, LM_INSERTITEM, MPFROMSHORT(where), MPFROMP(text.c_str())));
    if (index < 0) continue;
    WinSendMsg(listBox, LM_SETITEMHANDLE, MPFROMLONG(index), MPFROMLONG(j));
    if (j == select) WinSendMsg(listBox, LM_SELECTITEM, MPFROMLONG(index), MPFROMLONG(TRUE));
  }
  const LONG selected = QueryListSelection(listBox);
  if (selected > 3) WinSendMsg(listBox, LM_SETTOPINDEX, MPFROMLONG(selected), nullptr);
  WinEnableWindowUpdate(listBox, TRUE);
  return 0;
}

}  // namespace olm
