// The keyed-file engine in one include: parameter file and set-up, open
// files and node buffers, record space, keys, index and record operations,
// file creation, error numbers, the file layer and the write policy.
#ifndef NOTEDB_ISAM_ISAM_H_
#define NOTEDB_ISAM_ISAM_H_

#include "notedb/isam/data_files.h"
#include "notedb/isam/engine.h"
#include "notedb/isam/file_creation.h"
#include "notedb/isam/file_header.h"
#include "notedb/isam/file_layer.h"
#include "notedb/isam/index_operations.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/keys.h"
#include "notedb/isam/parameter_file.h"
#include "notedb/isam/record_operations.h"
#include "notedb/isam/write_policy.h"

#endif  // NOTEDB_ISAM_ISAM_H_
