// What other processes hand over: the drag wire and the DDE wire between
// windows of two processes, the memo link's DDE blocks, and the note block
// on the clipboard. The first byte picks the reader (modulo 4); the rest is
// the bytes as received. Nothing may read outside them; what a wire reader
// accepts encodes again to bytes it accepts.
#include <cstdlib>
#include <string>
#include <vector>

#include "client/dialogs/memo_dde_block.h"
#include "client/views/note_clipboard.h"
#include "foundation/note_record.h"
#include "platform/gui/services/dde_wire.h"
#include "platform/gui/services/drag_wire.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 4) {
    case 0: {
      gui::DragWireMessage m;
      if (gui::DecodeDragWire(bytes, &m)) {
        const std::string again = gui::EncodeDragWire(m);
        gui::DragWireMessage n;
        if (!again.empty() && !gui::DecodeDragWire(again, &n)) abort();
      }
      break;
    }
    case 1: {
      gui::DdeWireMessage m;
      if (gui::DecodeDdeWire(bytes, &m)) {
        gui::DdeWireMessage n;
        if (!gui::DecodeDdeWire(gui::EncodeDdeWire(m), &n)) abort();
      }
      break;
    }
    case 2: {
      // A copy of exactly the received size, so that reading past it shows.
      std::vector<uint8_t> block(bytes.begin(), bytes.end());
      olm::MemoDdeMessage message;
      olm::ParseMemoDdeBlock(block.empty() ? nullptr : block.data(), block.size(), &message);
      break;
    }
    default: {
      std::vector<uint8_t> block(bytes.begin(), bytes.end());
      olm::NoteRecord note;
      std::vector<uint8_t> memo;
      olm::ReadNoteBlock(block.empty() ? nullptr : block.data(), block.size(), &note, &memo);
      break;
    }
  }
  return 0;
}
