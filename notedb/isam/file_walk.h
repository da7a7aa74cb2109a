// A full check of a data file against its indexes, made a little at a time
// so that a caller can interleave it with other work (the keeper walks its
// database while it waits for requests).
//
// Looked at, index by index: the tree level by level, with the rules
// CheckIndex (index_check.h) states, holding no more than the positions and
// last keys of the nodes the level above points to; and every leaf entry
// leads to an active record whose key, built afresh from the record, is the
// entry's key. Then the records in physical order: the active records with
// a key for an index are exactly as many as the index's entries. Since keys
// ascend strictly along the leaves and each entry's key is its record's
// own, no two entries lead to one record; with the counts equal, every
// record is held by every index it has a key for. A caller that knows the
// records' layout may have each active record's bytes looked at too.
//
// Damage never ends the process here: an engine fatal stop met during a
// step (a node whose entries lie outside it, a node of another member) is
// the damage found. The walk only reads; it moves no index cursor and no
// current record. A change to the files between steps makes what it has
// seen stale: the caller throws it away and starts a new one.
#ifndef NOTEDB_ISAM_FILE_WALK_H_
#define NOTEDB_ISAM_FILE_WALK_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace isam {

// What is wrong with the bytes of a record of the data file; "" when they
// can be a sound record. The engine knows no record's layout: its user
// does.
using RecordCheck = std::function<std::string(const uint8_t* record, uint32_t length)>;

class DataFileWalk {
 public:
  // `check`, when given, looks at every active record of the physical
  // scan: a record it finds wrong is damage found.
  explicit DataFileWalk(int dataFile, RecordCheck check = nullptr);

  // Goes on for about `work` units (a node, or a record read); true once
  // the walk is over, sound or not.
  bool Step(int work);
  bool Over() const { return phase_ == Phase::kOver; }
  // What was found, naming the file; empty while the walk goes on and when
  // the files are sound.
  const std::string& Damage() const { return damage_; }

 private:
  enum class Phase { kTree, kRecords, kOver };

  void StartIndex();
  void TreeStep(int* work);
  void EndLevel();
  void LookAtNode(int* work);
  void LookAtEntry(const std::string& key, uint32_t position);
  void RecordStep(int* work);
  bool ReadRecord(uint32_t position, uint32_t* length);
  void Fail(const std::string& what);

  int dataFile_;
  RecordCheck check_;
  std::vector<int> indexes_;
  Phase phase_ = Phase::kTree;
  std::string damage_;
  std::vector<uint8_t> record_;

  // The index walked now (a slot of indexes_) and its tree walk.
  size_t which_ = 0;
  int depth_ = 0;
  bool leaves_ = false;
  // The level's nodes, as the level above points to them, and the last key
  // each must end with (KeyLength bytes a node, one after the other): a
  // million-note index has levels of tens of thousands of nodes, so they
  // are held in blocks that never move, with no object per key.
  std::deque<uint32_t> expected_;
  std::deque<uint8_t> expectedLast_;
  std::deque<uint32_t> next_;
  std::deque<uint8_t> nextLast_;
  size_t levelAt_ = 0;  // nodes of the level looked at
  uint32_t at_ = 0;     // the next node along the level's right links
  uint32_t previous_ = 0;
  std::string lastKey_;      // the last entry key of the level so far
  std::string lastNodeEnd_;  // the last key of the level's last node so far
  uint64_t leafEntries_ = 0;
  // Every node of the index met so far, a bit a node by its place in the
  // file (position / NodeSize): a tree holds each node once, and links that
  // lead back to one would multiply the next level's nodes.
  std::vector<bool> visited_;
  uint32_t nodeSize_ = 0;
  std::vector<uint64_t> entries_;  // per index: its leaf entries

  // The physical scan.
  uint32_t scanFrom_ = 0;
  std::vector<uint64_t> keyed_;  // per index: active records with a key for it
};

}  // namespace isam

#endif  // NOTEDB_ISAM_FILE_WALK_H_
