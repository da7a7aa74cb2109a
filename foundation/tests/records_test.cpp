/*
 * Holds the byte layout and the starting values of notes, items, profile values and import/export
 * options to fixed numbers. The layout tests fill a record, encode it into a buffer and read
 * single offsets back; the note and profile tests also decode and encode again and compare both
 * buffers. Other tests cover rules on top of the layout: sets of note types, what counts as
 * repeating, the length of an item, and texts without a terminator. The clock is shared by the
 * whole process, so a test that fixes it hands it back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/import_export_options.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "foundation/profile_value.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

// Offsets below are written as plain numbers on purpose: they are the file
// and queue format, checked independently of the constants in the headers.

TEST(NoteRecord, EveryFieldLandsAtItsOffset) {
  // Values such as 0x03040506 have a different number in each byte, so a wrong byte order or a
  // shifted field shows up as a wrong value. The version of -2 and the priority of -1 check that
  // negative 16-bit values are stored as 0xFFFE and 0xFFFF.
  NoteRecord n;
  n.version = -2;
  n.generalFlags = 0x0102;
  n.controlNumber = 0x03040506;
  n.groupId = 0x0708090A;
  n.endTime = 0x11121314;
  // Expected at offset 16 as 0xFFFFD8F0, which is -10000 when read as a signed 32-bit number.
  n.startTime = kPhoneBookStartTime;
  n.duration = 0x21222324;
  n.status = 0x2526;
  n.absolute = 0x31323334;
  n.alarmTime = 0x41424344;
  n.deferTime = 0x51525354;
  n.instanceTime = 0x61626364;
  n.postingTime = 0x71727374;
  n.spareA = 0x81828384;
  n.spareB = 0x91929394;
  n.ownerId = 0xA1A2A3A4;
  n.noteId = 0xB1B2;
  n.instance = 0xB3B4;
  n.type = 0x0144;
  SetFieldText(n.who, "who");
  SetFieldText(n.what, "what");
  SetFieldText(n.where, "where");
  SetFieldText(n.comment, "comment");
  SetFieldText(n.chimeTone, "T1800<CAB");
  n.memoNumber = 0xC1C2C3C4;
  n.priority = -1;
  n.granularity = 6;
  n.period = 0xD1D2D3D4;
  n.periodFlags = 0xD5D6;
  n.periodMask = 0xD7D8;
  n.backoff = 0xE1E2E3E4;
  n.periodCutoff = 0xE5E6E7E8;
  n.postType = 0x0506;
  n.chimeKind = 0x0708;
  n.specialFlags = 0xF1F2;
  n.reserved454 = 0xF3F4;
  n.reserved456 = 0xF5F6;
  n.networkStamp = 0x12345678;
  n.originatorStamp = 0x23456789;
  n.originatorId = 0x3456789A;
  n.privacy = 0x10;
  n.distributionListId = 0x456789AB;
  n.reserved476 = 0x56789ABC;

  uint8_t b[kNoteRecordSize];
  // The fill makes a byte the encoder leaves out visible: it would still be 0xEE instead of the
  // field's value or the zero behind a text.
  std::memset(b, 0xEE, sizeof b);
  EncodeNoteRecord(n, b);
  // Together with the text table below, these entries cover bytes 0 to 479 without a gap or
  // overlap. Several 4-byte fields lie at offsets not divisible by four, such as 26 and 30, so the
  // stored form has no padding that a compiler might add to a struct.
  const struct {
    size_t offset;
    int width;
    uint32_t value;
  } fields[] = {
      {0, 2, 0xFFFE},       {2, 2, 0x0102},       {4, 4, 0x03040506},   {8, 4, 0x0708090A},   {12, 4, 0x11121314},
      {16, 4, 0xFFFFD8F0},  {20, 4, 0x21222324},  {24, 2, 0x2526},      {26, 4, 0x31323334},  {30, 4, 0x41424344},
      {34, 4, 0x51525354},  {38, 4, 0x61626364},  {42, 4, 0x71727374},  {46, 4, 0x81828384},  {50, 4, 0x91929394},
      {54, 4, 0xA1A2A3A4},  {58, 2, 0xB1B2},      {60, 2, 0xB3B4},      {62, 2, 0x0144},      {424, 4, 0xC1C2C3C4},
      {428, 2, 0xFFFF},     {430, 2, 6},          {432, 4, 0xD1D2D3D4}, {436, 2, 0xD5D6},     {438, 2, 0xD7D8},
      {440, 4, 0xE1E2E3E4}, {444, 4, 0xE5E6E7E8}, {448, 2, 0x0506},     {450, 2, 0x0708},     {452, 2, 0xF1F2},
      {454, 2, 0xF3F4},     {456, 2, 0xF5F6},     {458, 4, 0x12345678}, {462, 4, 0x23456789}, {466, 4, 0x3456789A},
      {470, 2, 0x10},       {472, 4, 0x456789AB}, {476, 4, 0x56789ABC},
  };
  for (const auto& f : fields) {
    const uint32_t stored = f.width == 2 ? sys::LoadU16(b + f.offset) : sys::LoadU32(b + f.offset);
    EXPECT_EQ(stored, f.value) << "offset " << f.offset;
  }
  // Little-endian: the low byte first.
  EXPECT_EQ(b[4], 0x06);
  EXPECT_EQ(b[7], 0x03);
  const struct {
    size_t offset;
    size_t size;
    const char* text;
  } texts[] = {{64, 80, "who"}, {144, 80, "what"}, {224, 80, "where"}, {304, 80, "comment"}, {384, 40, "T1800<CAB"}};
  for (const auto& t : texts) {
    EXPECT_STREQ(reinterpret_cast<const char*>(b + t.offset), t.text);
    // Starts at the terminator and runs to the end of the field, so the whole rest must be zero:
    // for "who" these are bytes 67 to 143.
    for (size_t i = std::strlen(t.text); i < t.size; ++i) ASSERT_EQ(b[t.offset + i], 0) << t.offset + i;
  }

  // Decoding gives the same record back, byte for byte.
  const NoteRecord back = DecodeNoteRecord(b);
  // Encoding the decoded record again reveals a field that the decoder drops or cuts, including
  // the reserved ones.
  uint8_t again[kNoteRecordSize];
  EncodeNoteRecord(back, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
  EXPECT_EQ(back.startTime, kPhoneBookStartTime);
  EXPECT_EQ(back.priority, -1);
  EXPECT_EQ(FieldText(back.comment), "comment");
}

TEST(NoteRecord, DecodeKeepsBytesBehindTerminatorsAndBoundsTexts) {
  uint8_t b[kNoteRecordSize];
  std::memset(b, 'x', sizeof b);  // no text field holds a terminator
  b[64 + 3] = 0;                  // "xxx" then junk behind the zero
  const NoteRecord n = DecodeNoteRecord(b);
  EXPECT_EQ(FieldText(n.who), "xxx");
  EXPECT_EQ(FieldText(n.what).size(), 80u);
  EXPECT_EQ(FieldText(n.chimeTone).size(), 40u);
  uint8_t again[kNoteRecordSize];
  EncodeNoteRecord(n, again);
  // The junk behind the zero at offset 67 must survive as well, so decoding has to copy whole
  // fields and not stop at the terminator.
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

TEST(NoteRecord, InitNoteRecord) {
  // Fixes the time that becomes the control number.
  sys::SetFixedNow(900000000);
  NoteRecord n;
  // Leftovers in two fields show that the initialiser clears a used record and does not count on a
  // fresh one.
  SetFieldText(n.who, "left over");
  n.period = 5;
  EXPECT_EQ(InitNoteRecord(&n), 0);
  // Back to the real clock, or later tests would see the fixed time.
  sys::SetNowSource(nullptr);
  uint8_t b[kNoteRecordSize];
  EncodeNoteRecord(n, b);
  // All bytes not stored below must be zero. By the offsets of the layout test these are version
  // 90, the control number, status 1, type 9, priority -1, granularity 2, post type 6 and chime
  // kind 8.
  uint8_t expected[kNoteRecordSize] = {};
  sys::StoreU16(expected, 90);
  sys::StoreU32(expected + 4, 900000000);
  sys::StoreU16(expected + 24, 1);
  sys::StoreU16(expected + 62, 9);
  sys::StoreU16(expected + 428, 0xFFFF);
  sys::StoreU16(expected + 430, 2);
  sys::StoreU16(expected + 448, 6);
  sys::StoreU16(expected + 450, 8);
  EXPECT_EQ(std::memcmp(b, expected, sizeof b), 0);
}

TEST(NoteRecord, NoteTypeMatches) {
  // A value with bit 0x100 is a set whose low bits stand for types: 0x04 for 3, 0x10 for 5, 0x40
  // for 7. A filter of 0 matches, a plain filter needs the equal type, and two sets match when
  // they share a bit: 0x106 and 0x104 share 0x04, 0x102 and 0x140 share none. A plain filter does
  // not look into a set, so 3 does not match 0x104.
  const struct {
    int filter, type;
    bool expected;
  } cases[] = {
      {0, 4, true},         {0x101, 9, true},     // a type outside the table counts as type 1
      {0x140, 7, true},     {2, 3, false},        {2, 2, true},  {0x104, 3, true},   {0x104, 2, false},
      {0x106, 0x104, true},  // two sets sharing a bit
      {0x102, 0x140, false}, {0x110, 5, true},    {0x108, 4, true}, {3, 0x104, false},
  };
  for (const auto& c : cases) EXPECT_EQ(NoteTypeMatches(c.filter, c.type), c.expected) << c.filter << " " << c.type;
}

TEST(NoteRecord, FirstTypeOfSet) {
  // The lowest bit that stands for a type decides: 0x144 holds 0x04 and 0x40 and gives 3. Bit 0x20
  // stands for no type, so 0x120 gives 0 and 0x130 gives 5 through 0x10. A plain type comes back
  // unchanged.
  const struct {
    int type, expected;
  } cases[] = {{0x144, 3}, {0x100, 0}, {0, 0}, {7, 7}, {0x140, 7}, {0x101, 1}, {0x130, 5}, {0x120, 0}, {0x108, 4}};
  for (const auto& c : cases) EXPECT_EQ(FirstTypeOfSet(c.type), c.expected) << c.type;
}

TEST(NoteRecord, Predicates) {
  NoteRecord n;
  InitNoteRecord(&n);
  EXPECT_FALSE(IsNoteInstance(n));  // a fresh record has a control number
  n.controlNumber = 0;
  EXPECT_TRUE(IsNoteInstance(n));   // cleared: counts as an instance
  n.controlNumber = 5;
  // A spareB other than zero is enough by itself, even with a control number.
  n.spareB = 77;
  EXPECT_TRUE(IsNoteInstance(n));

  EXPECT_FALSE(NoteRepeats(n));
  // Sets one field at a time in a new record, which shows that each of the three is enough to make
  // a note repeat.
  for (int field = 0; field < 3; ++field) {
    NoteRecord r;
    if (field == 0) r.period = 60;
    if (field == 1) r.periodMask = 6;
    if (field == 2) r.periodFlags = 0x02;
    EXPECT_TRUE(NoteRepeats(r)) << field;
  }

  n.startTime = 1000;
  n.instanceTime = 2000;
  EXPECT_EQ(GetRepeatBaseTime(n), 1000u);
  // The flag alone moves the base from the start time, 1000, to the instance time, 2000.
  n.specialFlags = kSpecialRepeatFromInstance;
  EXPECT_EQ(GetRepeatBaseTime(n), 2000u);
}

// A text that fills its field to the last byte is what the keeper's walk
// and the builder call damage; cut, it is a text like any the windows
// write: the field's size less one, and nothing else of the note changes.
TEST(NoteRecord, ATextWithoutItsEndIsDamageAndIsCutToFitItsField) {
  // The function gives access to the field in whichever note it is handed, so that one loop can
  // damage, cut and check fields of 80 and of 40 bytes.
  struct Case {
    const char* field;
    char* (*text)(NoteRecord&);
    size_t size;
  } cases[] = {
      {"who", [](NoteRecord& n) { return n.who; }, sizeof(NoteRecord::who)},
      {"what", [](NoteRecord& n) { return n.what; }, sizeof(NoteRecord::what)},
      {"where", [](NoteRecord& n) { return n.where; }, sizeof(NoteRecord::where)},
      {"comment", [](NoteRecord& n) { return n.comment; }, sizeof(NoteRecord::comment)},
      {"chimeTone", [](NoteRecord& n) { return n.chimeTone; }, sizeof(NoteRecord::chimeTone)},
  };
  for (const Case& c : cases) {
    NoteRecord n;
    InitNoteRecord(&n);
    SetFieldText(n.what, "kept as it is");
    // Fills the field to its last byte and leaves no zero. In the "what" case this overwrites the
    // text set just before, which is why that case is left out of the check for the kept text.
    std::memset(c.text(n), 'x', c.size);
    uint8_t bytes[kNoteRecordSize];
    EncodeNoteRecord(n, bytes);
    EXPECT_FALSE(NoteTextsEndInTheirFields(n)) << c.field;
    EXPECT_STREQ(StoredNoteDamage(bytes, sizeof bytes), "a text of it has no end") << c.field;

    NoteRecord cut = n;
    EXPECT_TRUE(EndNoteTexts(&cut)) << c.field;
    EXPECT_TRUE(NoteTextsEndInTheirFields(cut)) << c.field;
    // The last character gives way to the zero: of 80 there remain 79, of the 40 in chimeTone 39.
    EXPECT_EQ(FieldText(c.text(cut), c.size), std::string(c.size - 1, 'x')) << c.field;
    EncodeNoteRecord(cut, bytes);
    // Null means no damage was found; otherwise the result is a text naming it.
    EXPECT_EQ(StoredNoteDamage(bytes, sizeof bytes), nullptr) << c.field;
    if (std::string(c.field) != "what") EXPECT_EQ(FieldText(cut.what), "kept as it is") << c.field;
    // Cut once, nothing more is cut.
    EXPECT_FALSE(EndNoteTexts(&cut)) << c.field;
  }
  // Texts that end, even on the field's last byte, are left as they are.
  NoteRecord n;
  InitNoteRecord(&n);
  // The longest text that fits: 79 characters, with the zero on byte 80.
  std::memset(n.where, 'y', sizeof n.where - 1);
  n.where[sizeof n.where - 1] = 0;
  const NoteRecord before = n;
  EXPECT_FALSE(EndNoteTexts(&n));
  EXPECT_EQ(std::memcmp(n.where, before.where, sizeof n.where), 0);
}

TEST(ItemRecord, FixedPartAndValueHeaderLayout) {
  ItemFixedPart f;
  f.version = 84;
  f.generalFlags = 0x0102;
  f.controlNumber = 0x03040506;
  f.itemNumber = -3;
  f.itemId = 13;
  f.ownerId = 0x0708090A;
  f.serverStamp = 0x0B0C0D0E;
  // 20 bytes of fixed part and 24 of value header, which therefore starts at offset 20.
  uint8_t b[kItemFixedPartSize + kItemValueHeaderSize];
  EncodeItemFixedPart(f, b);
  EXPECT_EQ(sys::LoadU16(b), 84);
  EXPECT_EQ(sys::LoadU16(b + 2), 0x0102);
  EXPECT_EQ(sys::LoadU32(b + 4), 0x03040506u);
  EXPECT_EQ(sys::LoadI16(b + 8), -3);
  EXPECT_EQ(sys::LoadU16(b + 10), 13);
  EXPECT_EQ(sys::LoadU32(b + 12), 0x0708090Au);
  EXPECT_EQ(sys::LoadU32(b + 16), 0x0B0C0D0Eu);
  const ItemFixedPart back = DecodeItemFixedPart(b);
  EXPECT_EQ(back.itemNumber, -3);
  EXPECT_EQ(back.serverStamp, 0x0B0C0D0Eu);

  ItemValueHeader h;
  h.valueType = 7;
  h.valueCode = 0x1112;
  h.word6 = 0x1314;
  h.word8 = 0x1516;
  h.word10 = 0x1718;
  h.valueStamp = 0x21222324;
  h.word16 = 0x25262728;
  h.valueLength = 436;
  EncodeItemValueHeader(h, b + 20);
  // Bytes 0, 1 and 3 are the fixed marks FF, 00 and CB, with the value type between them at 2. The
  // rest is little-endian: 436 is 0x01B4 and ends the header as B4 01 00 00.
  const uint8_t expected[24] = {0xFF, 0x00, 7,    0xCB, 0x12, 0x11, 0x14, 0x13, 0x16, 0x15, 0x18, 0x17,
                                0x24, 0x23, 0x22, 0x21, 0x28, 0x27, 0x26, 0x25, 0xB4, 0x01, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(b + 20, expected, 24), 0);
  const ItemValueHeader hb = DecodeItemValueHeader(b + 20);
  EXPECT_EQ(hb.valueType, 7);
  EXPECT_EQ(hb.valueStamp, 0x21222324u);
  EXPECT_EQ(hb.valueLength, 436u);
}

TEST(ItemRecord, Initialisers) {
  sys::SetFixedNow(900000123);
  // Filled with 0xAA so that a byte the initialiser should clear but leaves alone is noticed.
  std::vector<uint8_t> item(480, 0xAA);
  EXPECT_EQ(InitItemRecord(item.data(), item.size()), 0);
  sys::SetNowSource(nullptr);
  // 900000123 is 0x35A4E97B, stored low byte first from offset 4. The 21st byte is the terminator
  // of an empty text, which makes a new item a text item of length 21.
  const uint8_t expectedFixed[21] = {84, 0, 0, 0, 0x7B, 0xE9, 0xA4, 0x35, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(item.data(), expectedFixed, 21), 0);
  EXPECT_EQ(sys::LoadU32(item.data() + 4), 900000123u);
  EXPECT_EQ(ItemLength(item.data(), item.size()), 21u);  // the empty text item
  // Twenty bytes hold the fixed part but not that terminator, so the call refuses with -1.
  EXPECT_EQ(InitItemRecord(item.data(), 20), -1);

  EXPECT_EQ(InitItemValueHeader(item.data() + 20, item.size() - 20), 0);
  // The marks, value code 24 at offset 4, length 1 at offset 20, and then the one zero byte of the
  // value itself. The item is now typed and 20 + 24 + 1 = 45 bytes long; 24 bytes are refused
  // below because that last byte would not fit.
  const uint8_t expectedHeader[25] = {0xFF, 0, 0, 0xCB, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(item.data() + 20, expectedHeader, 25), 0);
  EXPECT_TRUE(IsTypedItem(item.data(), item.size()));
  EXPECT_EQ(ItemLength(item.data(), item.size()), 45u);  // a one-byte empty value
  EXPECT_EQ(InitItemValueHeader(item.data(), 24), -1);
}

TEST(ItemRecord, ItemLength) {
  struct Case {
    std::vector<uint8_t> value;  // bytes from offset 20
    size_t size;                 // 0: the whole item
    size_t expected;
  };
  // The least that makes an item typed: the marks at 0 and 3 (byte 1 is already zero) and a length
  // of 436.
  std::vector<uint8_t> typed436(24, 0);
  typed436[0] = 0xFF;
  typed436[3] = 0xCB;
  sys::StoreU32(typed436.data() + 20, 436);
  std::vector<uint8_t> notTyped = typed436;
  notTyped[3] = 0xCA;  // FF 00 xx but not CB: a text
  std::vector<uint8_t> extended = typed436;
  sys::StoreU32(extended.data() + 20, 2000);
  // Typed items count 20 + 24 + the stated length, so 436 gives 480, and 2000 gives 2044 although
  // far fewer bytes are there: the result can exceed the size passed in. Texts end after their
  // first zero, so "abc" gives 20 + 3 + 1 = 24 and the x behind it is not counted. Without a zero,
  // or with a header cut off, the size passed in is the result.
  const Case cases[] = {
      {typed436, 0, 480},
      {{0}, 0, 21},
      {{'a', 'b', 'c', 0, 'x'}, 0, 24},
      {notTyped, 0, 22},            // FF, then the zero byte at offset 21
      {extended, 0, 2044},          // an extended item claims more than these bytes
      {{'a', 'b', 'c'}, 0, 23},     // no zero byte: only what there is
      {typed436, 30, 30},           // header cut off
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> item(20, 0);
    item.insert(item.end(), c.value.begin(), c.value.end());
    const size_t size = c.size ? c.size : item.size();
    EXPECT_EQ(ItemLength(item.data(), size), c.expected);
  }
  // Shorter than the fixed part, so there is no value to look at and the size itself comes back.
  const uint8_t shortItem[10] = {};
  EXPECT_EQ(ItemLength(shortItem, sizeof shortItem), 10u);
}

TEST(ProfileValue, LayoutAndInit) {
  ProfileValue v;
  EXPECT_EQ(InitProfileValue(&v, 0x1234), 0);
  uint8_t b[kProfileValueSize];
  EncodeProfileValue(v, b);
  // After initialising, only the size word 204 at offset 0 and the second argument at offset 8
  // differ from zero.
  uint8_t expected[kProfileValueSize] = {};
  sys::StoreU16(expected, 204);
  sys::StoreU16(expected + 8, 0x1234);
  EXPECT_EQ(std::memcmp(b, expected, sizeof b), 0);

  v.subjectId = 0x01020304;
  v.writerWord = 0x0506;
  // The fifth element, expected at 28: the elements are four bytes each, so the array starts at
  // 12.
  v.values[4] = 0x0708090A;
  SetFieldText(v.profileName, "Office");
  SetFieldText(v.secondName, "Second");
  v.words[5] = 0x0B0C;
  v.value128 = 0x11121314;
  v.value132 = 0x21222324;
  // Marking the first and last byte of a block checks its place and its size: 136 + 203 = 339,
  // directly before the next block at 340, which ends at 340 + 95 = 435.
  v.block136[0] = 0x31;
  v.block136[203] = 0x32;
  v.block340[0] = 0x41;
  v.block340[95] = 0x42;
  EncodeProfileValue(v, b);
  EXPECT_EQ(sys::LoadU32(b + 4), 0x01020304u);
  EXPECT_EQ(sys::LoadU16(b + 10), 0x0506);
  EXPECT_EQ(sys::LoadU32(b + 28), 0x0708090Au);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 32), "Office");
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 74), "Second");
  EXPECT_EQ(sys::LoadU16(b + 126), 0x0B0C);
  EXPECT_EQ(sys::LoadU32(b + 128), 0x11121314u);
  EXPECT_EQ(sys::LoadU32(b + 132), 0x21222324u);
  EXPECT_EQ(b[136], 0x31);
  EXPECT_EQ(b[339], 0x32);
  EXPECT_EQ(b[340], 0x41);
  EXPECT_EQ(b[435], 0x42);
  const ProfileValue back = DecodeProfileValue(b);
  uint8_t again[kProfileValueSize];
  EncodeProfileValue(back, again);
  EXPECT_EQ(std::memcmp(b, again, sizeof b), 0);
}

TEST(ImportExportOptions, LayoutAndInit) {
  ImportExportOptions o;
  EXPECT_EQ(InitImportExportOptions(&o), 0);
  uint8_t b[kImportExportOptionsSize];
  std::memset(b, 0xEE, sizeof b);
  EncodeImportExportOptions(o, b);
  // The eight starting words, at offsets 0 to 14. Everything from 16 on, where the file name
  // begins, must be zero and not the 0xEE of the fill.
  const uint16_t words[8] = {120, 0, 2, 11, 4, 1, 0, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sys::LoadU16(b + 2 * i), words[i]) << i;
  for (size_t i = 16; i < sizeof b; ++i) ASSERT_EQ(b[i], 0) << i;
  SetFieldText(o.fileName, "NOTES.TXT");
  EncodeImportExportOptions(o, b);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 16), "NOTES.TXT");
  EXPECT_EQ(FieldText(DecodeImportExportOptions(b).fileName), "NOTES.TXT");
}

TEST(FieldText, BoundedReadsAndWrites) {
  char field[8];
  std::memset(field, 'z', sizeof field);
  EXPECT_EQ(FieldText(field), "zzzzzzzz");  // no terminator: ends at the field
  SetFieldText(field, "a much longer text");
  EXPECT_EQ(FieldText(field), "a much ");  // cut to 7 characters and a zero
  EXPECT_EQ(field[7], 0);
  SetFieldText(field, "ab");
  EXPECT_EQ(FieldText(field), "ab");
  // A shorter text must also clear what the longer one left, here bytes 2 to 7.
  for (int i = 2; i < 8; ++i) EXPECT_EQ(field[i], 0);
}

}  // namespace
}  // namespace olm
