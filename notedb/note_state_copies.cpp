/*
 * Sends an edited copy of a note to the service, leaving the caller's record as it was.
 * SendNoteStateByNumber reads the stored note and passes it to SendNoteState, which edits,
 * duplicates the memo if asked, and sends. A note that is missing or of too high a status also
 * gives 0, so only *sent tells whether a copy went out.
 */
#include "notedb/note_state_copies.h"

#include <vector>

#include "foundation/item_record.h"
#include "foundation/request_ids.h"
#include "notedb/item_store.h"
#include "notedb/keeper_database.h"
#include "notedb/keeper_notices.h"
#include "notedb/note_store.h"
#include "platform/system/byte_codec.h"

namespace notedb {
namespace {

// Reads the item of `controlNumber` whole into `item`. True when read.
bool ReadWholeItem(uint32_t controlNumber, std::vector<uint8_t>* item) {
  item->assign(olm::kItemPlainMaxLength, 0);
  sys::StoreU32(item->data() + olm::kItemControlNumberOffset, controlNumber);
  uint32_t length = 0;
  if (ReadItem(item->data(), 0, item->size(), &length) == 0) return true;
  // A reported length above the buffer's means the item is merely too long, and it is read again
  // at that length; other failures are final. The new assign zeroes the buffer, so the control
  // number must be stored again.
  if (length <= item->size()) return false;
  item->assign(length, 0);
  sys::StoreU32(item->data() + olm::kItemControlNumberOffset, controlNumber);
  return ReadItem(item->data(), 0, item->size(), &length) == 0;
}

}  // namespace

int SendNoteState(const olm::NoteRecord& note, uint32_t newControlNumber, int status, bool* sent,
                  bool stripRepeat, bool copyMemo) {
  *sent = false;
  olm::NoteRecord q = note;
  if (q.status > olm::kStatusClosed) return 0;
  if (status != 0) q.status = static_cast<int16_t>(status);
  if (q.specialFlags & olm::kSpecialClearDeferOnPost) {
    // The end follows from the new start, so the order matters: deferTime 1000 with duration 600
    // gives 1000 to 1600.
    q.startTime = q.deferTime;
    q.endTime = q.duration + q.startTime;
    q.deferTime = 0;
    q.specialFlags &= static_cast<uint16_t>(~olm::kSpecialClearDeferOnPost);
  }
  if (stripRepeat) {
    q.period = 0;
    q.instance = 0;
    q.periodFlags = 0;
    q.periodMask = 0;
    q.spareA = 0;
    q.spareB = 0;
    q.instanceTime = 0;
  }
  if (copyMemo && q.memoNumber != 0) {
    // Held from the read to the add, so that the number found free is still free when used;
    // released before the send.
    DatabaseLock lock(DatabaseMutex());
    std::vector<uint8_t> memo;
    const bool read = ReadWholeItem(q.memoNumber, &memo);
    // Cleared first: if the memo cannot be read, the copy goes out without one and does not share
    // the original's item.
    q.memoNumber = 0;
    if (read) {
      const uint32_t number = FindFreeItemControlNumber(CurrentTime(), 1);
      sys::StoreU32(memo.data() + olm::kItemControlNumberOffset, number);
      q.memoNumber = number;
      StampItemTimes(olm::kUpdateItem, memo.data(), memo.size());
      AddItem(memo.data(), memo.size());
    }
  }
  q.networkStamp = 0;
  q.postingTime = 0;
  q.controlNumber = newControlNumber;
  const int rc = SendNoteToService(q.status == olm::kStatusClosed ? olm::kCloseNote : olm::kResetNote, q);
  if (rc == 0) *sent = true;
  return rc;
}

int SendNoteStateByNumber(uint32_t controlNumber, uint32_t newControlNumber, int status, bool* sent,
                          bool stripRepeat, bool copyMemo) {
  *sent = false;
  olm::NoteRecord stored;
  stored.controlNumber = controlNumber;
  if (GetNoteByControlNumber(&stored) != 0 || stored.status > olm::kStatusClosed) return 0;
  return SendNoteState(stored, newControlNumber, status, sent, stripRepeat, copyMemo);
}

}  // namespace notedb
