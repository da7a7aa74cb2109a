/*
 * Carries out item requests against the item store and search, working on private copies of the
 * payload. Add, update and delete check the size, copy the item, call the store, flush and hand
 * back its result. A query instead sends its own reply: it searches with a plain-sized record,
 * fetches a longer item into a second buffer when needed, and reports success through the reply's
 * count. The two kinds also differ in who gives up the request's buffer: the first three set a
 * flag for the caller, while a query disposes of it itself.
 */
#include "notedb/item_handlers.h"

#include <algorithm>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "notedb/item_search.h"
#include "notedb/item_store.h"
#include "notedb/keeper_channel.h"
#include "notedb/note_templates.h"
#include "platform/system/byte_codec.h"

namespace notedb {
namespace {

// MatchItem searching backwards (37 searches forwards like 36).
constexpr olm::RequestId kMatchItemBackwards = 38;

// A private copy of the payload: the item is read once, so that what is
// checked is what is stored.
std::vector<uint8_t> PayloadCopy(const KeeperRequest& request) {
  std::vector<uint8_t> item(RequestPayloadSize(request));
  if (!item.empty()) olm::CopyFromPayload(request.buffer, 0, item.data(), item.size());
  return item;
}

bool HoldsItem(const KeeperRequest& request) {
  // A payload of exactly the fixed part is refused here, as an item to store needs more; a query
  // accepts that size.
  if (RequestPayloadSize(request) > olm::kItemFixedPartSize) return true;
  olm::LogMessage("Request buffer too small, request: %d\n", request.id);
  return false;
}

}  // namespace

int HandleAddItem(const KeeperRequest& request, RequestFlags* flags) {
  // Set before the size check, so that a refused request returns its buffer too.
  flags->returnBuffer = true;
  if (!HoldsItem(request)) return -1;
  std::vector<uint8_t> item = PayloadCopy(request);
  // The stamp goes into the copy; the request's payload stays as it was sent.
  StampItemTimes(olm::kAddItem, item.data(), item.size());
  const int rc = AddItem(item.data(), item.size());
  FlushAfterRequest();
  return rc;
}

int HandleUpdateItem(const KeeperRequest& request, RequestFlags* flags) {
  flags->returnBuffer = true;
  if (!HoldsItem(request)) return -1;
  std::vector<uint8_t> item = PayloadCopy(request);
  StampItemTimes(olm::kUpdateItem, item.data(), item.size());
  const int rc = UpdateItemIfPresent(item.data(), item.size());
  FlushAfterRequest();
  return rc;
}

int HandleDeleteItem(const KeeperRequest& request, RequestFlags* flags) {
  flags->returnBuffer = true;
  if (!HoldsItem(request)) return -1;
  std::vector<uint8_t> item = PayloadCopy(request);
  // The store finds the item by the control number alone; the rest of the copy is not compared.
  const int rc = DeleteItem(item.data(), item.size());
  FlushAfterRequest();
  return rc;
}

int HandleItemQuery(KeeperRequest& request) {
  // The query works on a one-note record, whatever the request's buffer
  // holds beyond it.
  std::vector<uint8_t> item(olm::kItemPlainMaxLength, 0);
  const size_t given = std::min(RequestPayloadSize(request), item.size());
  if (given > 0) olm::CopyFromPayload(request.buffer, 0, item.data(), given);
  // Read before the search, which overwrites the template with the record it finds.
  const unsigned flags = sys::LoadU16(item.data() + olm::kItemGeneralFlagsOffset);
  uint32_t length = 0;
  int rc = -1;
  if (given >= olm::kItemFixedPartSize) {
    switch (request.id) {
      case olm::kReadItem:
        rc = ReadItem(item.data(), static_cast<int>(flags), item.size(), &length);
        break;
      case kMatchItemBackwards:
        rc = MatchItem(item.data(), flags | kSearchBackwards, item.size(), &length);
        break;
      default:
        rc = MatchItem(item.data(), flags, item.size(), &length);
        break;
    }
  } else {
    olm::LogMessage("Request buffer too small, request: %d\n", request.id);
    // A zero control number takes the path of an item not found: count 0 and no second buffer.
    sys::StoreU32(item.data() + olm::kItemControlNumberOffset, 0);
  }
  const uint32_t controlNumber = sys::LoadU32(item.data() + olm::kItemControlNumberOffset);

  olm::BufferView reply = request.buffer;
  olm::BufferView original;  // the request's buffer when the reply has its own
  // Both tests are needed, because a search that finds nothing may return 0 with control number 0.
  int count = rc == 0 && controlNumber != 0 ? 1 : 0;
  if (controlNumber != 0 && length > olm::kItemPlainMaxLength) {
    // Too long for the request's buffer: a buffer of the item's length.
    olm::BufferView large;
    int got = RequestKeeperBuffer(olm::kLargeBuffer, length, &large);
    // A buffer that is too small goes back at once and counts as a failed request; the reply then
    // uses the request's buffer with count 0.
    if (got == 0 && olm::PayloadSize(large) < length) {
      ReturnKeeperBuffer(large);
      got = -1;
    }
    if (got != 0) {
      olm::LogMessage("Buffer request error for XItem: %d\n", got);
      count = 0;
    } else {
      olm::ServiceBufferHeader h;
      // The new buffer's header is read first and only the four request fields are replaced, so
      // its other fields survive.
      olm::ReadServiceBufferHeader(large, &h);
      h.returneePid = request.header.returneePid;
      h.returneeRole = request.header.returneeRole;
      h.requestValue = request.header.requestValue;
      h.requestParam = request.header.requestParam;
      olm::WriteServiceBufferHeader(large, h);
      // The request's own buffer goes back after the reply: giving it back
      // tells the service that the request is answered.
      original = request.buffer;
      // Emptied so that the comparison below does not take the large reply for the request's
      // buffer and copy the short record over it.
      request.buffer = {};
      std::vector<uint8_t> whole(length, 0);
      sys::StoreU32(whole.data() + olm::kItemControlNumberOffset, controlNumber);
      uint32_t wholeLength = 0;
      // The database lock was released after the search, so the item may have changed. If it has
      // grown past this length, the read fails and count becomes 0.
      rc = ReadItem(whole.data(), static_cast<int>(flags), whole.size(), &wholeLength);
      olm::CopyToPayload(large, 0, whole.data(), whole.size());
      count = rc == 0 && sys::LoadU32(whole.data() + olm::kItemControlNumberOffset) != 0 ? 1 : 0;
      reply = large;
    }
  }
  // Copies back no more than was taken from the payload, which keeps the write inside it.
  if (reply.data() == request.buffer.data() && given > 0) olm::CopyToPayload(reply, 0, item.data(), given);

  olm::ServiceBufferHeader h;
  olm::ReadServiceBufferHeader(reply, &h);
  h.count = static_cast<int16_t>(count);
  olm::WriteServiceBufferHeader(reply, h);
  request.buffer = {};
  const int sent = SendKeeperReply(olm::kItemReply, reply);
  if (sent != 0) olm::LogMessage("Item forwarding error: %d\n", sent);
  if (!original.empty()) {
    if (const int released = ReturnKeeperBuffer(original)) olm::LogMessage("Buffer release error: %d\n", released);
  }
  // Tells only whether the reply was sent; a query that found nothing still returns 0 here.
  return sent;
}

}  // namespace notedb
