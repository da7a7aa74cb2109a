#include "foundation/note_record.h"

#include <cstring>

#include "foundation/little_endian.h"
#include "platform/system/clock.h"

namespace olm {

void EncodeNoteRecord(const NoteRecord& n, uint8_t* out) {
  StoreI16(out, kNoteVersionOffset, n.version);
  StoreU16(out, kNoteGeneralFlagsOffset, n.generalFlags);
  StoreU32(out, kNoteControlNumberOffset, n.controlNumber);
  StoreU32(out, kNoteGroupIdOffset, n.groupId);
  StoreU32(out, kNoteEndTimeOffset, n.endTime);
  StoreU32(out, kNoteStartTimeOffset, n.startTime);
  StoreU32(out, kNoteDurationOffset, n.duration);
  StoreI16(out, kNoteStatusOffset, n.status);
  StoreU32(out, kNoteAbsoluteOffset, n.absolute);
  StoreU32(out, kNoteAlarmTimeOffset, n.alarmTime);
  StoreU32(out, kNoteDeferTimeOffset, n.deferTime);
  StoreU32(out, kNoteInstanceTimeOffset, n.instanceTime);
  StoreU32(out, kNotePostingTimeOffset, n.postingTime);
  StoreU32(out, kNoteSpareAOffset, n.spareA);
  StoreU32(out, kNoteSpareBOffset, n.spareB);
  StoreU32(out, kNoteOwnerIdOffset, n.ownerId);
  StoreU16(out, kNoteNoteIdOffset, n.noteId);
  StoreU16(out, kNoteInstanceOffset, n.instance);
  StoreI16(out, kNoteTypeOffset, n.type);
  std::memcpy(out + kNoteWhoOffset, n.who, sizeof n.who);
  std::memcpy(out + kNoteWhatOffset, n.what, sizeof n.what);
  std::memcpy(out + kNoteWhereOffset, n.where, sizeof n.where);
  std::memcpy(out + kNoteCommentOffset, n.comment, sizeof n.comment);
  std::memcpy(out + kNoteChimeToneOffset, n.chimeTone, sizeof n.chimeTone);
  StoreU32(out, kNoteMemoNumberOffset, n.memoNumber);
  StoreI16(out, kNotePriorityOffset, n.priority);
  StoreI16(out, kNoteGranularityOffset, n.granularity);
  StoreU32(out, kNotePeriodOffset, n.period);
  StoreU16(out, kNotePeriodFlagsOffset, n.periodFlags);
  StoreU16(out, kNotePeriodMaskOffset, n.periodMask);
  StoreU32(out, kNoteBackoffOffset, n.backoff);
  StoreU32(out, kNotePeriodCutoffOffset, n.periodCutoff);
  StoreI16(out, kNotePostTypeOffset, n.postType);
  StoreI16(out, kNoteChimeKindOffset, n.chimeKind);
  StoreU16(out, kNoteSpecialFlagsOffset, n.specialFlags);
  StoreU16(out, kNoteReserved454Offset, n.reserved454);
  StoreU16(out, kNoteReserved456Offset, n.reserved456);
  StoreU32(out, kNoteNetworkStampOffset, n.networkStamp);
  StoreU32(out, kNoteOriginatorStampOffset, n.originatorStamp);
  StoreU32(out, kNoteOriginatorIdOffset, n.originatorId);
  StoreI16(out, kNotePrivacyOffset, n.privacy);
  StoreU32(out, kNoteDistributionListIdOffset, n.distributionListId);
  StoreU32(out, kNoteReserved476Offset, n.reserved476);
}

NoteRecord DecodeNoteRecord(const uint8_t* in) {
  NoteRecord n;
  n.version = LoadI16(in, kNoteVersionOffset);
  n.generalFlags = LoadU16(in, kNoteGeneralFlagsOffset);
  n.controlNumber = LoadU32(in, kNoteControlNumberOffset);
  n.groupId = LoadU32(in, kNoteGroupIdOffset);
  n.endTime = LoadU32(in, kNoteEndTimeOffset);
  n.startTime = LoadU32(in, kNoteStartTimeOffset);
  n.duration = LoadU32(in, kNoteDurationOffset);
  n.status = LoadI16(in, kNoteStatusOffset);
  n.absolute = LoadU32(in, kNoteAbsoluteOffset);
  n.alarmTime = LoadU32(in, kNoteAlarmTimeOffset);
  n.deferTime = LoadU32(in, kNoteDeferTimeOffset);
  n.instanceTime = LoadU32(in, kNoteInstanceTimeOffset);
  n.postingTime = LoadU32(in, kNotePostingTimeOffset);
  n.spareA = LoadU32(in, kNoteSpareAOffset);
  n.spareB = LoadU32(in, kNoteSpareBOffset);
  n.ownerId = LoadU32(in, kNoteOwnerIdOffset);
  n.noteId = LoadU16(in, kNoteNoteIdOffset);
  n.instance = LoadU16(in, kNoteInstanceOffset);
  n.type = LoadI16(in, kNoteTypeOffset);
  std::memcpy(n.who, in + kNoteWhoOffset, sizeof n.who);
  std::memcpy(n.what, in + kNoteWhatOffset, sizeof n.what);
  std::memcpy(n.where, in + kNoteWhereOffset, sizeof n.where);
  std::memcpy(n.comment, in + kNoteCommentOffset, sizeof n.comment);
  std::memcpy(n.chimeTone, in + kNoteChimeToneOffset, sizeof n.chimeTone);
  n.memoNumber = LoadU32(in, kNoteMemoNumberOffset);
  n.priority = LoadI16(in, kNotePriorityOffset);
  n.granularity = LoadI16(in, kNoteGranularityOffset);
  n.period = LoadU32(in, kNotePeriodOffset);
  n.periodFlags = LoadU16(in, kNotePeriodFlagsOffset);
  n.periodMask = LoadU16(in, kNotePeriodMaskOffset);
  n.backoff = LoadU32(in, kNoteBackoffOffset);
  n.periodCutoff = LoadU32(in, kNotePeriodCutoffOffset);
  n.postType = LoadI16(in, kNotePostTypeOffset);
  n.chimeKind = LoadI16(in, kNoteChimeKindOffset);
  n.specialFlags = LoadU16(in, kNoteSpecialFlagsOffset);
  n.reserved454 = LoadU16(in, kNoteReserved454Offset);
  n.reserved456 = LoadU16(in, kNoteReserved456Offset);
  n.networkStamp = LoadU32(in, kNoteNetworkStampOffset);
  n.originatorStamp = LoadU32(in, kNoteOriginatorStampOffset);
  n.originatorId = LoadU32(in, kNoteOriginatorIdOffset);
  n.privacy = LoadI16(in, kNotePrivacyOffset);
  n.distributionListId = LoadU32(in, kNoteDistributionListIdOffset);
  n.reserved476 = LoadU32(in, kNoteReserved476Offset);
  return n;
}

int InitNoteRecord(NoteRecord* note) {
  *note = NoteRecord();
  note->version = kNoteRecordVersion;
  note->controlNumber = static_cast<uint32_t>(sys::Now());
  note->status = kStatusNew;
  note->type = kNoteAny;
  note->priority = -1;
  note->granularity = 2;
  note->postType = kPostNever;
  note->chimeKind = 8;
  return 0;
}

namespace {

// The set bit of a single note type; types outside the table count as 1.
int TypeBit(int type) {
  switch (type) {
    case 2:
      return 0x02;
    case 3:
      return 0x04;
    case 4:
      return 0x08;
    case 5:
      return 0x10;
    case 7:
      return 0x40;
    default:
      return 0x01;
  }
}

}  // namespace

bool NoteTypeMatches(int filter, int type) {
  if (filter == 0) return true;
  if ((filter & kNoteTypeSetBit) == 0) return filter == type;
  if (type & kNoteTypeSetBit) return ((filter & ~kNoteTypeSetBit) & (type & ~kNoteTypeSetBit)) != 0;
  return (filter & TypeBit(type)) != 0;
}

int FirstTypeOfSet(int type) {
  if (type == 0) return 0;
  if ((type & kNoteTypeSetBit) == 0) return type;
  static constexpr struct {
    int bit;
    int type;
  } kOrder[] = {{0x01, 1}, {0x02, 2}, {0x04, 3}, {0x08, 4}, {0x10, 5}, {0x40, 7}};
  for (const auto& entry : kOrder) {
    if (type & entry.bit) return entry.type;
  }
  return 0;
}

bool NoteRepeats(const NoteRecord& note) {
  return note.period != 0 || note.periodMask != 0 || note.periodFlags != 0;
}

bool IsNoteInstance(const NoteRecord& note) {
  return note.spareB != 0 || (note.spareB == 0 && note.controlNumber == 0);
}

uint32_t GetRepeatBaseTime(const NoteRecord& note) {
  return (note.specialFlags & kSpecialRepeatFromInstance) ? note.instanceTime : note.startTime;
}

}  // namespace olm
