// What the clipboard holds, and its runtime-directory form.
#include "platform/gui/core/clipboard_contents.h"

#include <cstdint>

#include "platform/system/file.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace gui {
namespace {

constexpr char kMagic[4] = {'Z', 'C', 'L', 'P'};
constexpr uint16_t kVersion = 1;

void PutU16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Reads little-endian numbers and byte runs, never past the end.
class Reader {
 public:
  explicit Reader(const std::string& bytes) : b_(bytes) {}
  bool U16(uint16_t* v) {
    if (b_.size() - pos_ < 2) return false;
    *v = static_cast<uint16_t>(Byte(0) | (Byte(1) << 8));
    pos_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (b_.size() - pos_ < 4) return false;
    *v = Byte(0) | (Byte(1) << 8) | (Byte(2) << 16) | (static_cast<uint32_t>(Byte(3)) << 24);
    pos_ += 4;
    return true;
  }
  bool Bytes(size_t n, std::string* out) {
    if (b_.size() - pos_ < n) return false;
    out->assign(b_, pos_, n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == b_.size(); }

 private:
  uint32_t Byte(size_t i) const { return static_cast<unsigned char>(b_[pos_ + i]); }
  const std::string& b_;
  size_t pos_ = 0;
};

bool ClipboardPath(std::string* path) {
  return sys::RuntimeObjectPath("\\CLIPBOARD", ".data", path) == sys::kOk;
}

}  // namespace

std::string EncodeClipboardContents(const ClipboardContents& contents) {
  std::string out(kMagic, sizeof(kMagic));
  PutU16(&out, kVersion);
  PutU16(&out, static_cast<uint16_t>(contents.formats.size()));
  for (const auto& [name, data] : contents.formats) {
    PutU16(&out, static_cast<uint16_t>(name.size()));
    out += name;
    PutU32(&out, static_cast<uint32_t>(data.size()));
    out += data;
  }
  return out;
}

bool DecodeClipboardContents(const std::string& bytes, ClipboardContents* contents) {
  contents->formats.clear();
  if (bytes.size() > kMaxClipboardBytes) return false;
  Reader r(bytes);
  std::string magic;
  uint16_t version = 0, count = 0;
  if (!r.Bytes(sizeof(kMagic), &magic) || magic != std::string(kMagic, sizeof(kMagic)) || !r.U16(&version) ||
      version != kVersion || !r.U16(&count)) {
    return false;
  }
  ClipboardContents read;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t name_length = 0;
    uint32_t data_length = 0;
    std::string name, data;
    if (!r.U16(&name_length) || name_length == 0 || !r.Bytes(name_length, &name) || !r.U32(&data_length) ||
        !r.Bytes(data_length, &data)) {
      return false;
    }
    read.formats[name] = std::move(data);
  }
  if (!r.AtEnd()) return false;
  *contents = std::move(read);
  return true;
}

bool LoadRuntimeClipboard(ClipboardContents* contents) {
  contents->formats.clear();
  std::string dir, path;
  if (sys::GetRuntimeDirectory(&dir) != sys::kOk || !ClipboardPath(&path)) return false;
  sys::FileHandle f = sys::kNoFile;
  if (sys::OpenFile(path, sys::kOpenRead, &f) != sys::kOk) return true;  // nothing published yet
  uint64_t size = 0;
  std::string bytes;
  bool ok = sys::GetFileSize(f, &size) == sys::kOk && size <= kMaxClipboardBytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    ok = sys::ReadAt(f, 0, bytes.data(), bytes.size(), &done) == sys::kOk && done == bytes.size();
  }
  sys::CloseFile(f);
  if (ok) DecodeClipboardContents(bytes, contents);
  return true;
}

bool PublishRuntimeClipboard(const ClipboardContents& contents) {
  std::string dir, path;
  if (sys::GetRuntimeDirectory(&dir) != sys::kOk || !ClipboardPath(&path)) return false;
  const std::string bytes = EncodeClipboardContents(contents);
  if (bytes.size() > kMaxClipboardBytes) return false;
  return sys::ReplaceFileAtomically(path, bytes.data(), bytes.size(), 0600) == sys::kOk;
}

}  // namespace gui
