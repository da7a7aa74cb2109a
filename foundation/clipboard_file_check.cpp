#include "foundation/clipboard_file_check.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "foundation/port_paths.h"
#include "platform/system/byte_codec.h"
#include "platform/system/runtime_dir.h"

namespace olm {

namespace {

constexpr uint16_t kItemRecordMark = 0x0004;  // word at offset 2: the payload is an item

}  // namespace

std::string FileNamedByClipboardRequest(const uint8_t* payload, size_t size) {
  if (payload == nullptr || size < kNoteRecordSize) return std::string();
  const bool item = (sys::LoadU16(payload + kNoteGeneralFlagsOffset) & kItemRecordMark) != 0;
  // An item's text runs to its terminator, at most to the end of the
  // 480-byte record the reporter copies; a note's where text fills at most
  // its field.
  const size_t offset = item ? kItemValueOffset : kNoteWhereOffset;
  const size_t field = item ? kNoteRecordSize - kItemValueOffset : sizeof(NoteRecord::where);
  const char* text = reinterpret_cast<const char*>(payload) + offset;
  if (std::memchr(text, 0, field) == nullptr) return std::string();
  return std::string(FieldText(text, field));
}

bool IsInsideRuntimeDirectory(const std::string& path) {
  if (path.empty()) return false;
  std::string mapped = path;
  if (IsDrivePath(path) && MapDrivePath(path, &mapped) != 0) return false;
  std::filesystem::path file(mapped);
  if (!file.is_absolute() || !file.has_filename()) return false;
  for (const auto& part : file) {
    if (part == "..") return false;
  }
  std::error_code linkError;
  if (std::filesystem::is_symlink(file, linkError)) return false;
  std::string runtime;
  if (sys::GetRuntimeDirectory(&runtime) != 0) return false;
  std::error_code error;
  const std::filesystem::path root = std::filesystem::canonical(runtime, error);
  if (error) return false;
  // The directory the file lies in, with every link resolved: a link inside
  // the runtime directory that leads out of it does not count as inside.
  const std::filesystem::path directory = std::filesystem::weakly_canonical(file.parent_path(), error);
  if (error) return false;
  auto r = root.begin();
  auto d = directory.begin();
  for (; r != root.end(); ++r, ++d) {
    if (d == directory.end() || *r != *d) return false;
  }
  return true;
}

bool IsClipboardFileAllowed(const uint8_t (&record)[kNoteRecordSize]) {
  return IsInsideRuntimeDirectory(FileNamedByClipboardRequest(record, sizeof record));
}

}  // namespace olm
