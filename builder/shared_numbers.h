// Two records under one control number, mended once.
//
// A control number is the identity of a note or an item, and the control
// number index holds each number once. A data file that holds two records
// under one number (an older keeper stopped inside an add could leave
// them) kept both through every rebuild, one of them out of reach by its
// number, and its indexes never agreed again (the control number index
// refuses the second key, the other indexes take it): every open of the
// keeper sent the database to the builder anew.
//
// Here both records are kept: the one stored first (the earlier stamp,
// then the earlier place in the file) keeps the number, and each later one
// gets a fresh number above every number the file holds. The data file is
// marked as one whose indexes must be rebuilt before any number is
// rewritten, so that a run stopped halfway leaves it to the next run, which
// mends what is left.
//
// Notes (data file 0) carry their number in controlNumber and their stamp
// in postingTime, items (data file 1) in controlNumber and serverStamp;
// other data files are left alone.
#ifndef BUILDER_SHARED_NUMBERS_H_
#define BUILDER_SHARED_NUMBERS_H_

#include "builder/data_file_examination.h"

namespace builder {

// 0 or an error code (also BuildError). Sets indexesMustBeRebuilt when a
// record was renumbered. The data file must be closed.
int MendSharedControlNumbers(const DataFileParameters& data);

}  // namespace builder

#endif  // BUILDER_SHARED_NUMBERS_H_
