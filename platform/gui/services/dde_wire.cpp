// The datagrams DDE messages travel in between processes.
#include "platform/gui/services/dde_wire.h"

#include "platform/system/byte_codec.h"

namespace gui {
namespace {

// Packs one DDE message into a 32-byte header and a payload, and unpacks it again. Encoder and
// decoder walk the same fields in the same order, so a layout change must be made in both. The
// payload depends on the kind: names and an optional context for initiates and their
// acknowledgements, raw block bytes for posts, otherwise nothing.
constexpr size_t kContextSize = 24;

// A name: its length in 16 bits, then its bytes.
void PutString(sys::ByteWriter* w, const std::string& s) {
  // Names up to kDdeMaxNameLength survive the round trip; ReadString refuses a longer length.
  w->WriteU16(static_cast<uint16_t>(s.size()));
  w->WriteBytes(s);
}

bool ReadString(sys::ByteReader* r, size_t max, std::string* s) {
  uint16_t n = 0;
  return r->ReadU16(&n) && n <= max && r->ReadString(n, s);
}

// The bounds follow DdeWireKind; a new kind is refused by the decoder until the upper one is
// raised.
bool KnownKind(uint16_t kind) { return kind >= 1 && kind <= 5; }

}  // namespace

// The payload is built first because its length precedes it. App "A" and topic "B" without a
// context give 3 + 3 + 2 = 8 bytes, a datagram of 40.
std::string EncodeDdeWire(const DdeWireMessage& m) {
  std::string payload;
  sys::ByteWriter p(&payload);
  const auto kind = static_cast<DdeWireKind>(m.header.kind);
  if (kind == DdeWireKind::kInitiate || kind == DdeWireKind::kInitiateAck) {
    PutString(&p, m.initiate.app);
    PutString(&p, m.initiate.topic);
    if (m.initiate.has_context) {
      p.WriteU16(kContextSize);
      const CONVCONTEXT& c = m.initiate.context;
      for (ULONG v : {c.cb, c.fsContext, c.idCountry, c.usCodepage, c.usLangID, c.usSubLangID}) p.WriteU32(v);
    } else {
      p.WriteU16(0);
    }
  } else if (kind == DdeWireKind::kPost) {
    payload = m.block;
  }
  std::string out;
  out.reserve(kDdeWireHeaderSize + payload.size());
  sys::ByteWriter w(&out);
  w.WriteU32(kDdeWireMagic);
  w.WriteU16(kDdeWireVersion);
  w.WriteU16(m.header.kind);
  w.WriteU16(m.header.sender);
  w.WriteU16(0);
  w.WriteU32(m.header.serial);
  w.WriteU32(m.header.to);
  w.WriteU32(m.header.from);
  w.WriteU32(m.header.msg);
  w.WriteU32(static_cast<uint32_t>(payload.size()));
  w.WriteBytes(payload);
  return out;
}

bool DecodeDdeWire(const std::string& bytes, DdeWireMessage* m) {
  *m = DdeWireMessage();
  sys::ByteReader r(bytes);
  DdeWireHeader& h = m->header;
  r.ReadU32(&h.magic);
  r.ReadU16(&h.version);
  r.ReadU16(&h.kind);
  r.ReadU16(&h.sender);
  r.ReadU16(&h.reserved);
  r.ReadU32(&h.serial);
  r.ReadU32(&h.to);
  r.ReadU32(&h.from);
  r.ReadU32(&h.msg);
  r.ReadU32(&h.length);
  // One check covers all the reads above, and keeps the size subtraction below from wrapping on a
  // short datagram.
  if (r.overrun()) return false;
  if (h.magic != kDdeWireMagic || h.version != kDdeWireVersion || !KnownKind(h.kind) ||
      bytes.size() - kDdeWireHeaderSize != h.length) {
    return false;
  }
  const auto kind = static_cast<DdeWireKind>(h.kind);
  if (kind == DdeWireKind::kInitiate || kind == DdeWireKind::kInitiateAck) {
    DdeInitiatePayload& p = m->initiate;
    uint16_t context_length = 0;
    if (!ReadString(&r, kDdeMaxNameLength, &p.app) || !ReadString(&r, kDdeMaxNameLength, &p.topic) ||
        !r.ReadU16(&context_length)) {
      return false;
    }
    if (context_length == kContextSize) {
      uint32_t v[6];
      for (uint32_t& x : v) {
        if (!r.ReadU32(&x)) return false;
      }
      p.has_context = true;
      p.context = CONVCONTEXT{v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (context_length != 0) {
      return false;
    }
    // Bytes left after the context refuse the datagram, even when the header's length matched.
    return r.AtEnd();
  }
  if (kind == DdeWireKind::kPost) {
    if (h.length > kDdeMaxBlockSize) return false;
    m->block.assign(bytes, kDdeWireHeaderSize, h.length);
    return true;
  }
  return h.length == 0;
}

}  // namespace gui
