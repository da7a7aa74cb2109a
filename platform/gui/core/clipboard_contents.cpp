// What the clipboard holds, and its runtime-directory form.
#include "platform/gui/core/clipboard_contents.h"

#include <cstdint>

#include "platform/system/byte_codec.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"
#include "platform/system/runtime_dir.h"

namespace gui {
namespace {

constexpr char kMagic[4] = {'Z', 'C', 'L', 'P'};
constexpr uint16_t kVersion = 1;

bool ClipboardPath(std::string* path) {
  return sys::RuntimeObjectPath("\\CLIPBOARD", ".data", path) == sys::kOk;
}

}  // namespace

// The formats are written in the map's key order, so equal contents give equal bytes. One format
// "#1" holding "hi" takes 4 + 2 + 2 for the header and 2 + 2 + 4 + 2 for the entry, 18 bytes.
std::string EncodeClipboardContents(const ClipboardContents& contents) {
  // kMagic has no terminating zero, so its size must be passed along.
  std::string out(kMagic, sizeof(kMagic));
  sys::ByteWriter w(&out);
  w.WriteU16(kVersion);
  w.WriteU16(static_cast<uint16_t>(contents.formats.size()));
  for (const auto& [name, data] : contents.formats) {
    w.WriteU16(static_cast<uint16_t>(name.size()));
    w.WriteBytes(name);
    w.WriteU32(static_cast<uint32_t>(data.size()));
    w.WriteBytes(data);
  }
  return out;
}

bool DecodeClipboardContents(const std::string& bytes, ClipboardContents* contents) {
  contents->formats.clear();
  if (bytes.size() > kMaxClipboardBytes) return false;
  sys::ByteReader r(bytes);
  std::string magic;
  uint16_t version = 0, count = 0;
  if (!r.ReadString(sizeof(kMagic), &magic) || magic != std::string(kMagic, sizeof(kMagic)) ||
      !r.ReadU16(&version) || version != kVersion || !r.ReadU16(&count)) {
    return false;
  }
  // Entries gather in a local object, so a failure halfway leaves the caller's contents empty
  // instead of half filled.
  ClipboardContents read;
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t name_length = 0;
    uint32_t data_length = 0;
    std::string name, data;
    // A name must have at least one byte, but data may be empty. If a name occurs twice, the later
    // entry replaces the earlier one.
    if (!r.ReadU16(&name_length) || name_length == 0 || !r.ReadString(name_length, &name) ||
        !r.ReadU32(&data_length) || !r.ReadString(data_length, &data)) {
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
  // GetRuntimeDirectory serves as a check here: its result code counts, and dir is not used to
  // build the path.
  if (sys::GetRuntimeDirectory(&dir) != sys::kOk || !ClipboardPath(&path)) return false;
  sys::FileHandle f = sys::kNoFile;
  if (sys::OpenFile(path, sys::kOpenRead, &f) != sys::kOk) return true;  // nothing published yet
  uint64_t size = 0;
  std::string bytes;
  // The size is tested before the buffer is resized, so an oversized file costs no memory.
  bool ok = sys::GetFileSize(f, &size) == sys::kOk && size <= kMaxClipboardBytes;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    size_t done = 0;
    ok = sys::ReadAt(f, 0, bytes.data(), bytes.size(), &done) == sys::kOk && done == bytes.size();
  }
  sys::CloseFile(f);
  // The result can be ignored because a failed decode leaves contents empty, which is the answer
  // wanted for an unreadable file.
  if (ok) DecodeClipboardContents(bytes, contents);
  return true;
}

bool PublishRuntimeClipboard(const ClipboardContents& contents) {
  std::string dir, path;
  if (sys::GetRuntimeDirectory(&dir) != sys::kOk || !ClipboardPath(&path)) return false;
  const std::string bytes = EncodeClipboardContents(contents);
  // This is the limit the reader applies too. Returning here leaves the previously published file
  // in place.
  if (bytes.size() > kMaxClipboardBytes) return false;
  return sys::ReplaceFileAtomically(path, bytes.data(), bytes.size(), 0600) == sys::kOk;
}

}  // namespace gui
