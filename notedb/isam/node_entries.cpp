/*
 * Reads and edits the entries inside a node buffer's image. Uncompressed entries have one size and
 * are found by multiplication; a compressed entry can only be expanded after its predecessor, so
 * the walk starts at the first entry or resumes from the current entry remembered in the buffer.
 * Inserting or removing a compressed entry also recodes the one behind it, whose leading bytes
 * come from its predecessor. Edits to the layout reset currentEntry to 0, because the remembered
 * offsets no longer hold. Nothing here marks the buffer changed or writes it; that is left to the
 * caller.
 */
#include "notedb/isam/node_entries.h"

#include <algorithm>
#include <cstring>

#include "notedb/isam/engine_state.h"
#include "notedb/isam/isam_errors.h"
#include "platform/system/byte_codec.h"

namespace isam {
namespace {

constexpr uint8_t kBlank = 0x20;

bool HasLead(const NodeBuffer& b) { return (b.compression & kKeyTypeLeadCompression) != 0; }
bool HasTrail(const NodeBuffer& b) { return (b.compression & kKeyTypeTrailCompression) != 0; }
// The compressible length M: the key without its position suffix.
int CompressibleLength(const NodeBuffer& b) { return b.keyLength - (b.positionSuffix ? 4 : 0); }
// Includes the slack behind the node, so an insertion may leave more bytes than the node itself
// can hold.
int AreaCapacity() { return static_cast<int>(TheEngine().nodeSize - kNodeHeaderSize + kNodeImageSlack); }

// One compressed entry, decoded.
struct Entry {
  int offset = 0;
  // Bytes taken in the node, including the pointer, the counts and the position suffix where
  // present.
  int size = 0;
  uint32_t pointer = 0;
  // Leading key bytes that are not stored but equal those of the previous entry's expanded key.
  int lead = 0;
  // Blanks at the end of the compressible part that are not stored.
  int trail = 0;
  uint8_t key[kMaxKeyLength] = {};
};

// Decodes the compressed entry at `offset` whose predecessor's expanded key
// is `previous` (null for the first entry of a node).
Entry DecodeAt(NodeBuffer* b, int offset, const uint8_t* previous) {
  // An entry is laid out as pointer, lead count, trail count, stored key bytes and position
  // suffix, with the parts the node's layout lacks left out. With M = 10, lead 3 and trail 4,
  // three bytes are stored: the key is 3 bytes of `previous`, those 3, then 4 blanks.
  const int m = CompressibleLength(*b);
  const uint8_t* area = EntryArea(b);
  Entry e;
  e.offset = offset;
  int p = offset;
  if (b->pointerInFront) {
    e.pointer = sys::LoadU32(area + p);
    p += 4;
  }
  if (HasLead(*b)) e.lead = area[p++];
  if (HasTrail(*b)) e.trail = area[p++];
  // Must come before the subtraction below, which would otherwise give a negative length to the
  // copies.
  if (e.lead + e.trail > m) EngineFatalError(kFatalCompressedTooLong);
  const int stored = m - e.lead - e.trail;
  if (p + stored + (b->positionSuffix ? 4 : 0) > b->BytesUsed) EngineFatalError(kFatalEntryOutsideNode);
  if (e.lead > 0) {
    if (previous != nullptr) {
      std::memcpy(e.key, previous, static_cast<size_t>(e.lead));
    } else {
      std::memset(e.key, 0, static_cast<size_t>(e.lead));
    }
  }
  std::memcpy(e.key + e.lead, area + p, static_cast<size_t>(stored));
  p += stored;
  std::memset(e.key + m - e.trail, kBlank, static_cast<size_t>(e.trail));
  // The suffix is stored whole and counted in neither lead nor trail, so it is copied as it
  // stands.
  if (b->positionSuffix) {
    std::memcpy(e.key + m, area + p, 4);
    p += 4;
  }
  e.size = p - offset;
  return e;
}

// Writes the compressed form of (key, pointer) with the given counts; returns its size.
int EncodeEntry(const NodeBuffer& b, const uint8_t* key, uint32_t pointer, int lead, int trail, uint8_t* out) {
  // Needs lead + trail <= M, which the callers ensure by limiting the counts; `out` must have room
  // for the key plus the pointer and two count bytes.
  const int m = CompressibleLength(b);
  int p = 0;
  if (b.pointerInFront) {
    sys::StoreU32(out, pointer);
    p += 4;
  }
  if (HasLead(b)) out[p++] = static_cast<uint8_t>(lead);
  if (HasTrail(b)) out[p++] = static_cast<uint8_t>(trail);
  const int stored = m - lead - trail;
  std::memcpy(out + p, key + lead, static_cast<size_t>(stored));
  p += stored;
  if (b.positionSuffix) {
    std::memcpy(out + p, key + m, 4);
    p += 4;
  }
  return p;
}

// An entirely blank key gives M, so that none of its compressible bytes is stored.
int TrailingBlanks(const NodeBuffer& b, const uint8_t* key) {
  if (!HasTrail(b)) return 0;
  int n = 0;
  for (int i = CompressibleLength(b) - 1; i >= 0 && key[i] == kBlank; --i) ++n;
  return n;
}

int CommonPrefix(const uint8_t* a, const uint8_t* b, int length) {
  int i = 0;
  while (i < length && a[i] == b[i]) ++i;
  return i;
}

// Lets the next expansion resume here. It overwrites currentKey, to which an earlier EntryKey
// result may still point.
void RememberCurrent(NodeBuffer* b, int n, const Entry& e) {
  b->currentEntry = static_cast<int16_t>(n);
  b->currentOffset = static_cast<uint16_t>(e.offset);
  b->currentStoredLength = static_cast<uint16_t>(e.size);
  b->currentLeadCount = static_cast<uint8_t>(e.lead);
  b->currentTrailCount = static_cast<uint8_t>(e.trail);
  b->currentPointer = e.pointer;
  std::memcpy(b->currentKey, e.key, static_cast<size_t>(b->keyLength));
}

Entry CurrentAsEntry(const NodeBuffer& b) {
  Entry e;
  e.offset = b.currentOffset;
  e.size = b.currentStoredLength;
  e.pointer = b.currentPointer;
  e.lead = b.currentLeadCount;
  e.trail = b.currentTrailCount;
  std::memcpy(e.key, b.currentKey, static_cast<size_t>(b.keyLength));
  return e;
}

// Expands compressed entry n, continuing from the entry expanded last when
// it lies before n.
Entry ExpandCompressed(NodeBuffer* b, int n) {
  int at = 1;
  int offset = 0;
  Entry previous;
  bool havePrevious = false;
  // With entry 5 remembered, a request for 8 decodes only 6, 7 and 8, while a request for 3 starts
  // again at 1, since entries cannot be decoded backwards.
  if (b->currentEntry >= 1 && b->currentEntry <= n) {
    previous = CurrentAsEntry(*b);
    if (b->currentEntry == n) return previous;
    at = b->currentEntry + 1;
    offset = previous.offset + previous.size;
    havePrevious = true;
  }
  Entry e;
  for (; at <= n; ++at) {
    e = DecodeAt(b, offset, havePrevious ? previous.key : nullptr);
    offset = e.offset + e.size;
    previous = e;
    havePrevious = true;
  }
  RememberCurrent(b, n, e);
  return e;
}

// Accepts EntryCount + 1 as well: the place behind the last entry, where an insertion appends.
void CheckEntryNumber(const NodeBuffer& b, int n) {
  if (n < 1 || n > b.EntryCount + 1) EngineFatalError(kFatalEntryOutsideNode);
}

void ZeroRange(NodeBuffer* b, int from, int to) {
  if (to > from) std::memset(EntryArea(b) + from, 0, static_cast<size_t>(to - from));
}

}  // namespace

void ExpandEntry(NodeBuffer* b, int n) {
  CheckEntryNumber(*b, n);
  if (n == b->EntryCount + 1) {
    // The place behind the last entry has no key, so the buffer is left without a current entry.
    b->currentEntry = 0;
    return;
  }
  if (!IsCompressed(*b)) {
    const int size = UncompressedEntrySize(*b);
    const uint8_t* at = EntryArea(b) + (n - 1) * size;
    // Fills the same current fields as the compressed path, so callers can read them without
    // knowing the layout.
    b->currentOffset = static_cast<uint16_t>((n - 1) * size);
    b->currentStoredLength = static_cast<uint16_t>(size);
    b->currentLeadCount = 0;
    b->currentTrailCount = 0;
    b->currentPointer = b->pointerInFront ? sys::LoadU32(at) : 0;
    std::memcpy(b->currentKey, at + (b->pointerInFront ? 4 : 0), static_cast<size_t>(b->keyLength));
    b->currentEntry = static_cast<int16_t>(n);
    return;
  }
  ExpandCompressed(b, n);
}

// For an uncompressed node the result points into the image; for a compressed one it points to
// currentKey, which expanding another entry overwrites. To hold two keys of one compressed node,
// copy the first.
const uint8_t* EntryKey(NodeBuffer* b, int n) {
  if (!IsCompressed(*b)) {
    if (n < 1 || n > b->EntryCount) EngineFatalError(kFatalEntryOutsideNode);
    return EntryArea(b) + (n - 1) * UncompressedEntrySize(*b) + (b->pointerInFront ? 4 : 0);
  }
  if (n < 1 || n > b->EntryCount) EngineFatalError(kFatalEntryOutsideNode);
  ExpandCompressed(b, n);
  return b->currentKey;
}

uint32_t EntryPointer(NodeBuffer* b, int n) {
  // Leaves of an index with duplicates have no pointer in front; their record position is the key
  // suffix, which LeafEntryPosition reads.
  if (!b->pointerInFront) EngineFatalError(kFatalNoChildPointer);
  if (n < 1 || n > b->EntryCount) EngineFatalError(kFatalEntryOutsideNode);
  if (!IsCompressed(*b)) return sys::LoadU32(EntryArea(b) + (n - 1) * UncompressedEntrySize(*b));
  return ExpandCompressed(b, n).pointer;
}

void SetEntryPointer(NodeBuffer* b, int n, uint32_t pointer) {
  if (!b->pointerInFront) EngineFatalError(kFatalNoChildPointer);
  if (n < 1 || n > b->EntryCount) EngineFatalError(kFatalEntryOutsideNode);
  int offset;
  if (!IsCompressed(*b)) {
    offset = (n - 1) * UncompressedEntrySize(*b);
  } else {
    offset = ExpandCompressed(b, n).offset;
  }
  // The pointer has a fixed size and stands outside the compression, so it can be replaced without
  // moving or recoding anything. The remembered copy is updated too, to agree with the image.
  sys::StoreU32(EntryArea(b) + offset, pointer);
  if (b->currentEntry == n) b->currentPointer = pointer;
}

uint32_t LeafEntryPosition(NodeBuffer* b, int n) {
  if (b->pointerInFront) return EntryPointer(b, n);
  return sys::LoadU32BigEndian(EntryKey(b, n) + b->keyLength - 4);
}

// Also the offset at which entry n + 1 starts: with entries of 12 bytes, n = 3 gives 36, and n = 0
// gives 0 for the first entry.
int EntryEnd(NodeBuffer* b, int n) {
  if (n <= 0) return 0;
  if (n > b->EntryCount) EngineFatalError(kFatalEntryOutsideNode);
  if (!IsCompressed(*b)) return n * UncompressedEntrySize(*b);
  const Entry e = ExpandCompressed(b, n);
  return e.offset + e.size;
}

// The caller picks `at` so that the keys stay in order; this is not checked. `key` must not point
// into the same buffer, neither its image nor currentKey, because entries are moved or expanded
// before the key is copied.
void InsertEntry(NodeBuffer* b, int at, const uint8_t* key, uint32_t pointer) {
  CheckEntryNumber(*b, at);
  uint8_t* area = EntryArea(b);
  if (!IsCompressed(*b)) {
    const int size = UncompressedEntrySize(*b);
    const int offset = (at - 1) * size;
    if (b->BytesUsed + size > AreaCapacity()) EngineFatalError(kFatalEntryOutsideNode);
    std::memmove(area + offset + size, area + offset, static_cast<size_t>(b->BytesUsed - offset));
    if (b->pointerInFront) sys::StoreU32(area + offset, pointer);
    std::memcpy(area + offset + (b->pointerInFront ? 4 : 0), key, static_cast<size_t>(b->keyLength));
    b->BytesUsed = static_cast<uint16_t>(b->BytesUsed + size);
    ++b->EntryCount;
    b->currentEntry = 0;
    return;
  }

  const int m = CompressibleLength(*b);
  Entry previous;
  const bool hasPrevious = at > 1;
  if (hasPrevious) previous = ExpandCompressed(b, at - 1);
  const int offset = hasPrevious ? previous.offset + previous.size : 0;

  // The new entry, compressed against the one before it.
  const int trail = TrailingBlanks(*b, key);
  int lead = 0;
  if (HasLead(*b) && hasPrevious) {
    lead = CommonPrefix(key, previous.key, b->keyLength);
    lead = std::min(lead, m - trail);
    // Keeps the shared bytes out of the blanks the previous entry does not store. With M = 10,
    // previous key "ABCD" padded (trail 6) and new key "ABCD   X  " (trail 2), 7 bytes agree but
    // lead becomes 4, and the 4 bytes "   X" are stored.
    if (HasTrail(*b)) lead = std::min(lead, m - previous.trail);
    if (lead < 0) lead = 0;
  }
  uint8_t newBytes[kMaxKeyLength + 16];
  const int newSize = EncodeEntry(*b, key, pointer, lead, trail, newBytes);

  // The entry that follows, which now takes its leading bytes from the new one.
  uint8_t followerBytes[kMaxKeyLength + 16];
  int followerOldSize = 0;
  int followerNewSize = 0;
  if (at <= b->EntryCount) {
    // Decoded against its old predecessor, while the area is still unchanged.
    const Entry follower = DecodeAt(b, offset, hasPrevious ? previous.key : nullptr);
    followerOldSize = follower.size;
    int newLead = follower.lead;
    if (HasLead(*b)) {
      // The loop below keeps the follower's lead out of the new key's own trailing blanks. With M
      // = 10, new key "AB" padded (trail 8) and follower "AB   C    ", 5 bytes agree, but r falls
      // to 2.
      int r = std::min(CommonPrefix(key, follower.key, b->keyLength), m - follower.trail);
      while (r > 0 && r + trail > m && key[r - 1] == kBlank) --r;
      // Otherwise the old count stays, which relies on the new key sharing those bytes too, as a
      // key placed in byte order between its neighbours does.
      if (r > follower.lead) {
        // The follower may not shrink by more than the new entry adds, so an insertion never makes
        // the node shorter.
        if (r - follower.lead > newSize) EngineFatalError(kFatalRecompressShrink);
        newLead = r;
      }
    }
    followerNewSize = EncodeEntry(*b, follower.key, follower.pointer, newLead, follower.trail, followerBytes);
  }

  // Entries after the follower need no recoding, since the expanded key in front of each is
  // unchanged.
  const int restFrom = offset + followerOldSize;
  const int restSize = b->BytesUsed - restFrom;
  const int newUsed = offset + newSize + followerNewSize + restSize;
  if (newUsed > AreaCapacity() || restSize < 0) EngineFatalError(kFatalEntryOutsideNode);
  // The rest moves first, or the new bytes would overwrite it. With offset 100, a new entry of 12
  // and a follower going from 20 to 15 bytes, the rest moves from 120 to 127.
  std::memmove(area + offset + newSize + followerNewSize, area + restFrom, static_cast<size_t>(restSize));
  std::memcpy(area + offset, newBytes, static_cast<size_t>(newSize));
  std::memcpy(area + offset + newSize, followerBytes, static_cast<size_t>(followerNewSize));
  b->BytesUsed = static_cast<uint16_t>(newUsed);
  ++b->EntryCount;
  b->currentEntry = 0;
}

void RemoveEntry(NodeBuffer* b, int n) {
  if (n < 1 || n > b->EntryCount) EngineFatalError(kFatalEntryOutsideNode);
  uint8_t* area = EntryArea(b);
  const int oldUsed = b->BytesUsed;
  if (!IsCompressed(*b)) {
    const int size = UncompressedEntrySize(*b);
    const int offset = (n - 1) * size;
    std::memmove(area + offset, area + offset + size, static_cast<size_t>(oldUsed - offset - size));
    b->BytesUsed = static_cast<uint16_t>(oldUsed - size);
    ZeroRange(b, b->BytesUsed, oldUsed);
    --b->EntryCount;
    b->currentEntry = 0;
    return;
  }

  const int m = CompressibleLength(*b);
  Entry previous;
  if (n > 1) previous = ExpandCompressed(b, n - 1);
  // The removed entry is expanded in full because its follower can only be decoded from its key.
  const Entry removed = n > 1 ? ExpandCompressed(b, n) : DecodeAt(b, 0, nullptr);
  uint8_t followerBytes[kMaxKeyLength + 16];
  int followerOldSize = 0;
  int followerNewSize = 0;
  if (n < b->EntryCount) {
    const Entry follower = DecodeAt(b, removed.offset + removed.size, removed.key);
    followerOldSize = follower.size;
    int newLead = follower.lead;
    if (follower.lead > removed.lead) {
      // The bytes the follower took from the removed entry must come from
      // the removed entry's stored bytes.
      const int storedOfRemoved = m - removed.lead - removed.trail;
      if (follower.lead - removed.lead > storedOfRemoved) EngineFatalError(kFatalRemoveLeavesNothing);
      // Only bytes shared through both entries are certain to be in the new predecessor. With
      // leads of 2 (removed) and 5 (follower), the follower is rewritten with lead 2 and stores 3
      // more bytes from its expanded key.
      newLead = removed.lead;
    }
    followerNewSize = EncodeEntry(*b, follower.key, follower.pointer, newLead, follower.trail, followerBytes);
  }
  const int restFrom = removed.offset + removed.size + followerOldSize;
  const int restSize = oldUsed - restFrom;
  // Here the follower can be written before the rest moves: it grows by at most the removed
  // entry's stored bytes, so it ends no later than restFrom.
  std::memcpy(area + removed.offset, followerBytes, static_cast<size_t>(followerNewSize));
  std::memmove(area + removed.offset + followerNewSize, area + restFrom, static_cast<size_t>(restSize));
  b->BytesUsed = static_cast<uint16_t>(removed.offset + followerNewSize + restSize);
  ZeroRange(b, b->BytesUsed, oldUsed);
  --b->EntryCount;
  b->currentEntry = 0;
}

// Entries 1 to s stay and the others replace the contents of `to`, which must have the same
// layout. Neither EntryCount is changed, so the caller must set both. With 10 uncompressed entries
// of 12 bytes and s = 6, 72 bytes stay and 48 move. In a compressed node at least one entry must
// be left to move.
void MoveUpperEntries(NodeBuffer* from, int s, NodeBuffer* to) {
  const int n = from->EntryCount;
  uint8_t* src = EntryArea(from);
  uint8_t* dst = EntryArea(to);
  const int oldUsed = from->BytesUsed;
  if (!IsCompressed(*from)) {
    const int size = UncompressedEntrySize(*from);
    const int start = s * size;
    std::memcpy(dst, src + start, static_cast<size_t>(oldUsed - start));
    to->BytesUsed = static_cast<uint16_t>(oldUsed - start);
    from->BytesUsed = static_cast<uint16_t>(start);
  } else {
    const Entry first = ExpandCompressed(from, s + 1);
    // The first moved entry has no predecessor in its new node, so it is rewritten with lead 0 and
    // grows by its old lead count. The entries behind it are copied as they are, because its
    // expanded key is the same.
    const int firstSize = EncodeEntry(*to, first.key, first.pointer, 0, first.trail, dst);
    const int restFrom = first.offset + first.size;
    std::memcpy(dst + firstSize, src + restFrom, static_cast<size_t>(oldUsed - restFrom));
    to->BytesUsed = static_cast<uint16_t>(firstSize + oldUsed - restFrom);
    from->BytesUsed = static_cast<uint16_t>(first.offset);
  }
  (void)n;
  ZeroRange(from, from->BytesUsed, oldUsed);
  from->currentEntry = 0;
  to->currentEntry = 0;
}

}  // namespace isam
