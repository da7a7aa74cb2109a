// Compaction of data files.
//
// The active records of a data file are copied, in their order, into a new
// file "OLMBUILD.TMP" beside it; deleted records, free slots, nodes of the
// free-space index, space left over inside slots and damaged stretches stay
// behind. The copy is made durable and then put in the file's place with
// one atomic rename, so that at every moment the file's name holds either
// the whole old file or the whole copy. The copy carries UpdateFlag 99
// ("its indexes must be rebuilt") when records were left behind or moved,
// or when the source carried it; the examination that follows has the
// indexes rebuilt then.
//
// The source is slot 0 of the engine and the copy slot 1: at this point of
// the check no other file is open.
#ifndef BUILDER_COMPACTION_H_
#define BUILDER_COMPACTION_H_

#include <string>

namespace builder {

constexpr const char* kCompactionCopyName = "OLMBUILD.TMP";
// The name under which an older builder kept the source during its swap.
constexpr const char* kCompactionSourceName = "OLMBUILD.OLD";

// 0 when the copy was made (whether or not it could be put in place),
// otherwise the open's or the copy step's code. A failure leaves the file
// as it was.
int CompactFile(const std::string& path);

// The copy steps: slot 0 into a new file in slot 1; 0 or -1.
// `indexesPending`: the source's indexes are to be rebuilt whatever happens.
int CompactFixedFile(const std::string& copyPath, bool indexesPending);
int CompactVariableFile(const std::string& copyPath, bool indexesPending);

}  // namespace builder

#endif  // BUILDER_COMPACTION_H_
