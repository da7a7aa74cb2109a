#include "notedb/note_base_dump.h"

#include <new>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/record_dumps.h"
#include "notedb/item_search.h"
#include "notedb/item_store.h"
#include "notedb/note_search.h"
#include "notedb/note_templates.h"
#include "platform/system/byte_codec.h"

namespace notedb {

int HandleDumpNoteBase() {
  if (!olm::IsLogOpen()) return 0;
  olm::NoteRecord note;
  for (unsigned flags = 0; FindOverlapRange(flags, &note, nullptr) == 0; flags = kSearchContinue) {
    olm::DumpNoteRecord(note);
  }
  // Items are read into a one-note buffer; a longer item is read again
  // into a buffer of its own length, which then serves for the rest.
  std::vector<uint8_t> item(olm::kItemPlainMaxLength, 0);
  for (unsigned flags = 0;; flags = kSearchContinue) {
    uint32_t length = 0;
    if (FindItem(item.data(), flags, item.size(), &length) == 0) {
      olm::DumpItemRecord(item.data(), olm::ItemLength(item.data(), item.size()));
      continue;
    }
    const uint32_t controlNumber = sys::LoadU32(item.data() + olm::kItemControlNumberOffset);
    if (controlNumber == 0 || length <= item.size()) break;  // the end of the item file
    try {
      item.resize(length);
    } catch (const std::bad_alloc&) {
      olm::LogMessage("Can't allocate memory to dump item: %d\n", static_cast<int32_t>(length));
      return -1;
    }
    uint32_t read = 0;
    if (ReadItem(item.data(), 0, item.size(), &read) == 0) {
      olm::DumpItemRecord(item.data(), olm::ItemLength(item.data(), item.size()));
    }
  }
  return 0;
}

}  // namespace notedb
