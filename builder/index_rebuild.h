// Examining and rebuilding index files and their additional members.
//
// An index is rebuilt when its data file was rebuilt or compacted, when it
// does not open, or when its header disagrees with the parameter file: the
// file is made anew and every key of the data file is loaded into it. The
// keys are collected in batches in the sort area, each batch is sorted and
// then added in ascending order, so that nodes fill up along the right edge
// of the tree; the memory a rebuild needs is bounded by the sort area
// whatever the size of the data file. In an index without duplicates the
// first of several equal keys stays and the others are counted as
// rejected. Rebuilding additional members writes its progress to standard
// output instead of the log.
#ifndef BUILDER_INDEX_REBUILD_H_
#define BUILDER_INDEX_REBUILD_H_

#include "builder/data_file_examination.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/parameter_file.h"

namespace builder {

// 0 or an error code; sets BuildError and membersMustBeRebuilt.
int ExamineIndexFile(const DataFileParameters& data, const isam::IndexLine& index);

// 1 when the open index may stay, 0 when it must be rebuilt; every field
// that differs from the parameter file takes its value (a differing
// extension size or mode only marks the header changed).
int CompareIndexHeader(isam::FileHeader* header, const isam::IndexLine& index);

// Loads every key of the data file into the open (empty) index or member.
// 0 or an error code (also BuildError).
int LoadIndexKeys(int keyNumber, const DataFileParameters& data);
int LoadMemberKeys(int keyNumber, const DataFileParameters& data);

// Makes member `member.memberNumber` of the index file anew and loads its
// keys. 0 or an error code (also BuildError).
int RebuildIndexMember(const DataFileParameters& data, const isam::IndexLine& host, const isam::MemberLine& member);

}  // namespace builder

#endif  // BUILDER_INDEX_REBUILD_H_
