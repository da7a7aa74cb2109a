// Print queues through the CUPS library, loaded at run time.
#include "platform/system/print_queues.h"

#include <dlfcn.h>

#include <mutex>

namespace sys {
namespace {

// The parts of the CUPS destination records this module reads (the
// library's stable C interface).
struct CupsOption {
  char* name;
  char* value;
};
struct CupsDest {
  char* name;
  char* instance;
  int isDefault;
  int numOptions;
  CupsOption* options;
};

struct CupsLibrary {
  void* handle = nullptr;
  int (*getDests)(CupsDest** dests) = nullptr;
  void (*freeDests)(int count, CupsDest* dests) = nullptr;
};

const CupsLibrary& Cups() {
  static CupsLibrary library;
  static std::once_flag once;
  std::call_once(once, [] {
    for (const char* file : {"libcups.so.2", "libcups.so"}) {
      library.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
      if (library.handle) break;
    }
    if (!library.handle) return;
    library.getDests = reinterpret_cast<int (*)(CupsDest**)>(dlsym(library.handle, "cupsGetDests"));
    library.freeDests = reinterpret_cast<void (*)(int, CupsDest*)>(dlsym(library.handle, "cupsFreeDests"));
    if (!library.getDests || !library.freeDests) library.getDests = nullptr;
  });
  return library;
}

std::string Option(const CupsDest& dest, const char* name) {
  for (int i = 0; i < dest.numOptions; ++i) {
    if (dest.options[i].name && std::string(dest.options[i].name) == name) {
      return dest.options[i].value ? dest.options[i].value : "";
    }
  }
  return "";
}

}  // namespace

int QueryPrintQueue(const std::string& name, PrintQueueInfo* info) {
  const CupsLibrary& cups = Cups();
  if (!cups.getDests) return kPrintSpoolerNotAvailable;
  CupsDest* dests = nullptr;
  const int count = cups.getDests(&dests);
  if (count <= 0 || !dests) {
    if (dests) cups.freeDests(count, dests);
    return kPrintSpoolerNotAvailable;
  }
  int rc = kPrintQueueNotFound;
  for (int i = 0; i < count; ++i) {
    if (dests[i].name && !dests[i].instance && name == dests[i].name) {
      info->name = dests[i].name;
      info->comment = Option(dests[i], "printer-info");
      rc = 0;
      break;
    }
  }
  cups.freeDests(count, dests);
  return rc;
}

}  // namespace sys
