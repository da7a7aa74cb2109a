// A resource file compiled by olmrc at build time (resource_test.rc) and its
// tables read back: texts in code page 437, styles, nesting, pointers, data,
// and the lookups programs use.
#include "platform/gui/core/resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gui/core/pm_error.h"

// The accessor of the compiled resource file has C linkage, so its name here must match the
// generated one exactly.
extern "C" const gui::ResourceModule* olm_resources_resource_test();

namespace gui {
namespace {

const ResourceModule& Module() { return *olm_resources_resource_test(); }

// A linear search that returns the first item with the id, or null. It works for any template type
// with an id field, and the tests check the result before using it.
template <typename T>
const T* ById(const T* items, uint32_t count, uint32_t id) {
  for (uint32_t i = 0; i < count; ++i)
    if (items[i].id == id) return &items[i];
  return nullptr;
}

TEST(ResourceTables, StringsInCodePage437WithNegativeIds) {
  const ResourceModule& m = Module();
  auto text = [&](uint32_t id) {
    const StringTemplate* s = ById(m.strings, m.string_count, id);
    // A missing id yields a visible marker, so the comparison fails with a readable text instead
    // of reading through a null pointer.
    return s ? std::string(s->text) : std::string("<missing>");
  };
  EXPECT_EQ(text(5710), "~Undo Paste\tAlt+Backspace");
  // Ids are stored as 16-bit values, so -999 becomes 65536 - 999 = 64537.
  EXPECT_EQ(text(64537), "Sorry, cannot display help information.");  // written as -999
  // 0x82 is the e with an acute accent in code page 437.
  EXPECT_EQ(text(1), "Caf\x82");
  EXPECT_EQ(text(2), "Caf\xE9 \x18\x19 \xAB \xB0");
  EXPECT_EQ(text(3), "joined text");
  // Strictly ascending ids also mean that no id occurs twice.
  for (uint32_t i = 1; i < m.string_count; ++i) EXPECT_LT(m.strings[i - 1].id, m.strings[i].id);
}

TEST(ResourceTables, DialogItemsInPreorderWithStylesAndData) {
  const DialogTemplate* d = ById(Module().dialogs, Module().dialog_count, 2000);
  ASSERT_NE(d, nullptr);
  // The nine items include the dialog's own frame at index 0.
  ASSERT_EQ(d->item_count, 9);
  const DialogItemTemplate* it = d->items;
  EXPECT_STREQ(it[0].class_name, "#1");
  EXPECT_STREQ(it[0].text, "Sample %1");
  // Counts direct children only. Items 1, 2, 3, 6, 7 and 8 belong to the frame, while 4 and 5
  // belong to the group box at 3; with the frame itself that makes nine.
  EXPECT_EQ(it[0].children, 6);
  EXPECT_EQ(it[0].frame_flags, 0x0003u);  // FCF_TITLEBAR | FCF_SYSMENU
  EXPECT_EQ(it[0].style & 0x80000000u, 0x80000000u);
  EXPECT_EQ(it[0].x, 10);
  EXPECT_EQ(it[0].cy, 100);
  ASSERT_EQ(it[0].pres_param_count, 1);
  EXPECT_EQ(it[0].pres_params[0].id, 15u);
  // The value holds a terminating null, so it is compared by size: seven characters and the null
  // make 8 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(it[0].pres_params[0].value), it[0].pres_params[0].size),
            std::string("10.Helv\0", 8));

  EXPECT_STREQ(it[2].class_name, "#6");                // entry field
  // The whole style is compared, so a tab stop bit left in place would fail here.
  EXPECT_EQ(it[2].style, 0x80000000u | 0x0004 | 0x0008);  // tab stop removed by NOT
  ASSERT_EQ(it[2].control_data_size, 8);
  // Byte 2 is the low byte of the second 16-bit word, as the data is stored low byte first.
  EXPECT_EQ(it[2].control_data[2], 50);  // the text limit word

  EXPECT_EQ(it[3].children, 2);  // the group box holds the two radio buttons
  EXPECT_EQ(it[4].id, 104);
  // The mask keeps the low 16 bits, where the control's own style bits are; the window style bits
  // lie above them.
  EXPECT_EQ(it[4].style & 0xFFFF, 0x0004);  // BS_AUTORADIOBUTTON
  EXPECT_STREQ(it[6].class_name, "OLM.TimeRule");
  ASSERT_EQ(it[6].pres_param_count, 2);
  // The bytes of the colour 0x00FF8000, low byte first.
  const uint8_t rgb[4] = {0x00, 0x80, 0xFF, 0x00};
  EXPECT_EQ(std::memcmp(it[6].pres_params[0].value, rgb, 4), 0);
  EXPECT_EQ(it[7].style & 0x0400, 0x0400u);  // BS_DEFAULT
  EXPECT_EQ(it[7].id, 1);
  EXPECT_STREQ(it[8].text, "#1900");
}

TEST(ResourceTables, MenusNestWithAttributes) {
  const MenuTemplate* menu = ById(Module().menus, Module().menu_count, 1004);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->item_count, 1);
  EXPECT_EQ(menu->pres_param_count, 1);
  const MenuItemTemplate& keys = menu->items[0];
  EXPECT_EQ(keys.id, 199);
  EXPECT_EQ(keys.style & 0x0010, 0x0010);  // MIS_SUBMENU
  ASSERT_NE(keys.submenu, nullptr);
  // The submenu carries the same id as the item that opens it.
  EXPECT_EQ(keys.submenu->id, 199u);
  ASSERT_EQ(keys.submenu->item_count, 5);
  const MenuItemTemplate* items = keys.submenu->items;
  EXPECT_STREQ(items[0].text, "~Undo\tAlt+Backspace");
  EXPECT_EQ(items[0].id, 71);
  EXPECT_EQ(items[1].style, 0x0004);  // separator
  EXPECT_EQ(items[2].attribute, 0x4000);  // MIA_DISABLED with the default style
  // An item written with an attribute but no style must still get the default text style.
  EXPECT_EQ(items[2].style, 0x0001);
  EXPECT_EQ(items[3].style, 0x0081);  // MIS_HELP | MIS_TEXT
  // 0x6000 is the 0x4000 of the disabled item above combined with 0x2000, so both attributes must
  // survive together.
  EXPECT_EQ(items[3].attribute, 0x6000);
  ASSERT_NE(items[4].submenu, nullptr);
  EXPECT_STREQ(items[4].submenu->items[0].text, "Deep");
}

TEST(ResourceTables, AcceleratorsPointersAndData) {
  const AccelTableTemplate* accel = ById(Module().accel_tables, Module().accel_table_count, 1003);
  ASSERT_NE(accel, nullptr);
  ASSERT_EQ(accel->entry_count, 4);
  // 0x0022 is 0x0002 for the virtual key plus 0x0020 for Alt.
  EXPECT_EQ(accel->entries[0].flags, 0x0022);  // AF_VIRTUALKEY | AF_ALT
  EXPECT_EQ(accel->entries[0].key, 0x05);      // VK_BACKSPACE
  EXPECT_EQ(accel->entries[0].command, 71);
  EXPECT_EQ(accel->entries[3].flags, 0x0011);  // AF_CHAR | AF_CONTROL
  EXPECT_EQ(accel->entries[3].key, 'a');

  const PointerTemplate* p = ById(Module().pointers, Module().pointer_count, 1000);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->kind, PointerKind::kPointer);
  EXPECT_EQ(p->width, 4);
  EXPECT_EQ(p->height, 3);
  EXPECT_EQ(p->hot_x, 1);
  EXPECT_EQ(p->hot_y, 2);
  // Pixels lie row by row, four to a row: index 1 is the second pixel of row 0, and index 9 = 2 *
  // 4 + 1 is the second of row 2.
  EXPECT_EQ(p->pixels[1], 0xFFFF0000u);  // 'r'
  EXPECT_EQ(p->pixels[9], 0xFFFFFFFFu);  // 'o' in the last row
  ASSERT_NE(p->invert, nullptr);
  EXPECT_EQ(p->invert[5], 1);

  const DataTemplate* text = FindDataResource(0, 1024, 5);
  ASSERT_NE(text, nullptr);
  // Comparing by size checks that the bytes are kept as they are, with the CR LF pairs and the
  // closing 0x1A intact.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->data), text->size), "line one\r\nline two \x82\r\n\x1A");
}

TEST(ResourceLookup, ProgramModuleAndPrivateHandles) {
  char buffer[16];
  // The 16-byte buffer takes 15 characters and the terminating null; the returned length leaves
  // out the null.
  EXPECT_EQ(WinLoadString(0, 0, 9911, sizeof buffer, buffer), 15);
  EXPECT_STREQ(buffer, "only in the res");  // cut to the buffer
  EXPECT_EQ(WinLoadString(0, 0, 9912, sizeof buffer, buffer), 0);
  // A failed load must also empty the buffer, or the text of the previous call would still be
  // there.
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(WinGetLastError(0) & 0xFFFF, PMERR_RESOURCE_NOT_FOUND);
  // A negative message id wraps to 16 bits: 65536 - 503 = 65033.
  EXPECT_EQ(StringIdFromMessageId(-503), 65033u);

  // A module under a handle of its own answers only to that handle.
  static const StringTemplate kStrings[] = {{9911, "private"}};
  // The fields are set by position; all tables but the strings are empty, and the 1 after kStrings
  // is its count.
  static const ResourceModule kPrivate = {"private.rc", nullptr, 0, nullptr, 0, nullptr, 0, kStrings, 1,
                                          nullptr,      0,       nullptr, 0};
  // Both modules hold id 9911, so the two lookups below can differ only through the handle, 77 or
  // 0.
  RegisterResourceModule(&kPrivate, 77);
  EXPECT_STREQ(FindString(77, 9911), "private");
  EXPECT_STREQ(FindString(0, 9911), "only in the resource test");
  UnregisterResourceModule(&kPrivate);
  // Once unregistered, handle 77 finds nothing; the lookup does not fall back to the program's own
  // string 9911.
  EXPECT_EQ(FindString(77, 9911), nullptr);
}

}  // namespace
}  // namespace gui
