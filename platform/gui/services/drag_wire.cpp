// The wire form of a drag between processes.
#include "platform/gui/services/drag_wire.h"

#include "platform/system/byte_codec.h"

namespace gui {
namespace {

// The range test works because the DragWireKind values run from 1 to 7 without gaps. The default
// kind 0 is refused, and a kind added after kEndConversation needs the upper bound moved.
bool KnownKind(uint16_t kind) {
  return kind >= static_cast<uint16_t>(DragWireKind::kOver) &&
         kind <= static_cast<uint16_t>(DragWireKind::kEndConversation);
}

// The limit of 1024 is tested before the cast, so the length fits its u16 and is not cut.
bool PutString(sys::ByteWriter* w, const std::string& s) {
  if (s.size() > kDragWireMaxString) return false;
  w->WriteU16(static_cast<uint16_t>(s.size()));
  w->WriteBytes(s);
  return true;
}

// The length is held to the limit before the bytes behind it are read.
bool ReadString(sys::ByteReader* r, std::string* s) {
  uint16_t n = 0;
  return r->ReadU16(&n) && n <= kDragWireMaxString && r->ReadString(n, s);
}

// Writes the payload of a kOver in the field order DecodeItems reads. One item with five empty
// strings takes 8 + 16 + 5 * 2 = 34 bytes. A refused string leaves a partial payload in `out`,
// which EncodeDragWire then drops.
bool EncodeItems(const DragWireMessage& m, std::string* out) {
  if (m.items.empty() || m.items.size() > kDragWireMaxItems) return false;
  sys::ByteWriter w(out);
  w.WriteU32(m.source_window);
  w.WriteU16(static_cast<uint16_t>(m.items.size()));
  w.WriteU16(0);
  for (const DragWireItem& item : m.items) {
    w.WriteU32(item.window);
    w.WriteU32(item.id);
    for (const std::string* s : {&item.type, &item.rmf, &item.container, &item.source_name, &item.target_name}) {
      if (!PutString(&w, *s)) return false;
    }
    w.WriteI16(item.cx_offset);
    w.WriteI16(item.cy_offset);
    w.WriteU16(item.control);
    w.WriteU16(item.supported);
  }
  return true;
}

bool DecodeItems(sys::ByteReader* r, DragWireMessage* m) {
  uint16_t count = 0, reserved = 0;
  if (!r->ReadU32(&m->source_window) || !r->ReadU16(&count) || !r->ReadU16(&reserved)) return false;
  // Checked before the resize, so a count from the wire allocates at most 64 items.
  if (count == 0 || count > kDragWireMaxItems) return false;
  m->items.resize(count);
  for (DragWireItem& item : m->items) {
    if (!r->ReadU32(&item.window) || !r->ReadU32(&item.id)) return false;
    for (std::string* s : {&item.type, &item.rmf, &item.container, &item.source_name, &item.target_name}) {
      if (!ReadString(r, s)) return false;
    }
    if (!r->ReadI16(&item.cx_offset) || !r->ReadI16(&item.cy_offset) || !r->ReadU16(&item.control) ||
        !r->ReadU16(&item.supported)) {
      return false;
    }
  }
  // Bytes left over after the last item make the message invalid.
  return r->AtEnd();
}

}  // namespace

bool IsDragWire(const std::string& bytes) {
  sys::ByteReader r(bytes);
  uint32_t magic = 0;
  return r.ReadU32(&magic) && magic == kDragWireMagic;
}

std::string EncodeDragWire(const DragWireMessage& m) {
  if (!KnownKind(m.kind)) return {};
  std::string payload;
  // The other kinds travel with an empty payload, so source_window and items set on them are not
  // sent.
  if (m.kind == static_cast<uint16_t>(DragWireKind::kOver) && !EncodeItems(m, &payload)) return {};
  std::string out;
  out.reserve(kDragWireHeaderSize + payload.size());
  sys::ByteWriter w(&out);
  w.WriteU32(kDragWireMagic);
  w.WriteU16(kDragWireVersion);
  w.WriteU16(m.kind);
  w.WriteU16(m.sender);
  w.WriteU16(0);
  w.WriteU32(m.drag);
  w.WriteU32(m.sequence);
  w.WriteU32(m.window);
  w.WriteI32(m.x);
  w.WriteI32(m.y);
  w.WriteU16(m.operation);
  w.WriteU16(m.indicator);
  w.WriteU32(m.value);
  w.WriteU16(m.flags);
  w.WriteU16(0);
  w.WriteU32(static_cast<uint32_t>(payload.size()));
  w.WriteBytes(payload);
  return out;
}

bool DecodeDragWire(const std::string& bytes, DragWireMessage* m) {
  *m = DragWireMessage();
  if (bytes.size() > kDragWireMaxSize) return false;
  sys::ByteReader r(bytes);
  uint32_t magic = 0, length = 0;
  uint16_t version = 0, reserved = 0, reserved2 = 0;
  // The results of these reads are not looked at one by one; the overrun() test below covers them
  // together. The order mirrors EncodeDragWire, and the fields add up to the 48 bytes of the
  // header.
  r.ReadU32(&magic);
  r.ReadU16(&version);
  r.ReadU16(&m->kind);
  r.ReadU16(&m->sender);
  r.ReadU16(&reserved);
  r.ReadU32(&m->drag);
  r.ReadU32(&m->sequence);
  r.ReadU32(&m->window);
  r.ReadI32(&m->x);
  r.ReadI32(&m->y);
  r.ReadU16(&m->operation);
  r.ReadU16(&m->indicator);
  r.ReadU32(&m->value);
  r.ReadU16(&m->flags);
  r.ReadU16(&reserved2);
  r.ReadU32(&length);
  // overrun() is tested first: with fewer than 48 bytes the subtraction at the end would wrap
  // around. The reserved fields are read to step past them, and their values are not examined.
  if (r.overrun() || magic != kDragWireMagic || version != kDragWireVersion || !KnownKind(m->kind) ||
      bytes.size() - kDragWireHeaderSize != length) {
    return false;
  }
  if (m->kind == static_cast<uint16_t>(DragWireKind::kOver)) return DecodeItems(&r, m);
  // A kind other than kOver is a bare header. On any failure `m` may already hold some decoded
  // fields, so the result decides whether it can be used.
  return length == 0;
}

std::string EncodeSurfaceTag(const SurfaceTag& tag) {
  std::string out;
  sys::ByteWriter w(&out);
  w.WriteU32(kSurfaceTagMagic);
  w.WriteU16(tag.pid);
  w.WriteU16(0);
  w.WriteI32(tag.real_pid);
  w.WriteU32(tag.window);
  return out;
}

bool DecodeSurfaceTag(const std::string& bytes, SurfaceTag* tag) {
  *tag = SurfaceTag();
  if (bytes.size() != kSurfaceTagSize) return false;
  sys::ByteReader r(bytes);
  uint32_t magic = 0;
  uint16_t reserved = 0;
  r.ReadU32(&magic);
  r.ReadU16(&tag->pid);
  r.ReadU16(&reserved);
  r.ReadI32(&tag->real_pid);
  r.ReadU32(&tag->window);
  // Zero ids and a pid that is not positive are refused here but not in EncodeSurfaceTag, so such
  // a tag can be encoded yet does not decode.
  return !r.overrun() && magic == kSurfaceTagMagic && tag->pid != 0 && tag->real_pid > 0 && tag->window != 0;
}

}  // namespace gui
