/*
 * Packs a text, and optionally a note, into one keeper buffer for the service, and also reports
 * the current directory.
 */
#include "notedb/person_message.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "notedb/keeper_channel.h"

namespace notedb {
namespace {

// Where the text lies in the reporter message record the service passes on.
constexpr size_t kMessageTextOffset = 144;

}  // namespace

int TellPerson(const std::string& text, const olm::NoteRecord* note) {
  uint8_t record[2 * olm::kNoteRecordSize] = {};
  // The extra 1 keeps a zero byte of the cleared record after the text, even when it is cut.
  const size_t length = std::min(text.size(), olm::kNoteRecordSize - kMessageTextOffset - 1);
  std::memcpy(record + kMessageTextOffset, text.data(), length);
  if (note) olm::EncodeNoteRecord(*note, record + olm::kNoteRecordSize);
  const uint32_t records = note ? 2 : 1;
  olm::BufferView buffer;
  int rc = RequestKeeperBuffer(olm::kGetNoteBuffer, records, &buffer);
  if (rc == 0) {
    rc = olm::CopyToPayload(buffer, 0, record, records * olm::kNoteRecordSize);
    // After a failed copy the buffer is returned unsent, and the comma expression keeps the copy's
    // error as the result.
    rc = rc == 0 ? SendKeeperBuffer(olm::kChangeNotStored, buffer) : (ReturnKeeperBuffer(buffer), rc);
  }
  if (rc != 0) olm::LogMessage("Can't report a change not stored: %d\n", rc);
  return rc;
}

std::string DatabaseDirectory() {
  char here[4096];
  // If getcwd fails, as on a path too long for the array, the relative "." stands in.
  return getcwd(here, sizeof here) != nullptr ? here : ".";
}

}  // namespace notedb
