// Items in the database by control number: add, rewrite, delete, read, and
// the search for a free control number.
//
// An item is a byte buffer: the 20-byte fixed part and its value
// (foundation/item_record.h); `size` is always the real size of the buffer
// the caller holds. An item is stored with its stored length (ItemLength),
// which must lie inside that buffer: a longer claimed length is refused, so
// nothing beyond the caller's bytes is ever read. Before an item is
// rewritten or deleted, the whole stored record is read, so that every key
// (also keys made of its text) is removed from where it really stands.
//
// Results: 0, or -1 after the failure has been logged with the engine's
// ISAM error code. Every successful change sets the database-changed flag.
#ifndef NOTEDB_ITEM_STORE_H_
#define NOTEDB_ITEM_STORE_H_

#include <cstddef>
#include <cstdint>

#include "foundation/request_ids.h"

namespace notedb {

int AddItem(const uint8_t* item, size_t size);
// Rewrites the stored item of the same control number; adds it when there
// is none (after logging that).
int UpdateItem(const uint8_t* item, size_t size);
int UpdateItemIfPresent(const uint8_t* item, size_t size);
int DeleteItem(const uint8_t* item, size_t size);
int DeleteItemByNumber(uint32_t controlNumber);
// Nothing when the control number is 0; otherwise DeleteItem. Always 0.
int DeleteItemIfPresent(const uint8_t* item, size_t size);

// Reads the item whose control number is in `item` into `item` (a buffer of
// `size` bytes, at least the fixed part). 0 with the whole item; -1 when
// there is none (the item's control number is then 0), or when it is
// longer than `size`: *length then holds its stored length and `item` its
// fixed part, so that the caller may read it again into a larger buffer.
// `flags` is not used by the read.
int ReadItem(uint8_t* item, int flags, size_t size, uint32_t* length);
// ReadItem into a 480-byte buffer.
int ReadItemByNumber(uint8_t* item, int flags, uint32_t* length);

// From `start` (now when it is below the lowest valid time) downwards in
// steps of `step` (0 counts as 1), the first control number that no item
// has; an item too long for 480 bytes counts as taken. 0 when every number
// down to 1 is taken.
uint32_t FindFreeItemControlNumber(uint32_t start, uint32_t step);

// The highest control number of a stored item (the last key of the
// control number index); 0 when there is none or the database is closed.
uint32_t HighestItemControlNumber();

// serverStamp = now.
void StampItemTimes(olm::RequestId requestId, uint8_t* item, size_t size);

}  // namespace notedb

#endif  // NOTEDB_ITEM_STORE_H_
