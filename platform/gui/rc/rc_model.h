// What the resource compiler reads from a resource file, before it is written
// out as C++ tables (rc_emitter.h). Texts are already in code page 437.
#ifndef PLATFORM_GUI_RC_RC_MODEL_H_
#define PLATFORM_GUI_RC_RC_MODEL_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace rc {

struct PresParam {
  uint32_t id = 0;
  std::string value;  // raw bytes
};

struct DialogItem {
  std::string class_name;
  std::string text;
  uint32_t style = 0;
  uint32_t frame_flags = 0;
  int16_t x = 0, y = 0, cx = 0, cy = 0;
  uint16_t id = 0;
  std::string control_data;  // raw bytes
  std::vector<PresParam> pres_params;
  std::vector<DialogItem> children;
};

struct Dialog {
  uint32_t id = 0;
  DialogItem frame;
};


struct MenuItem {
  uint16_t id = 0;
  uint16_t style = 0;
  uint16_t attribute = 0;
  std::string text;
  std::vector<MenuItem> submenu_items;  // used when style has MIS_SUBMENU
  std::vector<PresParam> submenu_pres_params;
};

struct Menu {
  uint32_t id = 0;
  std::vector<MenuItem> items;
  std::vector<PresParam> pres_params;
};

struct Accel {
  uint16_t flags = 0;
  uint16_t key = 0;
  uint16_t command = 0;
};

struct AccelTable {
  uint32_t id = 0;
  std::vector<Accel> entries;
};

enum class PointerKind : uint8_t { kPointer = 1, kIcon = 2 };

struct Pointer {
  uint32_t id = 0;
  PointerKind kind = PointerKind::kPointer;
  int width = 0, height = 0;
  int hot_x = 0, hot_y = 0;
  std::vector<uint32_t> pixels;  // ARGB, top row first
  std::vector<uint8_t> invert;   // empty when no pixel inverts
};

struct Data {
  uint32_t type = 0;
  uint32_t id = 0;
  std::string bytes;
};

struct ResourceFile {
  std::vector<Dialog> dialogs;
  std::vector<Menu> menus;
  std::vector<AccelTable> accel_tables;
  std::map<uint32_t, std::string> strings;
  std::vector<Pointer> pointers;
  std::vector<Data> data;
};

}  // namespace rc

#endif  // PLATFORM_GUI_RC_RC_MODEL_H_
