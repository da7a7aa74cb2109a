// Little-endian loads and stores of the 16- and 32-bit fields of records.
//
// Every record of the organizer (notes, items, context, value lists, buffer
// headers) is a fixed little-endian byte layout in files, queues and shared
// buffers. Records are encoded and decoded field by field with these; no
// code casts a pointer over record bytes. The caller has checked that the
// bytes exist.
#ifndef FOUNDATION_LITTLE_ENDIAN_H_
#define FOUNDATION_LITTLE_ENDIAN_H_

#include <cstddef>
#include <cstdint>

namespace olm {

inline uint16_t LoadU16(const uint8_t* in, size_t offset) {
  return static_cast<uint16_t>(in[offset] | (in[offset + 1] << 8));
}

inline uint32_t LoadU32(const uint8_t* in, size_t offset) {
  return static_cast<uint32_t>(in[offset]) | (static_cast<uint32_t>(in[offset + 1]) << 8) |
         (static_cast<uint32_t>(in[offset + 2]) << 16) | (static_cast<uint32_t>(in[offset + 3]) << 24);
}

inline int16_t LoadI16(const uint8_t* in, size_t offset) { return static_cast<int16_t>(LoadU16(in, offset)); }

inline int32_t LoadI32(const uint8_t* in, size_t offset) { return static_cast<int32_t>(LoadU32(in, offset)); }

inline void StoreU16(uint8_t* out, size_t offset, uint16_t value) {
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void StoreU32(uint8_t* out, size_t offset, uint32_t value) {
  out[offset] = static_cast<uint8_t>(value);
  out[offset + 1] = static_cast<uint8_t>(value >> 8);
  out[offset + 2] = static_cast<uint8_t>(value >> 16);
  out[offset + 3] = static_cast<uint8_t>(value >> 24);
}

inline void StoreI16(uint8_t* out, size_t offset, int16_t value) {
  StoreU16(out, offset, static_cast<uint16_t>(value));
}

inline void StoreI32(uint8_t* out, size_t offset, int32_t value) {
  StoreU32(out, offset, static_cast<uint32_t>(value));
}

}  // namespace olm

#endif  // FOUNDATION_LITTLE_ENDIAN_H_
