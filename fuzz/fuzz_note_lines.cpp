// Note and list lines made from a hostile record (as another process or a
// damaged database may hold one), and list lines read back and cut into a
// list's cells. The input: 8 bytes of options (two line flag words, the
// format, the width, the buffer size), then the 480-byte record (padded
// with zeros); the same bytes as text are read as a list line too. Every
// line fits its buffer with its terminating zero.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "client/core/note_lines.h"
#include "client/views/note_list.h"
#include "foundation/note_record.h"

namespace {

void ReadLine(const char* line) {
  uint8_t status = 0;
  int16_t priority = 0;
  olm::ParseListLineStatus(line, &status);
  olm::ParseListLinePriority(line, &priority);
  olm::NoteListRecord row{};
  olm::NoteListFindings found;
  olm::CutNoteListLine(&row, line, 0xFFFF, [](ULONG) { return HPOINTER{}; }, &found);
  if (std::memchr(row.text, 0, sizeof row.text) == nullptr) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return -1;
  const uint16_t flags = static_cast<uint16_t>(data[0] | data[1] << 8);
  const uint16_t flags2 = static_cast<uint16_t>(data[2] | data[3] << 8);
  const uint16_t format = static_cast<uint16_t>(data[4] | data[5] << 8);
  const int width = data[6] % 40;
  const size_t bufferSize = 1 + data[7] * 2;
  uint8_t raw[olm::kNoteRecordSize] = {};
  std::memcpy(raw, data + 8, std::min(size - 8, sizeof raw));
  const olm::NoteRecord note = olm::DecodeNoteRecord(raw);

  std::vector<char> buffer(bufferSize + 1, '\x7f');
  olm::FormatNoteListLine(note, buffer.data(), bufferSize, flags, flags2, 0, width, format, 0, 0xFFFFFFFFu);
  if (std::memchr(buffer.data(), 0, bufferSize) == nullptr || buffer[bufferSize] != '\x7f') abort();
  ReadLine(buffer.data());
  olm::FormatNoteLine(note, buffer.data(), bufferSize, flags, flags2);
  if (std::memchr(buffer.data(), 0, bufferSize) == nullptr || buffer[bufferSize] != '\x7f') abort();
  olm::GetNoteDetailsText(note, data[7], flags, flags2);

  const std::string text(reinterpret_cast<const char*>(data) + 8, size - 8);
  ReadLine(text.c_str());
  return 0;
}
