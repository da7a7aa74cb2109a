// The builder's write policy for the keyed-file engine.
//
// The builder adds keys by the thousand to files nobody else has open, so
// it keeps changed headers and index nodes in memory until the file is
// closed (or a node buffer is needed for another node). In exchange it
// marks every file it changes on disk: the first change of a clean file
// sets UpdateFlag 255 in the headers of the file and its members, writes
// them and makes them durable before the change itself is made. The
// engine's close writes the nodes, makes them durable and only then clears
// the flag, so a run that ends early (an interruption, a fatal stop, a
// failure that leaves the file open) leaves 255 behind: the keeper's open
// refuses such a file and the builder is run again.
//
// Short reads are logged ("Can't read n bytes: %d\n", "... got: %d\n")
// before they become engine error 36.
#ifndef BUILDER_BUILDER_WRITE_POLICY_H_
#define BUILDER_BUILDER_WRITE_POLICY_H_

#include <cstddef>

#include "notedb/isam/write_policy.h"

namespace builder {

class BuilderWritePolicy final : public isam::WritePolicy {
 public:
  int MarkFileUpdating(isam::FileControlBlock* host) override;
  bool WritesIndexHeadersAtOnce() const override { return false; }
  bool WritesNodesAtOnce() const override { return false; }
  void ReportShortRead(size_t asked, size_t got) override;
};

// Installs the builder's policy for the rest of the process (the keeper's
// stays out). Returns the policy it replaced.
isam::WritePolicy* InstallBuilderWritePolicy();

}  // namespace builder

#endif  // BUILDER_BUILDER_WRITE_POLICY_H_
