// The loaded form of a program's resources: dialog templates, menus,
// accelerator tables, string tables, pointers, icons and raw data blocks.
//
// The resource compiler (platform/gui/rc, `olmrc`) turns a resource file into
// a C++ source that defines these tables as constants and registers them as
// one ResourceModule when the program starts (resource.h holds the lookups).
// Everything here is immutable, lives for the whole process and may be read
// from any thread without locking.
//
// Texts are in the programs' code page (437), zero-terminated. Numbers are
// the platform's: window styles, frame flags, menu item styles and
// attributes, accelerator flags and virtual keys keep their original values,
// so the window layer can pass them on unchanged.
#ifndef PLATFORM_GUI_CORE_RESOURCE_TYPES_H_
#define PLATFORM_GUI_CORE_RESOURCE_TYPES_H_

#include <cstddef>
#include <cstdint>

namespace gui {

// A presentation parameter given in a template (a dialog item or a menu):
// the parameter id (PP_*) and its value bytes. Colours are 4-byte
// little-endian RGB values or indexes, fonts the text "10.Helv" with its
// terminating zero included in `size`.
struct PresParamTemplate {
  uint32_t id;
  const uint8_t* value;
  uint32_t size;
};

// One window of a dialog template. A template is a flat array in preorder:
// item 0 is the dialog's own frame, and every item is followed by its
// `children` direct children (each followed by its own children, and so on).
//
// `class_name` is a registered class name ("OLM.TimeRule") or, for the
// platform's public classes, "#" and the class number in decimal ("#1" frame,
// "#3" button, "#5" static, "#6" entry field, "#7" list box, "#10" multi-line
// editor, ...), as the platform writes WC_* names.
//
// Position and size are dialog units, relative to the parent, origin at the
// parent's lower left, y upwards. `frame_flags` are the FCF_* flags of a frame
// item (0 for other classes). `control_data` is the class's creation data
// (for example an entry field's text limit), nullptr when there is none.
struct DialogItemTemplate {
  uint16_t children;
  const char* class_name;
  const char* text;
  uint32_t style;
  uint32_t frame_flags;
  int16_t x, y, cx, cy;
  uint16_t id;
  const uint8_t* control_data;
  uint16_t control_data_size;
  const PresParamTemplate* pres_params;
  uint16_t pres_param_count;
};

struct DialogTemplate {
  uint32_t id;
  const DialogItemTemplate* items;  // items[0] is the dialog frame
  uint16_t item_count;
};

struct MenuTemplate;

// One menu item. `style` holds MIS_* bits (MIS_TEXT 0x0001, MIS_SEPARATOR
// 0x0004, MIS_SUBMENU 0x0010, MIS_SYSCOMMAND 0x0040, MIS_HELP 0x0080,
// MIS_BREAK 0x0400, ...), `attribute` MIA_* bits (MIA_CHECKED 0x2000,
// MIA_DISABLED 0x4000, ...). A submenu item points at its pull-down; the
// pull-down's `id` is the item's id.
struct MenuItemTemplate {
  uint16_t id;
  uint16_t style;
  uint16_t attribute;
  const char* text;  // "" for separators
  const MenuTemplate* submenu;  // non-null exactly when style has MIS_SUBMENU
};

struct MenuTemplate {
  uint32_t id;
  const MenuItemTemplate* items;
  uint16_t item_count;
  const PresParamTemplate* pres_params;
  uint16_t pres_param_count;
};

// One accelerator: `flags` are AF_* bits (AF_CHAR 0x0001, AF_VIRTUALKEY
// 0x0002, AF_SCANCODE 0x0004, AF_SHIFT 0x0008, AF_CONTROL 0x0010, AF_ALT
// 0x0020, AF_LONEKEY 0x0040, AF_SYSCOMMAND 0x0100, AF_HELP 0x0200); `key` is
// a character code (code page 437) or a VK_* number; `command` the id sent
// with WM_COMMAND (or WM_SYSCOMMAND, WM_HELP).
struct AccelTemplate {
  uint16_t flags;
  uint16_t key;
  uint16_t command;
};

struct AccelTableTemplate {
  uint32_t id;
  uint16_t code_page;  // 437
  const AccelTemplate* entries;
  uint16_t entry_count;
};

// A string-table text. Ids are 0..65535; the programs' negative message ids
// n are written as 65536 + n by the compiler. Sorted by id in a module.
struct StringTemplate {
  uint32_t id;
  const char* text;
};

// A pointer or an icon as pixels. Rows run from the top row down;
// `pixels` holds width x height ARGB values (alpha 0 is transparent).
// `invert` is null or holds width x height bytes, 1 where the pixel inverts
// what lies beneath instead of painting. The hot spot is in the platform's
// coordinates: from the image's lower-left corner, y upwards.
enum class PointerKind : uint8_t { kPointer = 1, kIcon = 2 };

struct PointerTemplate {
  uint32_t id;
  PointerKind kind;
  uint16_t width, height;
  int16_t hot_x, hot_y;
  const uint32_t* pixels;
  const uint8_t* invert;
};

// A block of raw bytes of a program-defined type (RESOURCE type id).
struct DataTemplate {
  uint32_t type;
  uint32_t id;
  const uint8_t* data;
  uint32_t size;
};

// All resources of one resource file. The arrays are sorted by id (data by
// type, then id) so lookups can search them.
struct ResourceModule {
  const char* name;  // the resource file's base name, for diagnostics
  const DialogTemplate* dialogs;
  uint32_t dialog_count;
  const MenuTemplate* menus;
  uint32_t menu_count;
  const AccelTableTemplate* accel_tables;
  uint32_t accel_table_count;
  const StringTemplate* strings;
  uint32_t string_count;
  const PointerTemplate* pointers;
  uint32_t pointer_count;
  const DataTemplate* data;
  uint32_t data_count;
};

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_RESOURCE_TYPES_H_
