// The note record: one 480-byte little-endian record (version 90) that is
// a stored note, a search or view template, an entry of the service's list
// of active notes and the payload of every note request.
//
// NoteRecord is the decoded form; EncodeNoteRecord and DecodeNoteRecord
// move it to and from its exact byte layout, whose offsets are fixed below
// and checked at compile time. Decoding keeps every byte of the text
// fields (also what lies behind a terminator), so decode and encode give
// back the same 480 bytes. Texts are read through FieldText
// (foundation/field_text.h), which never reads past a field.
//
// Times are unsigned seconds of the fixed zone (foundation/time_arithmetic.h);
// 0 is no time.
#ifndef FOUNDATION_NOTE_RECORD_H_
#define FOUNDATION_NOTE_RECORD_H_

#include <cstddef>
#include <cstdint>

namespace olm {

constexpr size_t kNoteRecordSize = 480;
constexpr int16_t kNoteRecordVersion = 90;

// startTime of a phone book entry.
constexpr uint32_t kPhoneBookStartTime = static_cast<uint32_t>(-10000);

// Bits of specialFlags.
enum NoteSpecialFlag : uint16_t {
  kSpecialFromInSpareA = 0x0001,         // time window's from-time in spareA
  kSpecialUntilInSpareB = 0x0002,        // time window's until-time in spareB
  kSpecialClearDeferOnPost = 0x0004,     // clear deferTime once when posted
  kSpecialClearedOnClose = 0x0008,
  kSpecialMarked = 0x0010,
  kSpecialSharedMemo = 0x0100,           // instances share the base note's memo
  kSpecialStartFromEnd = 0x0200,         // start taken from the end when normalised
  kSpecialEndKeepsDistance = 0x0400,
  kSpecialAlarmKeepsLead = 0x0800,
  kSpecialFileClosedCopy = 0x1000,       // closing an occurrence files a closed copy
  kSpecialRepeatFromInstance = 0x2000,   // next instance from instanceTime
  kSpecialOwnData = 0x4000,              // individually edited instance
  kSpecialRewriteInstances = 0x8000,     // sender asks for a full rewrite
};

// privacy bit: the posted reminder neither dials nor runs a program.
constexpr int16_t kPrivacyNoDialOrRun = 0x10;

// NoteType values and type sets: a type word with bit 0x100 names a set,
// one bit per type (0x01 type 1, 0x02 type 2, 0x04 type 3, 0x08 type 4,
// 0x10 type 5, 0x40 type 7). A type of 0 in a template means any type.
enum NoteType : int16_t {
  kNoteNotation = 1,
  kNoteAppointment = 2,
  kNoteMeeting = 3,
  kNotePhoneCall = 4,
  kNoteRunProgram = 5,
  kNoteToDo = 7,
  kNoteInternal = 8,
  kNoteAny = 9,
};
constexpr int kNoteTypeSetBit = 0x100;

enum NoteStatus : int16_t {
  kStatusNew = 1,
  kStatusScheduled = 2,
  kStatusAlarmPending = 3,
  kStatusAlarmPosted = 4,
  kStatusStartPending = 5,
  kStatusStartPosted = 6,
  kStatusDeferred = 7,
  kStatusDeferredPosted = 8,
  kStatusClosed = 9,
  kStatusKilled = 10,
  kStatusUnscheduled = 11,
  kStatusKilledInstance = 12,  // kept in its chain by the keeper
  kStatusDead = 13,            // control number may be reused
};

enum PostType : int16_t {
  kPostDetailed = 1,
  kPostSummary = 2,
  kPostChimeOnly = 3,
  kPostPrivate = 4,
  kPostNone = 5,
  kPostNever = 6,
};

struct NoteRecord {
  int16_t version = 0;
  uint16_t generalFlags = 0;
  uint32_t controlNumber = 0;
  uint32_t groupId = 0;
  uint32_t endTime = 0;
  uint32_t startTime = 0;  // kPhoneBookStartTime marks a phone book entry
  uint32_t duration = 0;
  int16_t status = 0;
  uint32_t absolute = 0;
  uint32_t alarmTime = 0;
  uint32_t deferTime = 0;
  uint32_t instanceTime = 0;
  uint32_t postingTime = 0;
  uint32_t spareA = 0;
  uint32_t spareB = 0;  // non-zero on an instance of a repeating note
  uint32_t ownerId = 0;
  uint16_t noteId = 0;
  uint16_t instance = 0;
  int16_t type = 0;
  char who[80] = {};
  char what[80] = {};
  char where[80] = {};
  char comment[80] = {};  // or the address of a phone book entry
  char chimeTone[40] = {};
  uint32_t memoNumber = 0;
  int16_t priority = 0;
  int16_t granularity = 0;  // TimeUnit
  uint32_t period = 0;
  uint16_t periodFlags = 0;
  uint16_t periodMask = 0;  // low byte repeat kind, high byte every-n count
  uint32_t backoff = 0;
  uint32_t periodCutoff = 0;
  int16_t postType = 0;
  int16_t chimeKind = 0;
  uint16_t specialFlags = 0;
  uint16_t reserved454 = 0;
  uint16_t reserved456 = 0;
  uint32_t networkStamp = 0;
  uint32_t originatorStamp = 0;
  uint32_t originatorId = 0;
  int16_t privacy = 0;
  uint32_t distributionListId = 0;
  uint32_t reserved476 = 0;
};

// Byte offsets of the fields in the encoded record.
enum NoteRecordOffset : size_t {
  kNoteVersionOffset = 0,
  kNoteGeneralFlagsOffset = 2,
  kNoteControlNumberOffset = 4,
  kNoteGroupIdOffset = 8,
  kNoteEndTimeOffset = 12,
  kNoteStartTimeOffset = 16,
  kNoteDurationOffset = 20,
  kNoteStatusOffset = 24,
  kNoteAbsoluteOffset = 26,
  kNoteAlarmTimeOffset = 30,
  kNoteDeferTimeOffset = 34,
  kNoteInstanceTimeOffset = 38,
  kNotePostingTimeOffset = 42,
  kNoteSpareAOffset = 46,
  kNoteSpareBOffset = 50,
  kNoteOwnerIdOffset = 54,
  kNoteNoteIdOffset = 58,
  kNoteInstanceOffset = 60,
  kNoteTypeOffset = 62,
  kNoteWhoOffset = 64,
  kNoteWhatOffset = 144,
  kNoteWhereOffset = 224,
  kNoteCommentOffset = 304,
  kNoteChimeToneOffset = 384,
  kNoteMemoNumberOffset = 424,
  kNotePriorityOffset = 428,
  kNoteGranularityOffset = 430,
  kNotePeriodOffset = 432,
  kNotePeriodFlagsOffset = 436,
  kNotePeriodMaskOffset = 438,
  kNoteBackoffOffset = 440,
  kNotePeriodCutoffOffset = 444,
  kNotePostTypeOffset = 448,
  kNoteChimeKindOffset = 450,
  kNoteSpecialFlagsOffset = 452,
  kNoteReserved454Offset = 454,
  kNoteReserved456Offset = 456,
  kNoteNetworkStampOffset = 458,
  kNoteOriginatorStampOffset = 462,
  kNoteOriginatorIdOffset = 466,
  kNotePrivacyOffset = 470,
  kNoteDistributionListIdOffset = 472,
  kNoteReserved476Offset = 476,
};

// Each field follows the one before it without a gap; the last ends at 480.
static_assert(kNoteGeneralFlagsOffset == kNoteVersionOffset + 2);
static_assert(kNoteControlNumberOffset == kNoteGeneralFlagsOffset + 2);
static_assert(kNoteGroupIdOffset == kNoteControlNumberOffset + 4);
static_assert(kNoteEndTimeOffset == kNoteGroupIdOffset + 4);
static_assert(kNoteStartTimeOffset == kNoteEndTimeOffset + 4);
static_assert(kNoteDurationOffset == kNoteStartTimeOffset + 4);
static_assert(kNoteStatusOffset == kNoteDurationOffset + 4);
static_assert(kNoteAbsoluteOffset == kNoteStatusOffset + 2);
static_assert(kNoteAlarmTimeOffset == kNoteAbsoluteOffset + 4);
static_assert(kNoteDeferTimeOffset == kNoteAlarmTimeOffset + 4);
static_assert(kNoteInstanceTimeOffset == kNoteDeferTimeOffset + 4);
static_assert(kNotePostingTimeOffset == kNoteInstanceTimeOffset + 4);
static_assert(kNoteSpareAOffset == kNotePostingTimeOffset + 4);
static_assert(kNoteSpareBOffset == kNoteSpareAOffset + 4);
static_assert(kNoteOwnerIdOffset == kNoteSpareBOffset + 4);
static_assert(kNoteNoteIdOffset == kNoteOwnerIdOffset + 4);
static_assert(kNoteInstanceOffset == kNoteNoteIdOffset + 2);
static_assert(kNoteTypeOffset == kNoteInstanceOffset + 2);
static_assert(kNoteWhoOffset == kNoteTypeOffset + 2);
static_assert(kNoteWhatOffset == kNoteWhoOffset + sizeof(NoteRecord::who));
static_assert(kNoteWhereOffset == kNoteWhatOffset + sizeof(NoteRecord::what));
static_assert(kNoteCommentOffset == kNoteWhereOffset + sizeof(NoteRecord::where));
static_assert(kNoteChimeToneOffset == kNoteCommentOffset + sizeof(NoteRecord::comment));
static_assert(kNoteMemoNumberOffset == kNoteChimeToneOffset + sizeof(NoteRecord::chimeTone));
static_assert(kNotePriorityOffset == kNoteMemoNumberOffset + 4);
static_assert(kNoteGranularityOffset == kNotePriorityOffset + 2);
static_assert(kNotePeriodOffset == kNoteGranularityOffset + 2);
static_assert(kNotePeriodFlagsOffset == kNotePeriodOffset + 4);
static_assert(kNotePeriodMaskOffset == kNotePeriodFlagsOffset + 2);
static_assert(kNoteBackoffOffset == kNotePeriodMaskOffset + 2);
static_assert(kNotePeriodCutoffOffset == kNoteBackoffOffset + 4);
static_assert(kNotePostTypeOffset == kNotePeriodCutoffOffset + 4);
static_assert(kNoteChimeKindOffset == kNotePostTypeOffset + 2);
static_assert(kNoteSpecialFlagsOffset == kNoteChimeKindOffset + 2);
static_assert(kNoteReserved454Offset == kNoteSpecialFlagsOffset + 2);
static_assert(kNoteReserved456Offset == kNoteReserved454Offset + 2);
static_assert(kNoteNetworkStampOffset == kNoteReserved456Offset + 2);
static_assert(kNoteOriginatorStampOffset == kNoteNetworkStampOffset + 4);
static_assert(kNoteOriginatorIdOffset == kNoteOriginatorStampOffset + 4);
static_assert(kNotePrivacyOffset == kNoteOriginatorIdOffset + 4);
static_assert(kNoteDistributionListIdOffset == kNotePrivacyOffset + 2);
static_assert(kNoteReserved476Offset == kNoteDistributionListIdOffset + 4);
static_assert(kNoteReserved476Offset + 4 == kNoteRecordSize);

// Writes the 480 encoded bytes to `out`.
void EncodeNoteRecord(const NoteRecord& note, uint8_t* out);
// Reads 480 encoded bytes; the caller has checked that they exist.
NoteRecord DecodeNoteRecord(const uint8_t* in);

// Fills the note with its initial values: version 90, controlNumber = now,
// status 1, type 9, priority -1, granularity 2, postType 6, chimeKind 8,
// every other field 0 and every text empty. Result 0.
int InitNoteRecord(NoteRecord* note);

// True when a note of type `type` matches the type filter `filter` (0
// matches everything; a set matches the types of its bits; a type outside
// the table counts as type 1).
bool NoteTypeMatches(int filter, int type);

// The first note type of a set (lowest bit first); a plain type unchanged;
// 0 for 0 and for a set without a known bit.
int FirstTypeOfSet(int type);

// True when every text field (who, what, where, comment, chimeTone) holds
// its zero byte. Every program of the system writes texts so
// (SetFieldText); a text that runs to its field's end is damage.
bool NoteTextsEndInTheirFields(const NoteRecord& note);

// Ends every text that runs to its field's end at the field's last byte,
// as SetFieldText cuts a text that does not fit: afterwards
// NoteTextsEndInTheirFields holds. True when a text was cut. Where a note
// enters the service or the keeper from another process, it is cut so:
// the note is kept, never stored as damage.
bool EndNoteTexts(NoteRecord* note);

// Why `length` bytes read from the note file cannot be a note as a program
// of the system stores one; nullptr when they can: a note is 480 bytes and
// ends every text in its field.
const char* StoredNoteDamage(const uint8_t* record, size_t length);

// True when period, periodMask or periodFlags is non-zero.
bool NoteRepeats(const NoteRecord& note);

// True when spareB is set, or when spareB and controlNumber are both 0.
bool IsNoteInstance(const NoteRecord& note);

// instanceTime when specialFlags holds kSpecialRepeatFromInstance, else
// startTime.
uint32_t GetRepeatBaseTime(const NoteRecord& note);

// The k-th candidate control number (k >= 1) for an instance of the
// repeating note numbered `base`: base / (k + 1) + base % 256. Since
// control numbers are times, the candidates lie far below the numbers the
// service gives new notes.
uint32_t InstanceNumberCandidate(uint32_t base, int k);

}  // namespace olm

#endif  // FOUNDATION_NOTE_RECORD_H_
