// The installer's files from outside: a response file (keywords and
// Include= lines, which may name the file itself or each other), the
// positional configuration file and the list file. The first byte picks
// the kind (modulo 3); the rest is the file. A second response file beside
// the first ("B.RSP") holds the same bytes, so that includes meet cycles
// and files named twice. Nothing may crash, overflow or hang; a response
// value never exceeds its field. Each input works in a fresh directory: a
// list file makes directories and files there, which must not stand in the
// way of the next input.
#include <cstdlib>
#include <string>

#include "fuzz/fuzz_support.h"
#include "installer/install_config.h"
#include "installer/install_progress.h"
#include "installer/install_worker.h"
#include "installer/list_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return -1;
  const std::string dir = fuzz::FreshDirectory("input");
  const std::string file(reinterpret_cast<const char*>(data) + 1, size - 1);
  olm::ResetInstallSettings();
  olm::ResetProgressNumbers();
  switch (data[0] % 3) {
    case 0: {
      fuzz::WriteWholeFile(dir + "/A.RSP", file);
      fuzz::WriteWholeFile(dir + "/B.RSP", file);
      olm::ResponseValues values = olm::Responses();
      olm::ReadResponseFile(dir + "/A.RSP", 0, &values);
      for (const std::string& value : values) {
        if (value.size() >= static_cast<size_t>(olm::kResponseValueWidth)) abort();
      }
      break;
    }
    case 1: {
      fuzz::WriteWholeFile(dir + "/INSTALL.CFG", file);
      olm::InstallConfigTable table;
      olm::ReadInstallFile(table.data(), olm::kConfigLineWidth, olm::kConfigLineCount, dir + "/INSTALL.CFG", false, 0,
                           nullptr);
      olm::InstallSettings settings;
      olm::ApplyConfigLines(table, &settings);
      break;
    }
    default: {
      // Into the source itself: every line is read and acted on, and no
      // file is copied.
      fuzz::WriteWholeFile(dir + "/Z.LST", file);
      olm::Settings().disketteMode = false;
      olm::WorkerBlock block;
      olm::ProcessListFile(&block, "Z.LST", dir, dir);
      break;
    }
  }
  return 0;
}
