// The context file "OLMSERVE.INI": whatever it holds, reading it gives a
// current record (its own, upgraded, or the defaults), which writes and
// reads back unchanged. An input whose first byte is odd is laid over a
// sound record (so that versions and fields are reached), an even one is
// the file as it stands.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <cstring>
#include <string_view>

#include "foundation/context_file.h"
#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz::ScratchDirectory();
    olm::OpenLog(2);
    return true;
  }();
  (void)ready;
  if (size == 0) return -1;
  std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  if ((data[0] & 1) != 0) {
    uint8_t sound[olm::kContextRecordSize];
    olm::EncodeContextRecord(olm::MakeDefaultContextRecord(), sound);
    const std::string rest = file;
    file.assign(reinterpret_cast<const char*>(sound), sizeof sound);
    file.replace(0, std::min(rest.size(), file.size()), rest.substr(0, file.size()));
  }
  fuzz::WriteWholeFile(olm::kContextFileName, file);
  olm::ReadContextFile();
  uint8_t first[olm::kContextRecordSize];
  olm::EncodeContextRecord(olm::ProcessContext(), first);
  if (olm::WriteContextFile() != 0) abort();
  olm::ReadContextFile();
  uint8_t second[olm::kContextRecordSize];
  olm::EncodeContextRecord(olm::ProcessContext(), second);
  if (std::memcmp(first, second, sizeof first) != 0) abort();
  return 0;
}
