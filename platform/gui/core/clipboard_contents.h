// What the clipboard holds, as it travels between processes: the data of
// each format under the format's name.
//
// Names: "#1" is CF_TEXT (code page 437, without its zero byte); "#<n>" any
// other integer format; every other name is the name of a format a program
// registered in its atom table ("OLMNoteFormat"). The same name means the
// same format in every process, whatever its atom number there.
//
// The runtime-directory form is one file, "CLIPBOARD.data" in the runtime
// directory, replaced atomically by each publication (little-endian):
//   "ZCLP", u16 version 1, u16 count, then count times
//   u16 name length, the name, u32 data length, the data.
// A file that does not read back exactly (bad magic, lengths beyond the
// file, bytes left over, more than kMaxClipboardBytes) is taken as empty.
#ifndef PLATFORM_GUI_CORE_CLIPBOARD_CONTENTS_H_
#define PLATFORM_GUI_CORE_CLIPBOARD_CONTENTS_H_

#include <cstddef>
#include <map>
#include <string>

namespace gui {

inline constexpr char kClipboardTextName[] = "#1";
inline constexpr size_t kMaxClipboardBytes = 64u << 20;

struct ClipboardContents {
  std::map<std::string, std::string> formats;  // name -> data
};

std::string EncodeClipboardContents(const ClipboardContents& contents);
bool DecodeClipboardContents(const std::string& bytes, ClipboardContents* contents);

// The runtime-directory clipboard. Load gives empty contents when there is
// no file (or none that reads back); both answer false when the runtime
// directory cannot be used.
bool LoadRuntimeClipboard(ClipboardContents* contents);
bool PublishRuntimeClipboard(const ClipboardContents& contents);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_CLIPBOARD_CONTENTS_H_
