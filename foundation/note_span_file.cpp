/*
 * Keeps one number, the longest span, in a small file tied to the state of the note file at the
 * time of writing. WriteNoteSpanFile stores it with the note file's stamp and a check value, and
 * ReadNoteSpanFile returns it only while the note file still has that stamp. Write it after the
 * last change to the note file, since a later change to the stamp makes the number unreadable.
 */
#include "foundation/note_span_file.h"

#include "platform/system/byte_codec.h"
#include "platform/system/file.h"

namespace olm {
namespace {

constexpr uint16_t kVersion = 1;
// The last stamp field starts at 40 and takes 8 bytes, so the check value follows at 48 and covers
// all before it.
constexpr size_t kCheckOffset = 48;

void StoreU64(uint8_t* out, size_t offset, uint64_t value) {
  sys::StoreU32(out + offset, static_cast<uint32_t>(value));
  sys::StoreU32(out + offset + 4, static_cast<uint32_t>(value >> 32));
}

uint64_t LoadU64(const uint8_t* in, size_t offset) {
  // The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
  return static_cast<uint64_t>(sys::LoadU32(in + offset)) | static_cast<uint64_t>(sys::LoadU32(in + offset + 4)) << 32;
}

// 32-bit FNV-1a over the bytes before the check value; the multiplication wraps on purpose.
uint32_t Check(const uint8_t* bytes) {
  uint32_t hash = 2166136261u;
  for (size_t i = 0; i < kCheckOffset; ++i) hash = (hash ^ bytes[i]) * 16777619u;
  return hash;
}

void Encode(uint32_t longestSpan, const sys::FileStamp& stamp, uint8_t* out) {
  // Bytes 2 and 3 belong to no field but are hashed and written, so they need a fixed value.
  for (size_t i = 0; i < kNoteSpanFileSize; ++i) out[i] = 0;
  sys::StoreU16(out + 0, kVersion);
  sys::StoreU32(out + 4, longestSpan);
  StoreU64(out, 8, stamp.device);
  StoreU64(out, 16, stamp.inode);
  StoreU64(out, 24, stamp.size);
  StoreU64(out, 32, static_cast<uint64_t>(stamp.modifiedNs));
  StoreU64(out, 40, static_cast<uint64_t>(stamp.changedNs));
  sys::StoreU32(out + kCheckOffset, Check(out));
}

}  // namespace

int ReadNoteSpanFile(const std::string& spanPath, const std::string& noteFilePath, uint32_t* longestSpan) {
  sys::FileHandle handle = sys::kNoFile;
  if (sys::OpenFile(spanPath, sys::kOpenRead, &handle) != 0) return -1;
  // One byte more than a whole file: a longer file is not one of ours.
  uint8_t bytes[kNoteSpanFileSize + 1];
  size_t done = 0;
  const int rc = sys::ReadAt(handle, 0, bytes, sizeof bytes, &done);
  sys::CloseFile(handle);
  if (rc != 0 || done != kNoteSpanFileSize) return -1;
  if (sys::LoadU16(bytes + 0) != kVersion || sys::LoadU32(bytes + kCheckOffset) != Check(bytes)) return -1;
  sys::FileStamp now;
  if (sys::GetFileStamp(noteFilePath, &now) != 0) return -1;
  sys::FileStamp stamped;
  stamped.device = LoadU64(bytes, 8);
  stamped.inode = LoadU64(bytes, 16);
  stamped.size = LoadU64(bytes, 24);
  stamped.modifiedNs = static_cast<int64_t>(LoadU64(bytes, 32));
  stamped.changedNs = static_cast<int64_t>(LoadU64(bytes, 40));
  // Damage, a missing file and an outdated stamp all give -1, with *longestSpan untouched.
  if (!(stamped == now)) return -1;
  *longestSpan = sys::LoadU32(bytes + 4);
  return 0;
}

int WriteNoteSpanFile(const std::string& spanPath, const std::string& noteFilePath, uint32_t longestSpan) {
  sys::FileStamp stamp;
  // The stamp is taken before the write, so a note file changed in between fails the comparison at
  // the next read.
  if (const int rc = sys::GetFileStamp(noteFilePath, &stamp)) return rc;
  uint8_t bytes[kNoteSpanFileSize];
  Encode(longestSpan, stamp, bytes);
  return sys::ReplaceFileAtomically(spanPath, bytes, sizeof bytes);
}

}  // namespace olm
