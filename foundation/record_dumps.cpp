/*
 * Writes a note or an item to the diagnostic log as a run of separate entries. Both dumps take the
 * critical section first and hold it until they return, so the check that the log is open and all
 * the entries fall under one lock. DumpItemRecord works on raw bytes and compares `size` with each
 * part's end before decoding that part.
 */
#include "foundation/record_dumps.h"

#include <cstring>
#include <string>

#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "platform/system/critical_section.h"

namespace olm {

int DumpNoteRecord(const NoteRecord& n) {
  sys::CriticalSection lock;
  if (!IsLogOpen()) return 0;
  WriteLogText("\nNote Dump\n");
  LogWithValue("Version\n", n.version);
  LogWithUnsigned("Control number\n", n.controlNumber);
  LogWithUnsigned("Group ID\n", n.groupId);
  LogWithValue("Status:\n", n.status);
  LogWithUnsigned("Owner ID\n", n.ownerId);
  LogWithUnsigned("Note ID\n", n.noteId);
  LogWithUnsigned("Instance\n", n.instance);
  LogWithValue("Type\n", n.type);
  // The texts carry no labels, so only their order tells them apart: who, what, where, comment,
  // chime tone. The newline is written for each one, which keeps the line count the same whatever
  // the texts hold.
  for (std::string_view text : {FieldText(n.who), FieldText(n.what), FieldText(n.where), FieldText(n.comment),
                                FieldText(n.chimeTone)}) {
    WriteLogText(text);
    WriteLogText("\n");
  }
  LogWithUnsigned("Memo Number\n", n.memoNumber);
  LogWithValue("Priority\n", n.priority);
  LogWithUnsigned("Start time\n", n.startTime);
  LogWithUnsigned("End time\n", n.endTime);
  LogWithUnsigned("Duration\n", n.duration);
  LogWithUnsigned("Period\n", n.period);
  LogWithUnsigned("Backoff\n", n.backoff);
  LogWithUnsigned("Absolute\n", n.absolute);
  LogWithUnsigned("Alarm time\n", n.alarmTime);
  LogWithUnsigned("Defer time\n", n.deferTime);
  LogWithUnsigned("Instance time\n", n.instanceTime);
  LogWithUnsigned("Posting time\n", n.postingTime);
  LogWithUnsigned("Spare A\n", n.spareA);
  LogWithUnsigned("Spare B\n", n.spareB);
  LogWithUnsigned("General flags\n", n.generalFlags);
  LogWithUnsigned("Special flags\n", n.specialFlags);
  LogWithUnsigned("Period flags\n", n.periodFlags);
  LogWithUnsigned("Period mask\n", n.periodMask);
  LogWithValue("Post type\n", n.postType);
  LogWithValue("Granularity\n", n.granularity);
  LogWithUnsigned("Network stamp\n", n.networkStamp);
  LogWithUnsigned("Originator stamp\n", n.originatorStamp);
  LogWithUnsigned("OriginatorID\n", n.originatorId);
  LogWithValue("Privacy\n", n.privacy);
  return 0;
}

int DumpItemRecord(const uint8_t* item, size_t size) {
  sys::CriticalSection lock;
  if (!IsLogOpen()) return 0;
  WriteLogText("\nItem Dump\n");
  // DecodeItemFixedPart is given no length, so the size must be checked before it is called.
  if (size < kItemFixedPartSize) {
    LogWithUnsigned("Item too short to dump\n", static_cast<uint32_t>(size));
    return 0;
  }
  const ItemFixedPart f = DecodeItemFixedPart(item);
  LogWithValue("Version\n", f.version);
  LogWithUnsigned("General flags\n", f.generalFlags);
  LogWithUnsigned("Control number\n", f.controlNumber);
  LogWithValue("Item number\n", f.itemNumber);
  LogWithValue("Item ID\n", f.itemId);
  LogWithUnsigned("OwnerID\n", f.ownerId);
  LogWithValue("Server stamp\n", static_cast<int32_t>(f.serverStamp));
  if (IsTypedItem(item, size)) {
    // A typed item can end inside its value header. The fixed part is already logged by then, and
    // the dump stops here instead of decoding bytes beyond the item.
    if (size < kItemTypedValueOffset) {
      LogWithUnsigned("Item too short to dump\n", static_cast<uint32_t>(size));
      return 0;
    }
    const ItemValueHeader h = DecodeItemValueHeader(item + kItemValueOffset);
    LogWithValue("Value type\n", h.valueType);
    LogWithUnsigned("Value length\n", h.valueLength);
  } else if (size > kItemValueOffset) {
    // The field length is what remains of the item after kItemValueOffset, which bounds the text
    // by the item's own end. An item that ends at that offset gets no text entry.
    const std::string_view text = FieldText(reinterpret_cast<const char*>(item + kItemValueOffset),
                                            size - kItemValueOffset);
    // Only the label is cut: a text of 120 characters is logged with its first 50 and the length
    // 120. The copy is needed because a string_view cannot take the added newline.
    std::string label(text.substr(0, 50));
    label += '\n';
    LogWithUnsigned(label, static_cast<uint32_t>(text.size()));
  }
  return 0;
}

}  // namespace olm
