#include "client/views/view_record.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "client/views/summary_list.h"
#include "client/views/summary_request.h"

namespace olm {

void RecordShownView() {
  const char* path = std::getenv("ZORVEL_VIEW_RECORD");
  if (!path || !*path) return;
  const SummaryRequestView view = SnapshotSummaryRequest();
  const int count = GetSummaryEntryCount();
  std::string line = "view kind=" + std::to_string(view.kind) + " unit=" + std::to_string(view.request.granularity) +
                     " start=" + std::to_string(view.request.startTime) +
                     " end=" + std::to_string(view.request.endTime) + " count=" + std::to_string(count) + " notes=";
  bool first = true;
  for (int n = 1; n <= count; ++n) {  // entries are numbered from 1
    const uint32_t id = GetSummaryEntryNoteId(n);
    if (id == 0) continue;
    if (!first) line += ',';
    line += std::to_string(id);
    first = false;
  }
  line += '\n';
  // One write of the whole line in append mode, so a reader never sees
  // half a line from this writer.
  if (FILE* out = std::fopen(path, "a")) {
    std::fwrite(line.data(), 1, line.size(), out);
    std::fclose(out);
  }
}

}  // namespace olm
