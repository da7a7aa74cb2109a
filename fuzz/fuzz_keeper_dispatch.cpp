// The keeper's request dispatch: any request id with any buffer contents is
// handled (or refused) against a live database without an access outside
// the buffer or the engine's memory and without an undefined operation. The
// database lives on from one input to the next, so sequences of requests
// are reached as the fuzzer keeps inputs that changed it.
//   input: u16 request id, u8 buffer form (0: a bare code; otherwise the
//   buffer holds the rest of the input behind a header made from it, in one
//   of a few sizes), then the bytes.
#include <cstdlib>
#include <cstring>
#include <set>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "fuzz/fuzz_support.h"
#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/isam.h"
#include "notedb/keeper_channel.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_notices.h"
#include "notedb/keeper_state.h"
#include "notedb/monitor_table.h"
#include "notedb/owner_lists.h"
#include "notedb/request_loop.h"
#include "notedb/request_table.h"
#include "notedb/server_identity.h"
#include "notedb/view_pushes.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/fixed_zone.h"
#include "platform/system/shared_buffer.h"

namespace {

// The buffer of the request being handled: whoever takes it (a send, a
// reply, a give-back) frees it; what nobody took is freed after the request.
void* g_requestBuffer = nullptr;

int Take(void* buffer) {
  if (buffer == g_requestBuffer) g_requestBuffer = nullptr;
  return sys::FreeSharedBuffer(buffer);
}

// A stand-in service: fresh zeroed buffers of the size asked for, with a
// sound header; everything sent is dropped.
int GiveBuffer(olm::RequestId id, uint32_t wanted, void** buffer, size_t* length) {
  const uint32_t notes = id == olm::kGetBuffer ? 1 : std::min<uint32_t>(wanted, 200);
  *length = olm::kServiceBufferHeaderSize + (id == olm::kLargeBuffer ? std::min<uint32_t>(wanted, 100000)
                                                                      : notes * olm::kNoteRecordSize);
  if (sys::AllocateSharedBuffer(*length, buffer) != 0) return 8;
  olm::WriteServiceBufferHeader(*buffer, olm::MakeFreshServiceBufferHeader(
                                             3, olm::kBufferTypeNotes, static_cast<uint32_t>(*length), 1));
  return 0;
}
int Drop(olm::RequestId, void* buffer, size_t) { return Take(buffer); }
int GiveBack(void* buffer, size_t) { return Take(buffer); }

void MarkNothing(const olm::NoteRecord*) {}
int SendNothing(olm::RequestId, const olm::NoteRecord&) { return 0; }
int SendNoItem(olm::RequestId, const uint8_t*, size_t) { return 0; }
uint32_t g_nextItemNumber = 900000000;
uint32_t NextNumber() { return g_nextItemNumber++; }

void SetUpKeeper() {
  fuzz::ScratchDirectory();
  sys::SetFixedNow(sys::FixedZoneTime(1998, 3, 1, 9));
  olm::OpenLog(2);
  notedb::KeeperNotices notices;
  notices.markViews = MarkNothing;
  notices.sendNote = SendNothing;
  notices.sendItem = SendNoItem;
  notices.nextItemNumber = NextNumber;
  notedb::SetKeeperNotices(notices);
  notedb::KeeperChannel channel;
  channel.requestBuffer = GiveBuffer;
  channel.sendToService = Drop;
  channel.replyToService = Drop;
  channel.returnBuffer = GiveBack;
  notedb::SetKeeperChannel(channel);
  notedb::ResetDatabaseStateForTesting();
  notedb::ResetOwnerListsForTesting();
  notedb::ResetServerIdForTesting();
  notedb::ResetMonitorTableForTesting();
  notedb::AllocateMonitorTable();
  fuzz::WriteWholeFile(notedb::kParameterFileName, isam::kDefaultParameterFileText);
  if (isam::CreateIsamDatabase(notedb::kParameterFileName) != 0 || isam::CloseAllIsamFiles() != 0) abort();
  // What is fuzzed is the handling of requests, not the disk: a change is
  // not flushed, or a busy disk's fdatasync could make any input that
  // writes outlast the time-out.
  isam::SetFlushHook(+[] { return 0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUpKeeper(), true);
  (void)ready;
  sys::ByteReader in(data, size);
  uint16_t id;
  uint8_t form;
  if (!in.ReadU16(&id) || !in.ReadU8(&form)) return -1;
  // Requests that end the keeper or hand the database to the builder are
  // not fuzzed here: they stop the loop this target stands in for.
  if (id == olm::kShutServer) return -1;

  notedb::KeeperState& k = notedb::Keeper();
  notedb::KeeperRequest r;
  r.id = id;
  if (form != 0) {
    static const size_t kSizes[] = {olm::kServiceBufferHeaderSize + olm::kNoteRecordSize,
                                    olm::kServiceBufferHeaderSize + 2 * olm::kNoteRecordSize,
                                    olm::kServiceBufferHeaderSize + 50 * olm::kNoteRecordSize, 4096};
    size_t length = kSizes[form % std::size(kSizes)];
    if (form >= 128) length = std::max<size_t>(in.remaining(), 1);  // exactly what the input holds
    void* buffer = nullptr;
    if (sys::AllocateSharedBuffer(length, &buffer) != 0) return -1;
    r.buffer = olm::ViewOfBuffer(buffer, length);
    std::span<const uint8_t> bytes;
    in.ReadSpan(std::min(in.remaining(), length), &bytes);
    std::memcpy(buffer, bytes.data(), bytes.size());
    g_requestBuffer = buffer;
    if (olm::ReadServiceBufferHeader(r.buffer, &r.header) != 0) {
      notedb::ReturnKeeperBuffer(r.buffer);
      return 0;
    }
  }
  if (!k.databaseOpen && notedb::LookUpKeeperRequest(r.id).needsDatabase) {
    if (notedb::OpenDatabase(k.role, notedb::kOpenRebuildNotAllowed) != 0) abort();
    k.databaseOpen = true;
  }
  notedb::RequestFlags flags;
  notedb::DispatchRequest(r, &flags);
  notedb::FinishRequest(r, flags);
  // The views' pushes the request began go whole, as the keeper's loop
  // sends them between its requests.
  notedb::FinishPushes();
  if (g_requestBuffer != nullptr) {
    sys::FreeSharedBuffer(g_requestBuffer);
    g_requestBuffer = nullptr;
  }
  k.running = true;
  return 0;
}
