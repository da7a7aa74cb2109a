// The keeper's write policy for the keyed-file engine, with the mark that
// makes a crash visible.
//
// Like the engine's plain keeper policy, it writes every changed node and
// header at once. In addition, before the first change a file gets after it
// was opened, it sets the file's UpdateFlag to 255 on disk and makes that
// durable; the engine's close clears the flag again once everything it
// vouches for has reached the disk. A keeper killed in between leaves 255
// behind: the engine's next open refuses the file (error 14) and the keeper
// runs the builder, which examines and rebuilds it.
#ifndef NOTEDB_UPDATE_MARKING_POLICY_H_
#define NOTEDB_UPDATE_MARKING_POLICY_H_

#include "notedb/isam/write_policy.h"

namespace notedb {

class UpdateMarkingPolicy final : public isam::WritePolicy {
 public:
  // Sets UpdateFlag 255 on a clean host file, writes its headers and
  // flushes the file. 0, or the engine error of the write or flush (which
  // stops the change); a flag that is already set stays as it is.
  int MarkFileUpdating(isam::FileControlBlock* host) override;
  bool WritesIndexHeadersAtOnce() const override { return true; }
  bool WritesNodesAtOnce() const override { return true; }
};

// The one instance the keeper installs (isam::SetWritePolicy) before it
// opens the database.
UpdateMarkingPolicy* KeeperUpdateMarkingPolicy();

}  // namespace notedb

#endif  // NOTEDB_UPDATE_MARKING_POLICY_H_
