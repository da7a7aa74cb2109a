// The note block of "OLMNoteFormat" and the text line beside it.
#include <algorithm>
#include <cstring>
#include <utility>

#include "client/core/list_line_format.h"
#include "client/core/note_lines.h"
#include "client/core/phone_book_entry.h"
#include "client/views/note_clipboard.h"
#include "foundation/item_record.h"

namespace olm {

namespace {

// The memo part: 480 bytes, or the text and the item's fixed part when
// that is longer.
size_t MemoPartSize(size_t textLength) { return std::max(kNoteRecordSize, textLength + kItemValueOffset + 1); }

// List options (the context's display word) that shape the line.
constexpr uint16_t kDisplayPriorityShown = 0x0002;
constexpr uint16_t kDisplayPhoneBookPlain = 0x0008;
constexpr uint16_t kDisplayDeferralCount = 0x0800;

}  // namespace

std::vector<uint8_t> BuildNoteBlock(const NoteRecord& note, const std::vector<uint8_t>* memo) {
  std::vector<uint8_t> block(kNoteRecordSize, 0);
  EncodeNoteRecord(note, block.data());
  if (memo == nullptr || memo->size() <= kItemValueOffset) return block;
  const char* text = reinterpret_cast<const char*>(memo->data()) + kItemValueOffset;
  const size_t textLength = strnlen(text, memo->size() - kItemValueOffset);
  const size_t part = MemoPartSize(textLength);
  if (kNoteRecordSize + part > kNoteBlockLimit) return block;
  block.resize(kNoteRecordSize + part, 0);
  uint8_t* item = block.data() + kNoteRecordSize;
  std::memcpy(item, memo->data(), std::min(memo->size(), kNoteRecordSize));
  // The whole text from item offset 20, its zero byte included: the
  // block's bytes behind a shorter first copy stay as they were.
  std::memcpy(item + kItemValueOffset, text, textLength);
  item[kItemValueOffset + textLength] = 0;
  return block;
}

int ReadNoteBlock(const uint8_t* block, size_t size, NoteRecord* note, std::vector<uint8_t>* memo) {
  memo->clear();
  // Another program may have put any bytes there under the format's name:
  // the note must be whole, the block within the limit, and a memo text
  // must end inside the block.
  if (block == nullptr || size < kNoteRecordSize || size > kNoteBlockLimit) return kClipboardNoteDamaged;
  NoteRecord read = DecodeNoteRecord(block);
  if (!NoteTextsEndInTheirFields(read)) return kClipboardNoteDamaged;
  if (size >= kNoteBlockWithMemo && read.memoNumber != 0) {
    const uint8_t* item = block + kNoteRecordSize;
    const char* text = reinterpret_cast<const char*>(item + kItemValueOffset);
    const size_t room = size - kNoteRecordSize - kItemValueOffset;
    const void* end = std::memchr(text, 0, room);
    if (end == nullptr) return kClipboardNoteDamaged;
    const size_t textLength = static_cast<size_t>(static_cast<const char*>(end) - text);
    memo->assign(MemoPartSize(textLength), 0);
    std::memcpy(memo->data(), item, kNoteRecordSize);
    std::memcpy(memo->data() + kItemValueOffset, text, textLength + 1);
    // Whatever kind the block claims, what a paste stores is a memo.
    ItemFixedPart fixed = DecodeItemFixedPart(memo->data());
    fixed.version = kItemRecordVersion;
    fixed.itemId = kItemMemoText;
    EncodeItemFixedPart(fixed, memo->data());
  }
  *note = read;
  return 0;
}

std::string FormatNoteClipboardText(const NoteRecord& note, const ContextRecord& context) {
  const bool toDo = note.type == kNoteToDo;
  uint16_t timeFormat = 0;
  ListLineFlags flags = 0;
  ListLineFlags2 flags2 = 0;
  int width = 0;
  GetListLineFormat(toDo ? kListKindToDo : 1, note.granularity, note.granularity, context.dateFormat, context.flags, 0,
                    &timeFormat, &flags, &flags2, &width);
  const uint16_t display = context.displayFlags;
  if (!(display & kDisplayPriorityShown)) flags2 |= kLine2MultiLine;
  if (display & kDisplayDeferralCount) flags2 |= kLine2Count;
  flags = static_cast<ListLineFlags>((flags & ~kLineNoTitle) | kLineMarkSet2);
  if (IsPhoneBookEntry(note) && !(display & kDisplayPhoneBookPlain)) {
    flags2 |= kLine2CommentChimeTone | kLine2Comment;
    flags |= kLineNoTitle;
  }
  char line[kNoteClipboardTextLimit + 1];
  FormatNoteListLine(note, line, sizeof line, flags, flags2, 0, width, timeFormat, note.startTime, note.endTime);
  const char* text = line;
  while (*text == ' ') ++text;
  return std::string(text);
}

}  // namespace olm
