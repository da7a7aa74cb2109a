/*
 * Creates new data files, index files and index members, singly or as a whole database from a
 * parameter file. Each creation checks its arguments, fills a header with node capacities and end
 * positions, puts it into the slot's block, and only then makes the file and writes a zeroed start
 * area and the headers. An index file must be created before its members, because it reserves the
 * slots they fill and they live in its file. Failures found here are left in EngineError as well
 * as returned.
 */
#include "notedb/isam/file_creation.h"

#include <vector>

#include "notedb/isam/engine.h"
#include "notedb/isam/engine_state.h"
#include "notedb/isam/file_definition.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/parameter_file.h"

namespace isam {
namespace {

// Limits for one node, in bytes and entries, kept apart for leaves and branches because their
// entries are laid out differently.
struct Capacities {
  uint16_t leafMaxBytes = 0;
  uint16_t branchMaxBytes = 0;
  int16_t leafMaxEntries = 0;
  int16_t branchMaxEntries = 0;
};

// Capacities of an index or member node: d is the key length plus one byte
// for each compression the key type turns on.
Capacities IndexCapacities(int nodeSize, int keyLength, int keyType, bool duplicates) {
  const int d = IndexEntryLength(keyLength, keyType);
  const int area = nodeSize - static_cast<int>(kNodeHeaderSize);
  Capacities c;
  c.branchMaxBytes = static_cast<uint16_t>(area);
  c.branchMaxEntries = static_cast<int16_t>(BranchEntries(nodeSize, d));
  if (duplicates) {
    // Leaf entries are counted at d bytes each, with no separate pointer, and the byte limit
    // leaves one entry free: with an area of 1000 and d 20, 50 entries and 980 bytes.
    c.leafMaxEntries = static_cast<int16_t>(area / d);
    c.leafMaxBytes = static_cast<uint16_t>(d * (c.leafMaxEntries - 1));
  } else {
    c.leafMaxEntries = c.branchMaxEntries;
    // Here a leaf entry is d bytes plus a 4-byte pointer, and the limit stays d bytes below the
    // full count: with d 16 and 50 entries, 20 * 50 - 16 = 984.
    c.leafMaxBytes = static_cast<uint16_t>((d + 4) * c.branchMaxEntries - d);
  }
  return c;
}

// Capacities of a variable-length file's free-space index (6-byte keys).
Capacities FreeSpaceCapacities(int nodeSize) {
  const int area = nodeSize - static_cast<int>(kNodeHeaderSize);
  Capacities c;
  c.branchMaxBytes = static_cast<uint16_t>(area);
  c.branchMaxEntries = static_cast<int16_t>(BranchEntries(nodeSize, 6));
  // The same sums as for an index with duplicates and d 6: an area of 1000 gives 166 entries and
  // 990 bytes.
  c.leafMaxEntries = static_cast<int16_t>(area / 6);
  c.leafMaxBytes = static_cast<uint16_t>((c.leafMaxEntries - 1) * 6);
  return c;
}

void SetCapacities(FileHeader* h, const Capacities& c) {
  h->LeafMaxBytes = c.leafMaxBytes;
  h->BranchMaxBytes = c.branchMaxBytes;
  h->LeafMaxEntries = c.leafMaxEntries;
  h->BranchMaxEntries = c.branchMaxEntries;
}

// Probes by opening for reading. The handle is closed at once and goes straight through the file
// layer, so the handle budget is not touched.
bool FileExists(const std::string& name) {
  FileLayer* layer = GetIsamFileLayer();
  sys::FileHandle handle = sys::kNoFile;
  if (layer->Open(name, sys::kOpenRead, &handle) != 0) return false;
  layer->Close(handle);
  return true;
}

// Writes `size` zero bytes at the start of a new file, then its headers.
int WriteNewFile(FileControlBlock* block, size_t size) {
  std::vector<uint8_t> area(size, 0);
  // ReadWriteAt takes a length of 0 to mean RecordLength, so an empty area must not reach it. The
  // zeros go out before the headers, which they would otherwise overwrite.
  if (!area.empty()) {
    if (const int rc = ReadWriteAt(block, 0, area.data(), area.size(), true)) return rc;
  }
  return WriteFileHeaders(block);
}

// Forgets a slot whose file could not be made.
void AbandonSlot(FileControlBlock* block) {
  if (block->handle != sys::kNoFile) {
    GetIsamFileLayer()->Close(block->handle);
    // Only files without the permanent bit were counted. The bit belongs to the file's mode, so
    // this test comes before the header is reset.
    if (!IsPermanent(*block) && TheEngine().openNonPermanent > 0) --TheEngine().openNonPermanent;
    block->handle = sys::kNoFile;
  }
  block->state = FileState::kFree;
  block->header = FileHeader{};
}

}  // namespace

int CreateDataFile(int number, const std::string& name, int recordLength, unsigned extensionSize, int mode) {
  ClearEngineError();
  FileControlBlock* block = FileSlot(number);
  if (block == nullptr) return SetEngineError(kBadFileNumber);
  if (block->state != FileState::kFree) return SetEngineError(kSlotInUse);
  const bool variable = (mode & kModeVariable) != 0;
  const int nodeSize = NodeSectors() * 128;
  if (const int rc = CheckDataFileDefinition(recordLength, mode, nodeSize)) return SetEngineError(rc);
  const Capacities capacities = variable ? FreeSpaceCapacities(nodeSize) : Capacities{};

  // The header is built aside and copied into the block once the definition has passed its checks.
  FileHeader h;
  h.Version = kHeaderVersion;
  h.RecordLength = static_cast<uint16_t>(recordLength);
  h.ExtensionSize = static_cast<uint16_t>(extensionSize);
  h.FileMode = static_cast<uint16_t>(mode);
  h.DuplicateFlag = 1;
  if (variable) {
    h.NodeSize = static_cast<uint16_t>(nodeSize);
    h.FileType = kVariableDataFile;
    // The first node's worth of bytes is set aside for the header area, and NUMREC is the position
    // of its last byte: 1023 for nodes of 1024 bytes.
    h.NUMREC = static_cast<uint32_t>(nodeSize) - 1;
    SetCapacities(&h, capacities);
    h.KeyLength = 6;
  } else {
    h.FileType = kFixedDataFile;
    h.NUMREC = FirstRecordPosition(static_cast<uint32_t>(recordLength)) - 1;
  }
  // Both ends start equal, so the new file has no spare space claimed beyond its logical end.
  h.PhysicalEnd = h.NUMREC;

  block->number = static_cast<int16_t>(number);
  block->name = name;
  block->header = h;
  // CreateFileHandle empties a file that is already there, so this test has to come first. The
  // state is still kFree here, and a refusal leaves the slot usable.
  if (FileExists(name)) {
    block->header = FileHeader{};
    return SetEngineError(kDataFileExists);
  }
  if (CreateFileHandle(block) == sys::kNoFile) {
    block->header = FileHeader{};
    return SetEngineError(kCannotCreateDataFile);
  }
  block->state = FileState::kOpen;
  // Cleared before the first write, so that whatever the writes below record in these flags is
  // kept.
  block->unflushed = false;
  block->writeFailed = false;
  // NUMREC is a last position, hence the 1 added to get a byte count. The zeroed area is also
  // capped at the size of all node buffers together.
  const size_t area = std::min<size_t>(static_cast<size_t>(h.NUMREC) + 1,
                                       static_cast<size_t>(TheEngine().nodeBufferCount) * TheEngine().nodeSize);
  if (const int rc = WriteNewFile(block, area)) {
    AbandonSlot(block);
    return SetEngineError(rc);
  }
  block->cursorLeaf = 0;
  block->cursorEntry = 0;
  StampFileUse(block);
  return 0;
}

int CreateIndexFile(int number, const std::string& name, int keyLength, int keyType, int duplicates, int members,
                    unsigned extensionSize, int mode) {
  ClearEngineError();
  const int slots = FileSlotCount();
  if (const int rc = CheckMemberCount(members)) return SetEngineError(rc);
  // The host and its members take consecutive numbers: host 4 with 2 members needs slots 4, 5 and
  // 6, all free before anything is changed.
  if (number < 0 || number + members >= slots) return SetEngineError(kBadFileNumber);
  for (int n = number; n <= number + members; ++n) {
    if (FileSlot(n)->state != FileState::kFree) return SetEngineError(kSlotInUse);
  }
  const int nodeSize = NodeSectors() * 128;
  if (const int rc = CheckKeyDefinition(keyLength, keyType, duplicates, nodeSize)) return SetEngineError(rc);
  const Capacities capacities = IndexCapacities(nodeSize, keyLength, keyType, duplicates == 1);

  FileControlBlock* block = FileSlot(number);
  FileHeader h;
  h.Version = kHeaderVersion;
  h.NodeSize = static_cast<uint16_t>(nodeSize);
  h.ExtensionSize = static_cast<uint16_t>(extensionSize);
  h.FileMode = static_cast<uint16_t>(mode);
  h.FileType = kIndexFile;
  h.KeyType = static_cast<uint8_t>(keyType);
  h.DuplicateFlag = static_cast<uint8_t>(duplicates == 1 ? 1 : 0);
  // Rounds the 64-byte headers of the host and its members up to whole nodes, since index nodes
  // start at multiples of NodeSize. With nodes of 128 bytes and 2 members, 192 bytes of headers
  // give 319 / 128 = 2 nodes, so 256 bytes.
  const uint32_t headerArea =
      static_cast<uint32_t>(nodeSize) * ((static_cast<uint32_t>(nodeSize) + 64u * members + 63u) / nodeSize);
  h.NUMREC = headerArea - 1;
  h.PhysicalEnd = h.NUMREC;
  SetCapacities(&h, capacities);
  h.KeyLength = static_cast<int16_t>(keyLength);
  h.MemberCount = static_cast<int16_t>(members);

  block->number = static_cast<int16_t>(number);
  block->name = name;
  block->header = h;
  if (FileExists(name)) {
    block->header = FileHeader{};
    return SetEngineError(kIndexFileExists);
  }
  if (CreateFileHandle(block) == sys::kNoFile) {
    block->header = FileHeader{};
    return SetEngineError(kCannotCreateIndexFile);
  }
  block->state = FileState::kOpen;
  block->unflushed = false;
  block->writeFailed = false;
  // Old contents of the member slots are cleared before the headers are written. Their state stays
  // kFree for now, so a failed write has no reservations to undo.
  for (int i = 1; i <= members; ++i) {
    FileControlBlock* member = FileSlot(number + i);
    member->header = FileHeader{};
    member->number = static_cast<int16_t>(number + i);
  }
  if (const int rc = WriteNewFile(block, headerArea)) {
    AbandonSlot(block);
    return SetEngineError(rc);
  }
  block->cursorLeaf = 0;
  block->cursorEntry = 0;
  StampFileUse(block);
  // From here the slots are held for CreateIndexMember and refused to any other creation.
  for (int i = 1; i <= members; ++i) FileSlot(number + i)->state = FileState::kReservedForMember;
  return 0;
}

int CreateIndexMember(int hostNumber, int keyLength, int keyType, int duplicates, int memberNumber) {
  ClearEngineError();
  FileControlBlock* host = GetFileControlBlock(hostNumber);
  if (host == nullptr) return EngineError();
  if (host->header.FileType != kIndexFile) return SetEngineError(kWrongFileKind);
  if (memberNumber < 1 || memberNumber > MembersOf(*host)) return SetEngineError(kBadMember);
  FileControlBlock* member = FileSlot(hostNumber + memberNumber);
  // A member can be created once only: its slot must still be reserved, and it becomes kOpen
  // below.
  if (member == nullptr || member->state != FileState::kReservedForMember) return SetEngineError(kSlotInUse);
  // Taken from the host's header, as the member's nodes lie in the host's file.
  const int nodeSize = host->header.NodeSize;
  if (const int rc = CheckKeyDefinition(keyLength, keyType, duplicates, nodeSize)) return SetEngineError(rc);
  const Capacities capacities = IndexCapacities(nodeSize, keyLength, keyType, duplicates == 1);

  FileHeader h;
  h.Version = kHeaderVersion;
  h.NodeSize = static_cast<uint16_t>(nodeSize);
  // Fields that describe the file as a whole are all ones in a member, since the host's header has
  // the real values. MemberCount is -1 where a host has its number of members.
  h.ExtensionSize = 0xFFFF;
  h.FileMode = 0xFFFF;
  h.FileType = kIndexFile;
  h.KeyType = static_cast<uint8_t>(keyType);
  h.DuplicateFlag = static_cast<uint8_t>(duplicates == 1 ? 1 : 0);
  h.NUMREC = 0xFFFFFFFF;
  h.PhysicalEnd = 0xFFFFFFFF;
  SetCapacities(&h, capacities);
  h.KeyLength = static_cast<int16_t>(keyLength);
  h.MemberCount = -1;
  h.MemberNumber = static_cast<int16_t>(memberNumber);
  member->header = h;
  member->name = host->name;
  // Members have no handle of their own; transfers use the host's, and so does the header write at
  // the end.
  member->handle = sys::kNoFile;
  member->number = static_cast<int16_t>(hostNumber + memberNumber);
  member->state = FileState::kOpen;
  member->cursorLeaf = 0;
  member->cursorEntry = 0;
  return WriteFileHeaders(host);
}

namespace {

// Turns each line of the parameter file into the matching creation call and hands its result back
// to the reader.
class CreatingVisitor : public DatabaseFileVisitor {
 public:
  int DataFile(const DataFileLine& line) override {
    return CreateDataFile(line.number, line.path, line.recordLength, line.extensionSize, line.mode);
  }
  int Index(const IndexLine& line) override {
    return CreateIndexFile(line.number, line.path, line.keyLength, line.keyType, line.duplicates, line.members,
                           line.extensionSize, line.mode);
  }
  int Member(const MemberLine& line) override {
    return CreateIndexMember(line.hostNumber, line.keyLength, line.keyType, line.duplicates, line.memberNumber);
  }
};

}  // namespace

int CreateIsamDatabase(const std::string& parameterFile) {
  // The whole text is read first: a parameter file refused at any line
  // creates nothing.
  class Reading : public DatabaseFileVisitor {
   public:
    int DataFile(const DataFileLine&) override { return 0; }
    int Index(const IndexLine&) override { return 0; }
    int Member(const MemberLine&) override { return 0; }
  } reading;
  // This pass accepts every well-formed line and creates nothing; it is there for the reader's own
  // checks.
  if (const int read = ReadParameterFile(parameterFile, &reading)) return read;
  // Done only once the text has been accepted, so a refused parameter file leaves open files as
  // they were. The creations that follow need free slots.
  CloseAllIsamFiles();
  CreatingVisitor visitor;
  return ReadParameterFile(parameterFile, &visitor);
}

}  // namespace isam
