// The one byte codec of the system: little-endian integers in files, queue
// elements, shared buffers and datagrams.
//
// Two ways to use it, one per kind of layout:
//   - Fixed layouts (records, headers: every field at a known offset, the
//     size checked once before decoding) use LoadU16 / StoreU32 and friends
//     at `bytes + offset`. They read and write exactly the bytes named and
//     check nothing; the caller has checked that the bytes exist.
//   - Streamed layouts (length-prefixed fields, lists, anything whose size
//     comes from the bytes themselves) use ByteReader and ByteWriter.
//     ByteReader never reads outside the span it was given: a read that would
//     run past the end reads nothing, answers false, zeroes its output and
//     marks the reader overrun for good, so a decoder may read a whole header
//     and check `overrun()` once.
//
// Integers are little-endian. The only exception is the engine's keys, which
// compare as unsigned bytes and so hold their numbers most significant byte
// first (the ...BigEndian forms); nothing else uses those.
//
// No code casts a struct pointer over received or stored bytes: layouts are
// decoded field by field with these.
#ifndef PLATFORM_SYSTEM_BYTE_CODEC_H_
#define PLATFORM_SYSTEM_BYTE_CODEC_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sys {

// ---- Fixed positions -------------------------------------------------------

inline uint16_t LoadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t LoadI16(const uint8_t* p) { return static_cast<int16_t>(LoadU16(p)); }
inline uint32_t LoadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t LoadI32(const uint8_t* p) { return static_cast<int32_t>(LoadU32(p)); }

inline void StoreU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void StoreI16(uint8_t* p, int16_t v) { StoreU16(p, static_cast<uint16_t>(v)); }
inline void StoreU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void StoreI32(uint8_t* p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }

// Most significant byte first: only for keys that must sort as bytes.
inline uint16_t LoadU16BigEndian(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }
inline uint32_t LoadU32BigEndian(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}
inline void StoreU16BigEndian(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
inline void StoreU32BigEndian(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// ---- Streams ---------------------------------------------------------------

// Reads forward through a span of bytes it does not own, never past its end.
// Invariant: position() <= size(); once overrun() is true every read fails.
class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(data == nullptr ? 0 : size) {}
  explicit ByteReader(std::span<const uint8_t> bytes) : ByteReader(bytes.data(), bytes.size()) {}
  explicit ByteReader(std::string_view bytes)
      : ByteReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()) {}

  bool ReadU8(uint8_t* v) {
    const uint8_t* p = Take(1);
    *v = p != nullptr ? p[0] : 0;
    return p != nullptr;
  }
  bool ReadU16(uint16_t* v) {
    const uint8_t* p = Take(2);
    *v = p != nullptr ? LoadU16(p) : 0;
    return p != nullptr;
  }
  bool ReadI16(int16_t* v) {
    const uint8_t* p = Take(2);
    *v = p != nullptr ? LoadI16(p) : 0;
    return p != nullptr;
  }
  bool ReadU32(uint32_t* v) {
    const uint8_t* p = Take(4);
    *v = p != nullptr ? LoadU32(p) : 0;
    return p != nullptr;
  }
  bool ReadI32(int32_t* v) {
    const uint8_t* p = Take(4);
    *v = p != nullptr ? LoadI32(p) : 0;
    return p != nullptr;
  }

  // The next `n` bytes, in place (valid while the underlying bytes are).
  bool ReadSpan(size_t n, std::span<const uint8_t>* out) {
    const uint8_t* p = Take(n);
    *out = p != nullptr ? std::span<const uint8_t>(p, n) : std::span<const uint8_t>();
    return p != nullptr;
  }
  // The next `n` bytes, copied.
  bool ReadString(size_t n, std::string* out) {
    const uint8_t* p = Take(n);
    if (p == nullptr) {
      out->clear();
      return false;
    }
    out->assign(reinterpret_cast<const char*>(p), n);
    return true;
  }
  bool Skip(size_t n) { return Take(n) != nullptr; }

  size_t position() const { return position_; }
  size_t size() const { return size_; }
  size_t remaining() const { return size_ - position_; }
  bool AtEnd() const { return position_ == size_; }
  bool overrun() const { return overrun_; }

 private:
  // The address of the next `n` bytes and moves past them, or nullptr (and
  // overrun for good) when fewer than `n` remain.
  const uint8_t* Take(size_t n) {
    if (overrun_ || n > size_ - position_) {
      overrun_ = true;
      return nullptr;
    }
    const uint8_t* p = data_ + position_;
    position_ += n;
    return p;
  }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
  bool overrun_ = false;
};

// Appends little-endian integers and byte runs to a string it does not own.
class ByteWriter {
 public:
  explicit ByteWriter(std::string* out) : out_(out) {}

  void WriteU8(uint8_t v) { out_->push_back(static_cast<char>(v)); }
  void WriteU16(uint16_t v) {
    uint8_t b[2];
    StoreU16(b, v);
    WriteBytes(b, sizeof b);
  }
  void WriteI16(int16_t v) { WriteU16(static_cast<uint16_t>(v)); }
  void WriteU32(uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    WriteBytes(b, sizeof b);
  }
  void WriteI32(int32_t v) { WriteU32(static_cast<uint32_t>(v)); }
  void WriteBytes(const uint8_t* data, size_t size) {
    if (size != 0) out_->append(reinterpret_cast<const char*>(data), size);
  }
  void WriteBytes(std::string_view bytes) { out_->append(bytes); }

  // Overwrites four bytes already written at `offset` (a count or length
  // known only once what follows it is written). The bytes must exist.
  void PatchU32(size_t offset, uint32_t v) {
    uint8_t b[4];
    StoreU32(b, v);
    out_->replace(offset, sizeof b, reinterpret_cast<const char*>(b), sizeof b);
  }

  size_t size() const { return out_->size(); }

 private:
  std::string* out_;
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_BYTE_CODEC_H_
