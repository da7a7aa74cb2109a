// The service's request handling: any sequence of elements (ids, senders,
// bare codes and pool buffers with any contents) is handled, refused or
// passed on without an access outside a buffer or the service's memory and
// without an undefined operation. What the service sends is dropped by a
// stand-in writer; every partner (keeper, reporter, clients) is this
// process.
//   input: elements, each
//     u16 request id, u8 sender (0: this process, as every partner;
//     otherwise a process id that holds nothing), u8 form (0: a bare code;
//     otherwise a buffer of the pool of type form % 5 + 1, lent to the
//     sender; with bit 7 set the bytes go behind its header instead of over
//     it), u16 count of bytes, then the bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/roles.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "fuzz/fuzz_support.h"
#include "platform/system/byte_codec.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/fixed_zone.h"
#include "service/lent_buffer.h"
#include "service/request_loop.h"
#include "service/service_state.h"

namespace {

// The service keeps its views of what it sends: nothing to free.
int DropElement(olm::RequestId, int, void*, size_t, olm::Role, int, uint8_t, const olm::ElementOptions&) { return 0; }

uint16_t g_own = 0;

void SetUpService() {
  const std::string& dir = fuzz::ScratchDirectory();
  // No partner program can be started: the program directory is empty.
  const std::string programs = fuzz::FreshDirectory("programs");
  sys::SetProgramDirectoryForTesting(programs);
  sys::SetFixedNow(sys::FixedZoneTime(1998, 3, 1, 9));
  olm::SetSpawnFlags(1);
  g_own = olm::GetOwnPid();
  if (g_own == 0 || olm::OpenStandInConnection(olm::kRoleService) != 0) abort();
  olm::ServiceConnection& c = olm::GetServiceConnection();
  c.keeper.pid = g_own;
  c.reporter.pid = g_own;
  olm::OpenLog(olm::kRoleService);
  olm::SetElementWriter(DropElement);
  (void)dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (SetUpService(), true);
  (void)ready;
  auto state = std::make_unique<olm::ServiceState>();
  state->startTime = static_cast<uint32_t>(sys::Now());
  if (state->pool.InitBufferList(16) != 0 || state->timer.Create() != 0) abort();
  {
    olm::RequestLoop loop(*state);
    sys::ByteReader in(data, size);
    uint16_t id, count;
    uint8_t sender, form;
    int elements = 0;
    while (elements++ < 32 && in.ReadU16(&id) && in.ReadU8(&sender) && in.ReadU8(&form) && in.ReadU16(&count)) {
      std::span<const uint8_t> bytes;
      in.ReadSpan(std::min<size_t>(count, in.remaining()), &bytes);
      olm::ReceivedElement e;
      e.id = id;
      e.sender_pid = sender == 0 ? g_own : 60000 + sender;
      if (form != 0) {
        olm::LentBuffer b;
        const uint16_t type = static_cast<uint16_t>((form & 0x7F) % 5 + 1);
        if (olm::LendBuffer(state->pool, type, (form & 0x7F) / 5 + 1, static_cast<uint16_t>(e.sender_pid), &b) != 0) {
          continue;
        }
        const size_t at = (form & 0x80) != 0 ? olm::kServiceBufferHeaderSize : 0;
        if (at < b.size) {
          std::memcpy(static_cast<uint8_t*>(b.address) + at, bytes.data(), std::min(bytes.size(), b.size - at));
        }
        e.buffer = b.address;
        e.length = b.size;
      }
      if (!loop.HandleElement(e)) break;
    }
  }
  state->holders.Stop();
  return 0;
}
