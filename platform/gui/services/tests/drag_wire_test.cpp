// The drag's wire form between processes: what is encoded decodes to the
// same, and bytes that do not add up are refused.
#include "platform/gui/services/drag_wire.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace gui {
namespace {

// The valid message the tests start from. Its values are picked to show lost signs and widths:
// negative coordinates and offsets, and an item id of 4000000000, which is above the signed 32-bit
// maximum. source_name stays unset, so an empty string travels as well.
DragWireMessage AnOver() {
  DragWireMessage m;
  m.kind = static_cast<uint16_t>(DragWireKind::kOver);
  m.sender = 7;
  m.drag = 3;
  m.sequence = 9;
  m.window = 0x10002;
  m.x = -5;
  m.y = 700;
  m.operation = 0xBFFE;
  m.source_window = 0x20004;
  DragWireItem item;
  item.window = 0x20004;
  item.id = 4000000000u;
  item.type = "Zorvel Note,Plain Text";
  item.rmf = "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>";
  item.container = "/home/a/";
  item.target_name = "ZORVEL.TXT";
  item.cx_offset = -3;
  item.cy_offset = 4;
  item.control = 0x10;
  item.supported = 3;
  m.items.push_back(item);
  return m;
}

TEST(DragWireTest, WhatIsEncodedDecodesToTheSame) {
  const std::string bytes = EncodeDragWire(AnOver());
  ASSERT_FALSE(bytes.empty());
  EXPECT_TRUE(IsDragWire(bytes));
  // The bytes start with a readable magic, which is what the "another magic" case below spoils.
  EXPECT_EQ(bytes.substr(0, 4), "ZDRG");
  DragWireMessage m;
  ASSERT_TRUE(DecodeDragWire(bytes, &m));
  EXPECT_EQ(m.sender, 7);
  EXPECT_EQ(m.drag, 3u);
  EXPECT_EQ(m.sequence, 9u);
  EXPECT_EQ(m.window, 0x10002u);
  EXPECT_EQ(m.x, -5);
  EXPECT_EQ(m.y, 700);
  EXPECT_EQ(m.operation, 0xBFFE);
  EXPECT_EQ(m.source_window, 0x20004u);
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.items[0].id, 4000000000u);
  EXPECT_EQ(m.items[0].type, "Zorvel Note,Plain Text");
  EXPECT_EQ(m.items[0].rmf, "<DRM_OS2FILE,DRF_TEXT>,<DRM_PRINT,DRF_TEXT>");
  EXPECT_EQ(m.items[0].container, "/home/a/");
  EXPECT_EQ(m.items[0].source_name, "");
  EXPECT_EQ(m.items[0].target_name, "ZORVEL.TXT");
  EXPECT_EQ(m.items[0].cx_offset, -3);
  EXPECT_EQ(m.items[0].cy_offset, 4);
  EXPECT_EQ(m.items[0].control, 0x10);
  EXPECT_EQ(m.items[0].supported, 3);

  // A kind that carries no items encodes to the bare header. It is decoded into the same m that
  // still holds the item from above, so the empty list also shows that decoding drops what was
  // there before.
  DragWireMessage end;
  end.kind = static_cast<uint16_t>(DragWireKind::kEndConversation);
  end.window = 0x20004;
  end.value = 42;
  end.flags = 2;
  const std::string end_bytes = EncodeDragWire(end);
  ASSERT_EQ(end_bytes.size(), kDragWireHeaderSize);
  ASSERT_TRUE(DecodeDragWire(end_bytes, &m));
  EXPECT_EQ(m.value, 42u);
  EXPECT_EQ(m.flags, 2);
  EXPECT_TRUE(m.items.empty());
}

// Each case breaks one rule of a valid message: no items for a kOver, one item over the limit, one
// string a byte too long, and a kind that doesn't exist. The encoder reports refusal by returning
// an empty string.
TEST(DragWireTest, WhatCannotTravelIsNotEncoded) {
  DragWireMessage none = AnOver();
  none.items.clear();
  EXPECT_TRUE(EncodeDragWire(none).empty());
  DragWireMessage many = AnOver();
  many.items.assign(kDragWireMaxItems + 1, many.items[0]);
  EXPECT_TRUE(EncodeDragWire(many).empty());
  DragWireMessage long_name = AnOver();
  long_name.items[0].container.assign(kDragWireMaxString + 1, 'a');
  EXPECT_TRUE(EncodeDragWire(long_name).empty());
  DragWireMessage unknown = AnOver();
  unknown.kind = 99;
  EXPECT_TRUE(EncodeDragWire(unknown).empty());
}

// Offsets in the encoded kOver: header 48, then source window, count,
// reserved (8), then the item: window, id (8), the type's length at 64.
TEST(DragWireTest, BytesThatDoNotAddUpAreRefused) {
  const std::string good = EncodeDragWire(AnOver());
  // Overwrites two bytes in place, low byte first, so the total size stays the same and only the
  // field's meaning changes.
  const auto put16 = [](std::string* b, size_t at, uint16_t v) {
    (*b)[at] = static_cast<char>(v & 0xFF);
    (*b)[at + 1] = static_cast<char>(v >> 8);
  };
  // Each entry spoils one thing. Offset 4 is the version, 6 the kind, 52 the item count (48 for
  // the header plus 4 for the source window) and 64 the length of the type. The type has 22 bytes,
  // so saying 3 leaves 19 that belong to nothing, and saying 0x7FFF reaches past the end. The
  // leave case keeps the payload but names a kind that may not have one.
  const struct {
    const char* what;
    std::function<void(std::string*)> spoil;
  } cases[] = {
      {"another magic", [](std::string* b) { (*b)[0] = 'Y'; }},
      {"another version", [&](std::string* b) { put16(b, 4, 2); }},
      {"an unknown kind", [&](std::string* b) { put16(b, 6, 8); }},
      {"cut short", [](std::string* b) { b->pop_back(); }},
      {"a byte too many", [](std::string* b) { b->push_back('x'); }},
      {"only the header", [](std::string* b) { b->resize(kDragWireHeaderSize); }},
      {"no items", [&](std::string* b) { put16(b, 52, 0); }},
      {"more items than come", [&](std::string* b) { put16(b, 52, 2); }},
      {"too many items", [&](std::string* b) { put16(b, 52, kDragWireMaxItems + 1); }},
      {"a string beyond the end", [&](std::string* b) { put16(b, 64, 0x7FFF); }},
      {"a string shorter than said", [&](std::string* b) { put16(b, 64, 3); }},
      {"a payload on a leave", [&](std::string* b) { put16(b, 6, static_cast<uint16_t>(DragWireKind::kLeave)); }},
  };
  DragWireMessage m;
  // The unspoiled bytes must decode first; otherwise the refusals below would prove nothing about
  // the damage.
  ASSERT_TRUE(DecodeDragWire(good, &m));
  for (const auto& c : cases) {
    // A fresh copy for each case, so damage doesn't add up from one to the next.
    std::string bytes = good;
    c.spoil(&bytes);
    EXPECT_FALSE(DecodeDragWire(bytes, &m)) << c.what;
  }
  // The two ends of the size range: nothing at all, and one byte above the maximum.
  EXPECT_FALSE(DecodeDragWire("", &m));
  EXPECT_FALSE(DecodeDragWire(std::string(kDragWireMaxSize + 1, '\0'), &m));
}

// A tag has one exact size, so a byte less and a byte more are both refused, as is a changed first
// byte.
TEST(DragWireTest, SurfaceTags) {
  SurfaceTag tag{12, 34567, 0x10003};
  const std::string bytes = EncodeSurfaceTag(tag);
  ASSERT_EQ(bytes.size(), kSurfaceTagSize);
  SurfaceTag back;
  ASSERT_TRUE(DecodeSurfaceTag(bytes, &back));
  // The two process numbers differ here, so a decoder that mixed them up would be noticed.
  EXPECT_EQ(back.pid, 12);
  EXPECT_EQ(back.real_pid, 34567);
  EXPECT_EQ(back.window, 0x10003u);
  EXPECT_FALSE(DecodeSurfaceTag(bytes.substr(0, kSurfaceTagSize - 1), &back));
  EXPECT_FALSE(DecodeSurfaceTag(bytes + "x", &back));
  std::string other = bytes;
  other[0] = 'Y';
  EXPECT_FALSE(DecodeSurfaceTag(other, &back));
  // A pid of 0 or a window of 0 makes the tag invalid on decoding, even when the size, the magic
  // and the other fields are right.
  EXPECT_FALSE(DecodeSurfaceTag(EncodeSurfaceTag(SurfaceTag{0, 34567, 1}), &back));
  EXPECT_FALSE(DecodeSurfaceTag(EncodeSurfaceTag(SurfaceTag{12, 34567, 0}), &back));
}

}  // namespace
}  // namespace gui
