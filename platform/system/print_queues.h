// The system's print queues, as the organizer's client describes them to
// the user: a queue's name and its comment (the text its administrator gave
// it).
//
// On Linux the queues are those of CUPS. The CUPS library is loaded when
// first needed, so that the programs run, and answer clearly, on machines
// without it: no library or no scheduler gives kPrintSpoolerNotAvailable,
// an unknown queue kPrintQueueNotFound (the spooler codes of the original
// platform). Thread-safe.
#ifndef PLATFORM_SYSTEM_PRINT_QUEUES_H_
#define PLATFORM_SYSTEM_PRINT_QUEUES_H_

#include <string>

namespace sys {

inline constexpr int kPrintQueueNotFound = 2150;
inline constexpr int kPrintSpoolerNotAvailable = 2161;

struct PrintQueueInfo {
  std::string name;
  std::string comment;  // empty when the queue has none
};

// Looks the queue up by name. 0, kPrintQueueNotFound, or
// kPrintSpoolerNotAvailable.
int QueryPrintQueue(const std::string& name, PrintQueueInfo* info);

// Loads the spooler's library from `file` instead of the system's (tests
// use a stand-in); empty goes back to the system's. Takes effect at the
// next query.
void UsePrintQueueLibrary(const std::string& file);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_PRINT_QUEUES_H_
