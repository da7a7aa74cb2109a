// The datagrams DDE messages travel in between processes.
#include "platform/gui/services/dde_wire.h"

namespace gui {
namespace {

constexpr size_t kContextSize = 24;

void PutU16(std::string* out, uint32_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutString(std::string* out, const std::string& s) {
  PutU16(out, static_cast<uint32_t>(s.size()));
  *out += s;
}

class Reader {
 public:
  Reader(const std::string& bytes, size_t start) : b_(bytes), pos_(start) {}
  bool U16(uint16_t* v) {
    if (b_.size() - pos_ < 2) return false;
    *v = static_cast<uint16_t>(At(0) | (At(1) << 8));
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (b_.size() - pos_ < 4) return false;
    *v = At(0) | (At(1) << 8) | (At(2) << 16) | (At(3) << 24);
    pos_ += 4;
    return true;
  }
  bool String(size_t max, std::string* s) {
    uint16_t n = 0;
    if (!U16(&n) || n > max || b_.size() - pos_ < n) return false;
    s->assign(b_, pos_, n);
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  uint32_t At(size_t i) const { return static_cast<unsigned char>(b_[pos_ + i]); }
  const std::string& b_;
  size_t pos_;
};

bool KnownKind(uint16_t kind) { return kind >= 1 && kind <= 5; }

}  // namespace

std::string EncodeDdeWire(const DdeWireMessage& m) {
  std::string payload;
  const auto kind = static_cast<DdeWireKind>(m.header.kind);
  if (kind == DdeWireKind::kInitiate || kind == DdeWireKind::kInitiateAck) {
    PutString(&payload, m.initiate.app);
    PutString(&payload, m.initiate.topic);
    if (m.initiate.has_context) {
      PutU16(&payload, kContextSize);
      const CONVCONTEXT& c = m.initiate.context;
      for (ULONG v : {c.cb, c.fsContext, c.idCountry, c.usCodepage, c.usLangID, c.usSubLangID}) PutU32(&payload, v);
    } else {
      PutU16(&payload, 0);
    }
  } else if (kind == DdeWireKind::kPost) {
    payload = m.block;
  }
  std::string out;
  out.reserve(kDdeWireHeaderSize + payload.size());
  PutU32(&out, kDdeWireMagic);
  PutU16(&out, kDdeWireVersion);
  PutU16(&out, m.header.kind);
  PutU16(&out, m.header.sender);
  PutU16(&out, 0);
  PutU32(&out, m.header.serial);
  PutU32(&out, m.header.to);
  PutU32(&out, m.header.from);
  PutU32(&out, m.header.msg);
  PutU32(&out, static_cast<uint32_t>(payload.size()));
  out += payload;
  return out;
}

bool DecodeDdeWire(const std::string& bytes, DdeWireMessage* m) {
  *m = DdeWireMessage();
  Reader r(bytes, 0);
  DdeWireHeader& h = m->header;
  if (!r.U32(&h.magic) || !r.U16(&h.version) || !r.U16(&h.kind) || !r.U16(&h.sender) || !r.U16(&h.reserved) ||
      !r.U32(&h.serial) || !r.U32(&h.to) || !r.U32(&h.from) || !r.U32(&h.msg) || !r.U32(&h.length)) {
    return false;
  }
  if (h.magic != kDdeWireMagic || h.version != kDdeWireVersion || !KnownKind(h.kind) ||
      bytes.size() - kDdeWireHeaderSize != h.length) {
    return false;
  }
  const auto kind = static_cast<DdeWireKind>(h.kind);
  if (kind == DdeWireKind::kInitiate || kind == DdeWireKind::kInitiateAck) {
    DdeInitiatePayload& p = m->initiate;
    uint16_t context_length = 0;
    if (!r.String(kDdeMaxNameLength, &p.app) || !r.String(kDdeMaxNameLength, &p.topic) ||
        !r.U16(&context_length)) {
      return false;
    }
    if (context_length == kContextSize) {
      uint32_t v[6];
      for (uint32_t& x : v) {
        if (!r.U32(&x)) return false;
      }
      p.has_context = true;
      p.context = CONVCONTEXT{v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (context_length != 0) {
      return false;
    }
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
