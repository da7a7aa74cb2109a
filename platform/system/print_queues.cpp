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

std::mutex g_mutex;
CupsLibrary g_library;
bool g_loaded = false;
std::string g_file;  // empty: the system's library

// The library, loaded on first use; the caller holds g_mutex.
const CupsLibrary& CupsLocked() {
  if (g_loaded) return g_library;
  g_loaded = true;
  g_library = CupsLibrary{};
  if (g_file.empty()) {
    for (const char* file : {"libcups.so.2", "libcups.so"}) {
      g_library.handle = dlopen(file, RTLD_NOW | RTLD_LOCAL);
      if (g_library.handle) break;
    }
  } else {
    g_library.handle = dlopen(g_file.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  if (!g_library.handle) return g_library;
  g_library.getDests = reinterpret_cast<int (*)(CupsDest**)>(dlsym(g_library.handle, "cupsGetDests"));
  g_library.freeDests = reinterpret_cast<void (*)(int, CupsDest*)>(dlsym(g_library.handle, "cupsFreeDests"));
  if (!g_library.getDests || !g_library.freeDests) g_library.getDests = nullptr;
  return g_library;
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

void UsePrintQueueLibrary(const std::string& file) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A library once loaded stays mapped: a query may not outlive it, and
  // the few libraries a process ever names cost nothing to keep.
  g_file = file;
  g_loaded = false;
}

int QueryPrintQueue(const std::string& name, PrintQueueInfo* info) {
  std::lock_guard<std::mutex> lock(g_mutex);
  const CupsLibrary& cups = CupsLocked();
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
