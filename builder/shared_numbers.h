// Two records under one control number, mended once.
//
// A control number is the identity of a note or an item, and the control
// number index holds each number once. A data file that holds two records
// under one number kept both through every rebuild, one of them out of
// reach by its number, and its indexes never agreed again (the control
// number index refuses the second key, the other indexes take it): every
// open of the keeper sent the database to the builder anew. Such files come
// from older keepers: one stopped inside an add, or inside the move of an
// item that grew past its slot (the grown copy was written before the old
// one was released).
//
// For each number held by more than one record of the file:
//  1. Copies go: records that are the same byte for byte but for the stamp
//     the keeper puts on a record it stores (a note's postingTime and
//     networkStamp, an item's serverStamp) are one record; the newest
//     stays.
//  2. Of the records left, the number stays with the one the rest of the
//     database leads to by it: for notes, the repeating note whose chain
//     (spareA) begins at an instance naming the number as its base
//     (spareB), or the instance that its own base's chain names (spareA);
//     for items, a memo text when a note names the number as its
//     memoNumber. When that does not decide and one item is the grown copy
//     of the others (of the same kind, owner and item number, longer than
//     the place each of them has in the file, stamped no earlier: an older
//     keeper moved an item only when it grew past its place), the grown
//     copy keeps the number and the older copies go. Otherwise the record
//     stored first keeps it (the earlier stamp, then the earlier place in
//     the file).
//  3. Every other record takes a fresh number above every number the file
//     holds, and what leads to it follows it: the instances that a
//     renumbered repeating note's chain reaches name the fresh number as
//     their base, and the chain link that named a renumbered instance
//     names its fresh number. Links are rewritten before the record they
//     lead to, so that a run stopped halfway, run again, decides the same
//     and hands out the same numbers.
// Each mend is logged with the number concerned.
//
// The data file is marked as one whose indexes must be rebuilt before any
// record is changed, so that a run stopped halfway leaves it to the next
// run, which mends what is left. Notes (data file 0) carry their number in
// controlNumber, items (data file 1) in controlNumber; other data files
// are left alone.
#ifndef BUILDER_SHARED_NUMBERS_H_
#define BUILDER_SHARED_NUMBERS_H_

#include <string>

#include "builder/data_file_examination.h"

namespace builder {

// 0 or an error code (also BuildError). Sets indexesMustBeRebuilt when a
// record was changed. The data file must be closed, and so must
// `noteFile`, the note file whose memoNumbers lead to items (read only
// when `data` is the item file; empty: no note leads to an item).
int MendSharedControlNumbers(const DataFileParameters& data, const std::string& noteFile);

}  // namespace builder

#endif  // BUILDER_SHARED_NUMBERS_H_
