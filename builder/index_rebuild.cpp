/*
 * Checks an index file against its parameter line and, when it does not fit, makes it anew from
 * the records of its data file. ExamineIndexFile handles the host index and leaves
 * membersMustBeRebuilt behind, which tells the caller whether RebuildIndexMember must follow for
 * each member. Both have LoadKeys walk the data file, build a key per record and feed it to a
 * KeyLoad, which sorts the keys in batches in the shared sort area and hands them to ADDKEY. The
 * index must be open in its slot before its keys are loaded.
 */
#include "builder/index_rebuild.h"

#include <cstdio>
#include <cstring>

#include "builder/build_state.h"
#include "builder/file_access.h"
#include "builder/key_batch.h"
#include "foundation/diagnostic_log.h"
#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"
#include "platform/system/file.h"

namespace builder {
namespace {

constexpr uint8_t kDeletedMark = 0xFF;
constexpr int kSplitHalf = 0;
constexpr int kSplitAscending = 1;
constexpr int kProgressEvery = 128;

// One load of keys into an index or a member: the batch, the highest key
// added so far and the counters. The member path reports on standard
// output, the index path in the log.
class KeyLoad {
 public:
  // The batch is built from keyNumber_ and keyLength_, so both must stay declared before it. The
  // key length comes from the slot's header, which must therefore be filled by then. All loads use
  // the one sort area, so two must not run at once.
  KeyLoad(int keyNumber, bool member)
      : keyNumber_(keyNumber),
        member_(member),
        keyLength_(isam::FileSlot(keyNumber)->header.KeyLength),
        batch_(TheBuild().sortArea, TheBuild().sortAreaSize, keyLength_, keyNumber, isam::CompareKeys) {}

  int capacity() const { return batch_.capacity(); }

  // Adds one key to the batch, adding the batch to the index first when it
  // is full. 0 or the failure.
  int Take(const uint8_t* key, uint32_t position) {
    // With a capacity of 100, the 101st key first sends places 0 to 99 to the index and then takes
    // place 0. A capacity of 0 would sort up to place -1, which LoadKeys rules out beforehand.
    if (place_ == batch_.capacity()) {
      if (const int rc = AddSortedKeys(place_ - 1)) return rc;
      place_ = 0;
    }
    // Counted at a batch's first key, so AddSortedKeys sees the number of the batch it is adding,
    // 1 for the first.
    if (place_ == 0) ++batchNumber_;
    batch_.Put(place_++, key, position);
    return 0;
  }

  // Adds what the last batch holds.
  int Finish() { return place_ > 0 ? AddSortedKeys(place_ - 1) : 0; }

  int duplicates() const { return duplicates_; }

 private:
  int AddSortedKeys(int last) {
    batch_.QuickSortKeys(0, last);
    int mode = kSplitAscending;
    // Compared with the old highest key, before the next step moves it. If the earlier batches
    // reached 50, a batch from 60 to 90 is added in ascending mode and raises the highest to 90;
    // one from 40 to 45 is added in half mode and leaves it at 50.
    if (batchNumber_ > 1 && isam::CompareKeys(highestKeyAdded_, batch_.KeyAt(0), keyNumber_) > 0) mode = kSplitHalf;
    if (batchNumber_ == 1 || isam::CompareKeys(highestKeyAdded_, batch_.KeyAt(last), keyNumber_) < 0) {
      std::memcpy(highestKeyAdded_, batch_.KeyAt(last), static_cast<size_t>(keyLength_));
    }
    if (batchNumber_ == 1) keysHanded_ = 0;
    for (int place = 0; place <= last; ++place) {
      const int rc = isam::ADDKEY(keyNumber_, batch_.KeyAt(place), batch_.PositionAt(place), mode);
      // A key already there is counted and passed over; the load goes on and the record itself
      // stays in the data file.
      if (rc == isam::kKeyPresent) {
        ++duplicates_;
        if (member_) {
          std::printf("\nDuplicate key rejected for record at offset %lxx\n",
                      static_cast<unsigned long>(batch_.PositionAt(place)));
          std::printf("\n%.10s", reinterpret_cast<const char*>(batch_.KeyAt(place)));
        }
      } else if (rc != 0) {
        if (member_) {
          std::printf("\nADDKEY terminating with code %d", isam::EngineError());
        } else {
          olm::LogMessage("ADDKEY terminating with code %d\n", isam::EngineError());
        }
        return SetBuildError(isam::EngineError());
      }
      // Rejected duplicates count as well: 300 keys of a member print two marks, after the 128th
      // and the 256th.
      if (member_ && ++keysHanded_ % kProgressEvery == 0) std::printf("i");
    }
    if (member_) std::printf(" B%d ", batchNumber_);
    return 0;
  }

  int keyNumber_;
  bool member_;
  int keyLength_;
  KeyBatch batch_;
  uint8_t highestKeyAdded_[isam::kMaxKeyLength] = {};
  int place_ = 0;
  int batchNumber_ = 0;
  int duplicates_ = 0;
  long keysHanded_ = 0;
};

// The position is where the record's data starts; the slot header lies just before it, so a
// position below the header size would wrap around.
int ReadSlotHeader(isam::FileControlBlock* file, uint32_t position, isam::SlotHeader* slot) {
  uint8_t raw[isam::kSlotHeaderSize];
  if (const int rc = isam::ReadWriteAt(file, position - static_cast<uint32_t>(isam::kSlotHeaderSize), raw,
                                       sizeof raw, false)) {
    return rc;
  }
  *slot = isam::DecodeSlotHeader(raw);
  return 0;
}

// Hands every record's key to the load, in physical order.
int WalkRecords(int keyNumber, const DataFileParameters& data, KeyLoad* load) {
  const int number = data.number;
  isam::FileControlBlock* file = isam::FileSlot(number);
  const isam::FileHeader& h = file->header;
  uint8_t key[isam::kMaxKeyLength];
  if (h.FileType != isam::kVariableDataFile) {
    const uint32_t length = h.RecordLength;
    if (!GrowRecordBuffer(length)) return SetBuildError(120);
    // NUMREC serves here as the position where the records end, not as a count. The 64-bit
    // position keeps the last step from wrapping around at 32 bits.
    for (uint64_t position = isam::FirstRecordPosition(length); position < h.NUMREC; position += length) {
      uint8_t* record = TheBuild().recordBuffer;
      if (isam::ReadDataRecord(number, static_cast<uint32_t>(position), record) != 0) {
        return SetBuildError(isam::EngineError());
      }
      if (record[0] == kDeletedMark) continue;
      // BuildKey gives 0 for a record that has no key in this index; it is left out without an
      // error.
      if (isam::BuildKey(keyNumber, record, length, key, static_cast<uint32_t>(position)) == 0) continue;
      if (const int rc = load->Take(key, static_cast<uint32_t>(position))) return rc;
    }
    return 0;
  }
  uint64_t position = static_cast<uint64_t>(h.NodeSize) + isam::kSlotHeaderSize;
  while (position < h.NUMREC) {
    isam::SlotHeader slot;
    if (ReadSlotHeader(file, static_cast<uint32_t>(position), &slot) != 0) return SetBuildError(isam::EngineError());
    // Steps by the slot's whole length, not the data length, plus the next slot's header. Even a
    // slot length of 0 moves the position on, so the loop ends.
    const uint64_t next = position + slot.SlotLength + isam::kSlotHeaderSize;
    if (slot.SlotMark == isam::kSlotFree || slot.SlotMark == isam::kSlotNode) {
      position = next;
      continue;
    }
    if (slot.SlotMark != isam::kSlotActive) return SetBuildError(isam::kBadSlotMark);
    if (!GrowRecordBuffer(slot.DataLength)) return SetBuildError(120);
    uint8_t* record = TheBuild().recordBuffer;
    if (isam::ReadVariableRecord(number, static_cast<uint32_t>(position), record, TheBuild().recordBufferSize) != 0) {
      return SetBuildError(isam::EngineError());
    }
    if (isam::BuildKey(keyNumber, record, slot.DataLength, key, static_cast<uint32_t>(position)) != 0) {
      if (const int rc = load->Take(key, static_cast<uint32_t>(position))) return rc;
    }
    position = next;
  }
  return 0;
}

int LoadKeys(int keyNumber, const DataFileParameters& data, bool member) {
  if (OpenFileForReading(data.number, data.path) != 0) return SetBuildError(isam::EngineError());
  KeyLoad load(keyNumber, member);
  if (member) {
    std::printf("with Batch Size = %u.\n", static_cast<unsigned>(load.capacity()));
  } else {
    olm::LogWithUnsigned("with Batch Size = %u.\n", static_cast<uint32_t>(load.capacity()));
  }
  if (load.capacity() == 0) return SetBuildError(121);
  if (const int rc = WalkRecords(keyNumber, data, &load)) return rc;
  if (const int rc = load.Finish()) return rc;
  if (load.duplicates() > 0) {
    if (member) {
      std::printf("\nWARNING: %d record(s) contained rejected duplicate key values.\n", load.duplicates());
    } else {
      olm::LogMessage("Warning: %d duplicate keys rejected.\n", load.duplicates());
    }
  }
  const int rc = isam::CloseIsamFile(data.number, data.mode);
  return SetBuildError(rc);
}

}  // namespace

// Returns 1 when the index can stay and 0 when it must be rebuilt. A wrong extension size or file
// mode only sets headerChanged, which makes ExamineIndexFile write the headers back without a
// rebuild. The remaining fields are still compared after a mismatch.
int CompareIndexHeader(isam::FileHeader* h, const isam::IndexLine& index) {
  BuildState& b = TheBuild();
  int answer = 1;
  // Node sizes count 128 bytes a sector, so 4 sectors mean 512.
  if (CheckHeaderShort(&h->NodeSize, isam::NodeSectors() * 128, "Node size") == 0) answer = 0;
  if (CheckHeaderShort(&h->KeyLength, index.keyLength, "Key length") == 0) answer = 0;
  if (CheckHeaderByte(&h->KeyType, index.keyType, "Key type") == 0) answer = 0;
  if (CheckHeaderByte(&h->DuplicateFlag, index.duplicates, "Duplicates") == 0) answer = 0;
  if (CheckHeaderShort(&h->MemberCount, index.members, "Members") == 0) answer = 0;
  if (CheckHeaderShort(&h->ExtensionSize, static_cast<int>(index.extensionSize), "Extension size") == 0) {
    b.headerChanged = true;
  }
  if (CheckHeaderShort(&h->FileMode, index.mode, "File mode") == 0) b.headerChanged = true;
  if (h->Version != isam::kHeaderVersion) {
    h->Version = isam::kHeaderVersion;
    answer = 0;
  }
  return answer;
}

int LoadIndexKeys(int keyNumber, const DataFileParameters& data) { return LoadKeys(keyNumber, data, false); }

int LoadMemberKeys(int keyNumber, const DataFileParameters& data) { return LoadKeys(keyNumber, data, true); }

int ExamineIndexFile(const DataFileParameters& data, const isam::IndexLine& index) {
  BuildState& b = TheBuild();
  const int number = index.number;
  olm::LogMessage("Examining index file (keyno = %d).\n", number);
  b.headerChanged = false;
  // Index entries hold record positions, so a rebuilt data file makes the old index useless even
  // when its header fits.
  bool rebuild = b.indexesMustBeRebuilt || b.dataFileRebuilt;
  if (!rebuild) {
    if (isam::OpenIsamFile(number, index.path, index.mode) != 0) {
      rebuild = true;
    } else if (CompareIndexHeader(&isam::FileSlot(number)->header, index) == 0) {
      isam::CloseIsamFile(number, index.mode);
      rebuild = true;
    }
  }
  if (!rebuild) {
    if (b.headerChanged && isam::WriteFileHeaders(isam::FileSlot(number)) != 0) {
      return SetBuildError(isam::EngineError());
    }
    b.membersMustBeRebuilt = false;
    olm::LogMessage("No index file rebuild necessary.\n");
  } else {
    olm::LogMessage("Rebuilding index file\n");
    sys::DeleteFile(index.path);
    if (isam::CreateIndexFile(number, index.path, index.keyLength, index.keyType, index.duplicates, index.members,
                              index.extensionSize, index.mode) != 0 ||
        isam::CloseIsamFile(number, index.mode) != 0) {
      return SetBuildError(isam::EngineError());
    }
    // Opened past the engine's checks: the members' headers are made anew
    // only after the host's keys are in.
    if (OpenFileUnchecked(number, index.path) != 0) return SetBuildError(isam::EngineError());
    b.membersMustBeRebuilt = true;
    if (const int rc = LoadIndexKeys(number, data)) {
      // An index without all its keys keeps its mark, whatever closes it
      // after this failure, so that the keeper's open refuses it.
      CloseWithUpdateFlag(number, isam::kUpdateBuilderChanging);
      return SetBuildError(rc);
    }
    olm::LogWithUnsigned("Index file rebuild complete (%ld entries).\n", isam::CountIndexEntries(number));
  }
  return SetBuildError(isam::CloseIsamFile(number, index.mode));
}

int RebuildIndexMember(const DataFileParameters& data, const isam::IndexLine& host, const isam::MemberLine& member) {
  std::printf("\n\nRebuilding additional index #%d ", member.memberNumber);
  if (OpenFileUnchecked(host.number, host.path) != 0) return SetBuildError(isam::EngineError());
  isam::FileControlBlock* block = isam::FileSlot(host.number);
  if (member.memberNumber < 1 || member.memberNumber > isam::MembersOf(*block)) return SetBuildError(23);
  if (isam::CreateIndexMember(host.number, member.keyLength, member.keyType, member.duplicates,
                              member.memberNumber) != 0) {
    return SetBuildError(isam::EngineError());
  }
  // Member 2 of host 3 has key number 5, a slot the unchecked open reserved.
  const int keyNumber = host.number + member.memberNumber;
  if (const int rc = LoadMemberKeys(keyNumber, data)) {
    // The mark stands in the host's header, so it covers the whole file, not the incomplete member
    // alone.
    CloseWithUpdateFlag(host.number, isam::kUpdateBuilderChanging);
    return SetBuildError(rc);
  }
  std::printf("\nAdditional index member rebuild complete (%ld entries).",
              static_cast<long>(isam::CountIndexEntries(keyNumber)));
  // The message ends without a line break, so it could otherwise stay in the output buffer.
  std::fflush(stdout);
  return SetBuildError(isam::CloseIsamFile(host.number, host.mode));
}

}  // namespace builder
