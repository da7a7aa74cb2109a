// The chains of repeating notes, checked and mended once the files are
// sound.
//
// A repeating note (its base) names the first of its instance records in
// spareA; each instance names its base in spareB and the next instance in
// spareA, 0 at the end. The keeper writes a chain's records one at a time,
// so a keeper stopped half-way may leave:
//  - instances whose base is gone, dead or itself an instance: removed;
//  - instances of a base that the base's chain does not reach (the keeper
//    drops records from a chain before it deletes them): removed;
//  - a chain that names a missing or dead record, a record that is not an
//    instance of this base, or runs in a loop, and the chain of a base
//    marked as being rewritten (kSpecialRewriteInstances stored: the
//    keeper stopped while it changed the chain's records in place, which
//    may have left old and new times mixed): rebuilt from the base's
//    repeat rule, and the mark taken off. Every instance of the base that
//    stands at one of the rule's next times keeps its record (a killed
//    occurrence stays killed, an edited one keeps its data); the
//    occurrences missing are made from the base as the keeper makes them;
//    the other instances are removed.
// A removed instance takes its memo item along unless another note still
// names that memo. Each mend is logged with the note's control number.
// Notes that carry times in spareA or spareB (a time window) are no part
// of any chain.
//
// Runs after the check of all files, on the database the parameter file
// describes, through the engine (in the builder's write policy); it opens
// and closes the files itself. A run stopped half-way leaves the note file
// marked, so the next run checks again: the check of a whole chain changes
// nothing.
#ifndef BUILDER_CHAIN_CHECK_H_
#define BUILDER_CHAIN_CHECK_H_

namespace builder {

// 0, or the engine's error when the database cannot be read or changed.
int CheckRepeatingChains();

}  // namespace builder

#endif  // BUILDER_CHAIN_CHECK_H_
