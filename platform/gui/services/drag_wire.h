// The wire form of a drag between processes: the datagrams a drag's source
// and a target in another process exchange over their endpoints
// (dde_endpoint.cpp), and the tag that names a process's surface on the
// screen.
//
// Each datagram is one message (little-endian):
//   offset 0  u32 magic "ZDRG"
//          4  u16 version (1)
//          6  u16 kind (DragWireKind)
//          8  u16 the sender's 16-bit process id
//         10  u16 reserved (0)
//         12  u32 the drag: the source's number for it
//         16  u32 sequence: of a kOver, and of the kOver a kStatus answers
//         20  u32 window: the target's surface (source to target), the
//             source's item window (kEndConversation), the window that
//             took the drop or 0 (kDropped)
//         24  i32 x, 28 i32 y: the pointer on the desktop (kOver, kDrop)
//         32  u16 operation (DO_*), 34 u16 indicator (kStatus: DOR_*)
//         36  u32 value: the item id (kEndConversation)
//         40  u16 flags: DMFL_* (kEndConversation), 42 u16 reserved
//         44  u32 length of what follows
//         48  the drag information (kOver only): u32 source window, u16
//             item count (1 to kDragWireMaxItems), u16 reserved, then per
//             item u32 item window, u32 item id, five strings (u16 length
//             and bytes: type, mechanisms and formats, container name,
//             source name, target name), i16 x offset, i16 y offset, u16
//             control flags, u16 supported operations.
// A datagram whose lengths do not add up to its size exactly is refused.
//
// The surface tag (kSurfaceTagSize bytes, little-endian): u32 magic
// "ZSRF", u16 process id, u16 reserved, i32 the kernel's pid, u32 the
// surface's window in that process.
#ifndef PLATFORM_GUI_SERVICES_DRAG_WIRE_H_
#define PLATFORM_GUI_SERVICES_DRAG_WIRE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gui/core/backend.h"
#include "platform/gui/core/pm_types.h"

namespace gui {

enum class DragWireKind : uint16_t {
  kOver = 1,             // source -> target: the pointer is over the surface
  kStatus = 2,           // target -> source: the answer to a kOver
  kLeave = 3,            // source -> target: the pointer left, or the drag was cancelled
  kDrop = 4,             // source -> target: dropped
  kDropped = 5,          // target -> source: the window that took the drop, or 0
  kHelp = 6,             // source -> target: F1 over the surface
  kEndConversation = 7,  // target -> source: DM_ENDCONVERSATION for an item's window
};

inline constexpr uint32_t kDragWireMagic = 0x4752445A;  // "ZDRG"
inline constexpr uint16_t kDragWireVersion = 1;
inline constexpr size_t kDragWireHeaderSize = 48;
inline constexpr size_t kDragWireMaxItems = 64;
inline constexpr size_t kDragWireMaxString = 1024;
inline constexpr size_t kDragWireMaxSize =
    kDragWireHeaderSize + 8 + kDragWireMaxItems * (16 + 5 * (2 + kDragWireMaxString));

// One dragged item with its strings (the handles of a DRAGITEM resolved).
struct DragWireItem {
  uint32_t window = 0;
  uint32_t id = 0;
  std::string type, rmf, container, source_name, target_name;
  int16_t cx_offset = 0;
  int16_t cy_offset = 0;
  uint16_t control = 0;
  uint16_t supported = 0;
};

struct DragWireMessage {
  uint16_t kind = 0;
  uint16_t sender = 0;
  uint32_t drag = 0;
  uint32_t sequence = 0;
  uint32_t window = 0;
  int32_t x = 0;
  int32_t y = 0;
  uint16_t operation = 0;
  uint16_t indicator = 0;
  uint32_t value = 0;
  uint16_t flags = 0;
  uint32_t source_window = 0;       // kOver
  std::vector<DragWireItem> items;  // kOver
};

// True when the bytes begin with the drag wire's magic (so the endpoint
// hands them here rather than to DDE).
bool IsDragWire(const std::string& bytes);
// Empty when the message cannot travel (a kOver without items or with more
// than kDragWireMaxItems, a string longer than kDragWireMaxString).
std::string EncodeDragWire(const DragWireMessage& m);
bool DecodeDragWire(const std::string& bytes, DragWireMessage* m);

// SurfaceTag is the backend's (core/backend.h).
inline constexpr size_t kSurfaceTagSize = 16;
inline constexpr uint32_t kSurfaceTagMagic = 0x4652535A;  // "ZSRF"

std::string EncodeSurfaceTag(const SurfaceTag& tag);
bool DecodeSurfaceTag(const std::string& bytes, SurfaceTag* tag);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DRAG_WIRE_H_
