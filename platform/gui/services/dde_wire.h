// The datagrams DDE messages travel in between processes.
//
// Each datagram is one message (little-endian):
//   offset 0  u32 magic "ZDDE"
//          4  u16 version (1)
//          6  u16 kind (DdeWireKind)
//          8  u16 the sender's 16-bit process id
//         10  u16 reserved (0)
//         12  u32 serial of the initiate it belongs to (initiate kinds)
//         16  u32 the receiving window (in the receiver's process)
//         20  u32 the sending window (in the sender's process)
//         24  u32 the message (WM_DDE_*)
//         28  u32 length of what follows
//         32  the payload: for kInitiate and kInitiateAck the application
//             and the topic (each u16 length + bytes) and a CONVCONTEXT
//             (u16 length 0 or 24 + six u32); for kPost the DDE block
//             bytes (none for a message without a block); nothing for
//             kInitiateDone and kActivate.
// A datagram whose lengths do not add up to its size exactly is refused.
#ifndef PLATFORM_GUI_SERVICES_DDE_WIRE_H_
#define PLATFORM_GUI_SERVICES_DDE_WIRE_H_

#include <cstdint>
#include <string>

#include "platform/gui/services/dde_types.h"

namespace gui {

enum class DdeWireKind : uint16_t {
  kInitiate = 1,      // the sender's client asks the receiver's windows
  kInitiateAck = 2,   // a server of the sender answers a client of the receiver
  kInitiateDone = 3,  // the receiver's windows have all handled the initiate
  kPost = 4,          // a posted message with its block
  kActivate = 5,      // make the receiving window (in a conversation with the sender) the active one
};

struct DdeWireHeader {
  uint32_t magic = 0;
  uint16_t version = 0;
  uint16_t kind = 0;
  uint16_t sender = 0;
  uint16_t reserved = 0;
  uint32_t serial = 0;
  uint32_t to = 0;
  uint32_t from = 0;
  uint32_t msg = 0;
  uint32_t length = 0;
};
inline constexpr size_t kDdeWireHeaderSize = 32;
inline constexpr uint32_t kDdeWireMagic = 0x4544445A;  // "ZDDE"
inline constexpr uint16_t kDdeWireVersion = 1;

struct DdeInitiatePayload {
  std::string app;
  std::string topic;
  bool has_context = false;
  CONVCONTEXT context{};
};

struct DdeWireMessage {
  DdeWireHeader header;
  DdeInitiatePayload initiate;  // kInitiate, kInitiateAck
  std::string block;            // kPost
};

// Fills magic, version and length itself.
std::string EncodeDdeWire(const DdeWireMessage& message);
// False for anything but a well-formed datagram of a known kind.
bool DecodeDdeWire(const std::string& bytes, DdeWireMessage* message);

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_DDE_WIRE_H_
