/*
 * Converts note records between the struct and their fixed byte layout, fills in new notes, and
 * answers questions about a note's type, texts, repetition and times. Decoding takes the bytes as
 * they are; StoredNoteDamage is the check for stored bytes, testing the length, decoding, and then
 * looking at the text fields. Type filters come as 0, a single type number or a set of bits marked
 * by kNoteTypeSetBit, and NoteTypeMatches and FirstTypeOfSet both read that form. No state is kept
 * between calls.
 */
#include "foundation/note_record.h"

#include <cstring>
#include <utility>

#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"

namespace olm {

// Every field goes to its own named offset, so the struct's padding and the machine's byte order
// do not reach the record. A new field needs a line here and one in DecodeNoteRecord, or it is
// lost on the way through. The caller provides room for the whole record, as no size is passed.
void EncodeNoteRecord(const NoteRecord& n, uint8_t* out) {
  sys::StoreI16(out + kNoteVersionOffset, n.version);
  sys::StoreU16(out + kNoteGeneralFlagsOffset, n.generalFlags);
  sys::StoreU32(out + kNoteControlNumberOffset, n.controlNumber);
  sys::StoreU32(out + kNoteGroupIdOffset, n.groupId);
  sys::StoreU32(out + kNoteEndTimeOffset, n.endTime);
  sys::StoreU32(out + kNoteStartTimeOffset, n.startTime);
  sys::StoreU32(out + kNoteDurationOffset, n.duration);
  sys::StoreI16(out + kNoteStatusOffset, n.status);
  sys::StoreU32(out + kNoteAbsoluteOffset, n.absolute);
  sys::StoreU32(out + kNoteAlarmTimeOffset, n.alarmTime);
  sys::StoreU32(out + kNoteDeferTimeOffset, n.deferTime);
  sys::StoreU32(out + kNoteInstanceTimeOffset, n.instanceTime);
  sys::StoreU32(out + kNotePostingTimeOffset, n.postingTime);
  sys::StoreU32(out + kNoteSpareAOffset, n.spareA);
  sys::StoreU32(out + kNoteSpareBOffset, n.spareB);
  sys::StoreU32(out + kNoteOwnerIdOffset, n.ownerId);
  sys::StoreU16(out + kNoteNoteIdOffset, n.noteId);
  sys::StoreU16(out + kNoteInstanceOffset, n.instance);
  sys::StoreI16(out + kNoteTypeOffset, n.type);
  // Text fields are copied at full width, including whatever lies behind their zero byte.
  std::memcpy(out + kNoteWhoOffset, n.who, sizeof n.who);
  std::memcpy(out + kNoteWhatOffset, n.what, sizeof n.what);
  std::memcpy(out + kNoteWhereOffset, n.where, sizeof n.where);
  std::memcpy(out + kNoteCommentOffset, n.comment, sizeof n.comment);
  std::memcpy(out + kNoteChimeToneOffset, n.chimeTone, sizeof n.chimeTone);
  sys::StoreU32(out + kNoteMemoNumberOffset, n.memoNumber);
  sys::StoreI16(out + kNotePriorityOffset, n.priority);
  sys::StoreI16(out + kNoteGranularityOffset, n.granularity);
  sys::StoreU32(out + kNotePeriodOffset, n.period);
  sys::StoreU16(out + kNotePeriodFlagsOffset, n.periodFlags);
  sys::StoreU16(out + kNotePeriodMaskOffset, n.periodMask);
  sys::StoreU32(out + kNoteBackoffOffset, n.backoff);
  sys::StoreU32(out + kNotePeriodCutoffOffset, n.periodCutoff);
  sys::StoreI16(out + kNotePostTypeOffset, n.postType);
  sys::StoreI16(out + kNoteChimeKindOffset, n.chimeKind);
  sys::StoreU16(out + kNoteSpecialFlagsOffset, n.specialFlags);
  sys::StoreU16(out + kNoteReserved454Offset, n.reserved454);
  sys::StoreU16(out + kNoteReserved456Offset, n.reserved456);
  sys::StoreU32(out + kNoteNetworkStampOffset, n.networkStamp);
  sys::StoreU32(out + kNoteOriginatorStampOffset, n.originatorStamp);
  sys::StoreU32(out + kNoteOriginatorIdOffset, n.originatorId);
  sys::StoreI16(out + kNotePrivacyOffset, n.privacy);
  sys::StoreU32(out + kNoteDistributionListIdOffset, n.distributionListId);
  sys::StoreU32(out + kNoteReserved476Offset, n.reserved476);
}

// Reads at fixed offsets without knowing the length, so the caller must have a whole record. The
// texts may arrive without a zero byte; NoteTextsEndInTheirFields detects that and EndNoteTexts
// repairs it, and one of them has to run before a field is used as a C string.
NoteRecord DecodeNoteRecord(const uint8_t* in) {
  NoteRecord n;
  n.version = sys::LoadI16(in + kNoteVersionOffset);
  n.generalFlags = sys::LoadU16(in + kNoteGeneralFlagsOffset);
  n.controlNumber = sys::LoadU32(in + kNoteControlNumberOffset);
  n.groupId = sys::LoadU32(in + kNoteGroupIdOffset);
  n.endTime = sys::LoadU32(in + kNoteEndTimeOffset);
  n.startTime = sys::LoadU32(in + kNoteStartTimeOffset);
  n.duration = sys::LoadU32(in + kNoteDurationOffset);
  n.status = sys::LoadI16(in + kNoteStatusOffset);
  n.absolute = sys::LoadU32(in + kNoteAbsoluteOffset);
  n.alarmTime = sys::LoadU32(in + kNoteAlarmTimeOffset);
  n.deferTime = sys::LoadU32(in + kNoteDeferTimeOffset);
  n.instanceTime = sys::LoadU32(in + kNoteInstanceTimeOffset);
  n.postingTime = sys::LoadU32(in + kNotePostingTimeOffset);
  n.spareA = sys::LoadU32(in + kNoteSpareAOffset);
  n.spareB = sys::LoadU32(in + kNoteSpareBOffset);
  n.ownerId = sys::LoadU32(in + kNoteOwnerIdOffset);
  n.noteId = sys::LoadU16(in + kNoteNoteIdOffset);
  n.instance = sys::LoadU16(in + kNoteInstanceOffset);
  n.type = sys::LoadI16(in + kNoteTypeOffset);
  std::memcpy(n.who, in + kNoteWhoOffset, sizeof n.who);
  std::memcpy(n.what, in + kNoteWhatOffset, sizeof n.what);
  std::memcpy(n.where, in + kNoteWhereOffset, sizeof n.where);
  std::memcpy(n.comment, in + kNoteCommentOffset, sizeof n.comment);
  std::memcpy(n.chimeTone, in + kNoteChimeToneOffset, sizeof n.chimeTone);
  n.memoNumber = sys::LoadU32(in + kNoteMemoNumberOffset);
  n.priority = sys::LoadI16(in + kNotePriorityOffset);
  n.granularity = sys::LoadI16(in + kNoteGranularityOffset);
  n.period = sys::LoadU32(in + kNotePeriodOffset);
  n.periodFlags = sys::LoadU16(in + kNotePeriodFlagsOffset);
  n.periodMask = sys::LoadU16(in + kNotePeriodMaskOffset);
  n.backoff = sys::LoadU32(in + kNoteBackoffOffset);
  n.periodCutoff = sys::LoadU32(in + kNotePeriodCutoffOffset);
  n.postType = sys::LoadI16(in + kNotePostTypeOffset);
  n.chimeKind = sys::LoadI16(in + kNoteChimeKindOffset);
  n.specialFlags = sys::LoadU16(in + kNoteSpecialFlagsOffset);
  n.reserved454 = sys::LoadU16(in + kNoteReserved454Offset);
  n.reserved456 = sys::LoadU16(in + kNoteReserved456Offset);
  n.networkStamp = sys::LoadU32(in + kNoteNetworkStampOffset);
  n.originatorStamp = sys::LoadU32(in + kNoteOriginatorStampOffset);
  n.originatorId = sys::LoadU32(in + kNoteOriginatorIdOffset);
  n.privacy = sys::LoadI16(in + kNotePrivacyOffset);
  n.distributionListId = sys::LoadU32(in + kNoteDistributionListIdOffset);
  n.reserved476 = sys::LoadU32(in + kNoteReserved476Offset);
  return n;
}

int InitNoteRecord(NoteRecord* note) {
  *note = NoteRecord();
  // The note has just been reset as a whole, so fields not set below hold the struct's defaults
  // and nothing of the caller's old note.
  note->version = kNoteRecordVersion;
  // The clock value is cut to 32 bits. It also matters to IsNoteInstance, which takes a note with
  // control number 0 for an instance.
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
  // For the types listed, the bit is 1 shifted left by type - 1: type 4 gives 0x08 and type 7
  // gives 0x40. Type 6 has no case, so 0x20 is never returned.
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
    // Type 1 has no case of its own and gets its proper bit here.
    default:
      return 0x01;
  }
}

}  // namespace

bool NoteTypeMatches(int filter, int type) {
  if (filter == 0) return true;
  // A single-type filter is compared as a plain number, so it does not match a set, even one that
  // contains that type.
  if ((filter & kNoteTypeSetBit) == 0) return filter == type;
  // Two sets match when they share a type. The marker bit is removed first, as both sides carry it
  // and any two sets would otherwise match.
  if (type & kNoteTypeSetBit) return ((filter & ~kNoteTypeSetBit) & (type & ~kNoteTypeSetBit)) != 0;
  // With the bits 0x02 and 0x08 in the filter, type 4 (0x08) matches and type 3 (0x04) does not.
  return (filter & TypeBit(type)) != 0;
}

// A value that is no set comes back unchanged. For a set the table is walked from the lowest bit
// up, so the bits 0x04 and 0x10 together give type 3.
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
  // A set with none of the table's bits ends as 0, which NoteTypeMatches would read as a filter
  // that lets everything through.
  return 0;
}

// One nonzero field of the three is enough, so a note stops repeating only when all of them are
// cleared.
bool NoteRepeats(const NoteRecord& note) {
  return note.period != 0 || note.periodMask != 0 || note.periodFlags != 0;
}

namespace {

// Calls `visit(field, size)` for every text field of a note, in record
// order; stops at the first call that returns false.
template <typename Note, typename Visit>
bool ForEachNoteText(Note& note, Visit visit) {
  // The chain of && gives both the order and the early stop. The note's type is a template
  // parameter so that the same list serves the read-only check and the repair; a new text field
  // added here is covered by both.
  return visit(note.who, sizeof note.who) && visit(note.what, sizeof note.what) &&
         visit(note.where, sizeof note.where) && visit(note.comment, sizeof note.comment) &&
         visit(note.chimeTone, sizeof note.chimeTone);
}

// The search is bounded by the field, where strlen would run on into the neighbouring field.
bool TextEndsInField(const char* field, size_t size) { return std::memchr(field, 0, size) != nullptr; }

}  // namespace

bool NoteTextsEndInTheirFields(const NoteRecord& note) {
  return ForEachNoteText(note, [](const char* field, size_t size) { return TextEndsInField(field, size); });
}

// Changes only fields that lack a zero byte, and returns true when at least one lost its last
// character; a second call on the same note returns false.
bool EndNoteTexts(NoteRecord* note) {
  bool cut = false;
  ForEachNoteText(*note, [&cut](char* field, size_t size) {
    if (!TextEndsInField(field, size)) {
      // The zero takes the place of the last character, so a full field of size n keeps its first
      // n - 1 characters.
      field[size - 1] = 0;
      cut = true;
    }
    // True in every case, because false would end the walk and leave the later fields unrepaired.
    return true;
  });
  return cut;
}

const char* StoredNoteDamage(const uint8_t* record, size_t length) {
  // Must come first: DecodeNoteRecord has no length to go by and would read past a record that is
  // too short.
  if (length != kNoteRecordSize) return "it is not as long as a note";
  if (!NoteTextsEndInTheirFields(DecodeNoteRecord(record))) return "a text of it has no end";
  return nullptr;
}

// In effect, a note is no instance only when spareB is 0 and the control number is not; either a
// nonzero spareB or a zero control number makes it one.
bool IsNoteInstance(const NoteRecord& note) {
  return note.spareB != 0 || (note.spareB == 0 && note.controlNumber == 0);
}

// The flag alone decides, and the chosen time is returned as it stands, even when it is 0.
uint32_t GetRepeatBaseTime(const NoteRecord& note) {
  return (note.specialFlags & kSpecialRepeatFromInstance) ? note.instanceTime : note.startTime;
}

// Base 1000 with k = 3 gives 1000 / 4 + 1000 % 256 = 250 + 232 = 482; k = 0 gives 1000 + 232 =
// 1232. k has to be 0 or more, since -1 would make the divisor 0. The arithmetic is unsigned, so a
// sum past 32 bits wraps round, and different k can give the same number: for base 0 the result is
// 0 throughout.
uint32_t InstanceNumberCandidate(uint32_t base, int k) { return base / static_cast<uint32_t>(k + 1) + base % 256; }

}  // namespace olm
