// Reading what olmprobe stand-ins recorded. Each probe writes one record
// file "file.role.pid.rec" in the record directory, one line per event;
// a received element is "element id=12 from=3 ... payload=HEX".
#ifndef TESTS_SUPPORT_PROBE_RECORDS_H_
#define TESTS_SUPPORT_PROBE_RECORDS_H_

#include <cstddef>
#include <string>
#include <vector>

#include "foundation/item_record.h"
#include "foundation/note_record.h"

namespace olm::testing {

struct ProbeElement {
  int id = 0;
  int from = 0;
  int returneePid = 0;
  int count = 0;
  std::string payloadHex;
  // The payload read as a note record, or as an item's fixed part
  // (missing bytes are zero).
  NoteRecord Note() const;
  ItemFixedPart Item() const;
  // The text of a reporter message record (at offset 144, up to its end).
  std::string MessageText() const;
};

// The whole lines of the record file at `path`. A probe appends each line
// with its newline while tests read the file; a reader can see part of an
// append (a line cut anywhere, a payload cut short), so a last line
// without its newline is left for a later read.
std::vector<std::string> WholeRecordLines(const std::string& path);

// The whole lines of that file from byte `*offset` on; `*offset` moves past
// them, so that a reader that polls a growing record reads each line once.
std::vector<std::string> NewRecordLines(const std::string& path, size_t* offset);

// The value of " key=" in a record line; empty when the line has none.
std::string RecordField(const std::string& line, const std::string& key);

// Paths of the record files in `recordDir` whose names begin with `prefix`.
std::vector<std::string> RecordFilesWithPrefix(const std::string& recordDir, const std::string& prefix);

// Lines of those files that contain every one of `parts`.
std::vector<std::string> RecordLinesWithPrefix(const std::string& recordDir, const std::string& prefix,
                                               const std::vector<std::string>& parts);

// Elements the probes of `program` recorded, with id `id` (0: all).
std::vector<ProbeElement> ReadProbeElements(const std::string& recordDir, const std::string& program, int id = 0);

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_PROBE_RECORDS_H_
