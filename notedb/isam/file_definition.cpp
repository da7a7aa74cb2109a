#include "notedb/isam/file_definition.h"

#include "notedb/isam/file_header.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"

namespace isam {
namespace {

// The least a non-leaf node must hold: a split leaves two keys on each side
// of the one that goes up.
constexpr int kLeastBranchEntries = 3;
// The key of a variable-length file's free-space index: a 2-byte length and
// a 4-byte position.
constexpr int kFreeSpaceKeyLength = 6;
constexpr int kLeastFixedRecordLength = 5;
constexpr int kLongestRecord = 65535;

}  // namespace

int IndexEntryLength(int keyLength, int keyType) {
  return keyLength + ((keyType & 4) ? 1 : 0) + ((keyType & 8) ? 1 : 0);
}

int BranchEntries(int nodeSize, int entryLength) {
  const int area = nodeSize - static_cast<int>(kNodeHeaderSize);
  return area > 0 ? area / (entryLength + 4) : 0;
}

int CheckRecordLength(int recordLength, bool variable) {
  if (recordLength < (variable ? 1 : kLeastFixedRecordLength) || recordLength > kLongestRecord) {
    return kRecordLengthTooSmall;
  }
  return 0;
}

int CheckDataFileDefinition(int recordLength, int mode, int nodeSize) {
  const bool variable = (mode & kModeVariable) != 0;
  if (const int rc = CheckRecordLength(recordLength, variable)) return rc;
  if (variable && BranchEntries(nodeSize, kFreeSpaceKeyLength) < kLeastBranchEntries) return KMIN_ERR;
  return 0;
}

int CheckKeyDefinition(int keyLength, int keyType, int duplicates, int nodeSize) {
  if (keyLength < 1 || keyLength > kMaxKeyLength || (duplicates == 1 && keyLength < 4)) return kKeyTooLong;
  if (!IsUsableKeyType(keyType)) return kBadKeyType;
  if (BranchEntries(nodeSize, IndexEntryLength(keyLength, keyType)) < kLeastBranchEntries) return KMIN_ERR;
  return 0;
}

int CheckMemberCount(int members) { return members < 0 || members > kMaxMembers ? kBadMember : 0; }

int CheckKeySegment(int offset, int length, int mode, int recordLength) {
  const bool bytes = mode >= 0 && mode <= 3;
  const bool text = mode == 4 || mode == 5;
  if (!bytes && !text) return kUnknownSegmentMode;
  if (offset < 0 || length < 0 || (bytes && offset + length > recordLength)) return kSegmentOutsideRecord;
  return 0;
}

}  // namespace isam
