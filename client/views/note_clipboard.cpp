// Putting a note on the clipboard and taking it back.
#include "client/views/note_clipboard.h"

#include <cstring>

#include "client/toolkit/context_copy.h"
#include "foundation/diagnostic_log.h"
#include "foundation/memory.h"

namespace olm {

namespace {

// The format's atom between a registration and its release.
ATOM g_noteFormat = 0;

// Shared memory holding `size` bytes of `data` (text: a zero byte
// follows); null with *rc set on failure.
void* SharedCopy(const void* data, size_t size, size_t extra, int* rc) {
  void* buffer = nullptr;
  *rc = AllocateMemory(&buffer, size + extra, kMemoryShared | kMemoryGiveable);
  if (*rc != 0) return nullptr;
  if (size > 0) std::memcpy(buffer, data, size);
  return buffer;
}

}  // namespace

ATOM RegisterNoteClipboardFormat() {
  g_noteFormat = WinAddAtom(WinQuerySystemAtomTable(), kNoteClipboardFormatName);
  return g_noteFormat;
}

void ReleaseNoteClipboardFormat() {
  if (g_noteFormat != 0) WinDeleteAtom(WinQuerySystemAtomTable(), g_noteFormat);
  g_noteFormat = 0;
}

bool ClipboardHasNote(HAB hab) {
  if (!WinOpenClipbrd(hab)) return false;
  ULONG info = 0;
  const ATOM format = RegisterNoteClipboardFormat();
  const bool has = format != 0 && WinQueryClipbrdFmtInfo(hab, format, &info);
  ReleaseNoteClipboardFormat();
  WinCloseClipbrd(hab);
  return has;
}

int PutNoteOnClipboard(HAB hab, const NoteRecord& note, const std::vector<uint8_t>* memo, int* status) {
  *status = 0;
  const std::string text = FormatNoteClipboardText(note, ClientContext());
  const std::vector<uint8_t> bytes = BuildNoteBlock(note, memo);
  int rc = 0;
  void* block = SharedCopy(bytes.data(), bytes.size(), 0, &rc);
  void* line = block ? SharedCopy(text.data(), text.size(), 1, &rc) : nullptr;
  if (rc != 0) {
    LogMessage("Can't allocate memory for clipboard buffer: %d\n", rc);
    if (block) FreeMemory(block);
    return rc;
  }
  if (!WinOpenClipbrd(hab)) {
    LogMessage("Can't access clipboard.\n");
    FreeMemory(block);
    FreeMemory(line);
    return -1;
  }
  WinEmptyClipbrd(hab);
  const ATOM format = RegisterNoteClipboardFormat();
  const bool set = format != 0 && WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(block), format, CFI_POINTER);
  ReleaseNoteClipboardFormat();
  if (!set) {
    LogMessage("Transfer to clipboard failed -- note format.\n");
    FreeMemory(block);
    FreeMemory(line);
    WinCloseClipbrd(hab);
    return -1;
  }
  // Without its text the note is still on the clipboard: the result stays 0.
  if (!WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(line), CF_TEXT, CFI_POINTER)) {
    LogMessage("Transfer to clipboard failed -- text format.\n");
    FreeMemory(line);
  }
  // The clipboard owns both buffers from here on.
  if (!WinCloseClipbrd(hab)) {
    LogMessage("Can't access clipboard.\n");
    return -1;
  }
  return 0;
}

int GetNoteFromClipboard(HAB hab, NoteRecord* note, std::vector<uint8_t>* memo, int* status) {
  *status = 0;
  memo->clear();
  if (!WinOpenClipbrd(hab)) {
    LogMessage("Can't access clipboard.\n");
    return -1;
  }
  const ATOM format = RegisterNoteClipboardFormat();
  const auto* block = format ? reinterpret_cast<const uint8_t*>(WinQueryClipbrdData(hab, format)) : nullptr;
  if (block == nullptr) {
    LogMessage("No note on clipboard.\n");
    *status = kClipboardNoNote;
  } else {
    // The block's real size bounds every read of it.
    size_t size = 0;
    QueryMemorySize(block, &size);
    if (ReadNoteBlock(block, size, note, memo) != 0) {
      LogMessage("Note on clipboard refused, block size: %d\n", static_cast<int32_t>(size));
      *status = kClipboardNoteDamaged;
    }
  }
  ReleaseNoteClipboardFormat();
  WinCloseClipbrd(hab);
  return 0;
}

}  // namespace olm
