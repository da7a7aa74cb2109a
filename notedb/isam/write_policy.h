// When the engine's changes reach the disk: the write policy it is given.
//
// The engine is the same in every program; what differs is when changed
// headers and index nodes are written. A policy answers that at six points
// (MarkFileUpdating, CreateRootNode, AllocateIndexNode, AdjustEntryCount,
// WriteNode and the short-read report of ReadWriteAt). The keeper's policy,
// the default, writes every changed node and header at once and never marks
// a file as being changed on disk. Another policy (the builder's) may keep
// nodes and headers in memory until the file is closed or the buffer is
// needed, marking the file's UpdateFlag meanwhile.
//
// Whatever the policy, the engine promises: a node write that fails leaves
// no buffer marked changed for it (the buffer is dropped and the node is
// read again from the file); CloseIsamFile writes every changed node of a
// file whose UpdateFlag is set, flushes the file, and only then clears the
// flag on disk.
#ifndef NOTEDB_ISAM_WRITE_POLICY_H_
#define NOTEDB_ISAM_WRITE_POLICY_H_

#include <cstddef>

namespace isam {

struct FileControlBlock;

class WritePolicy {
 public:
  virtual ~WritePolicy() = default;

  // Called on the host file's block before a key is added or removed, a
  // fixed-length record position is taken, freed or written, or
  // variable-length space is taken or written. Returns 0 or an engine
  // error (which stops the change).
  virtual int MarkFileUpdating(FileControlBlock* host) = 0;
  // Whether a new RootNode, the growth of an index by a node and a changed
  // ActiveCount of an index are written to the headers at once.
  virtual bool WritesIndexHeadersAtOnce() const = 0;
  // Whether WriteNode writes the node at once; otherwise the node stays in
  // its buffer, marked changed, until the buffer is reused or the file is
  // closed.
  virtual bool WritesNodesAtOnce() const = 0;
  // Told of a read that came back short, before it becomes engine error 36.
  virtual void ReportShortRead(size_t asked, size_t got) {
    (void)asked;
    (void)got;
  }
};

// The keeper's policy: everything at once, UpdateFlag never set.
class KeeperWritePolicy final : public WritePolicy {
 public:
  int MarkFileUpdating(FileControlBlock*) override { return 0; }
  bool WritesIndexHeadersAtOnce() const override { return true; }
  bool WritesNodesAtOnce() const override { return true; }
};

// The policy in use (the keeper's unless another was installed), and its
// installation; nullptr restores the keeper's. Returns the previous one.
// Install a policy before INMORVANE and keep it until CloseAllIsamFiles.
WritePolicy* GetWritePolicy();
WritePolicy* SetWritePolicy(WritePolicy* policy);

}  // namespace isam

#endif  // NOTEDB_ISAM_WRITE_POLICY_H_
