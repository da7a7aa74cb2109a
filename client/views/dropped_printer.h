// The printer of a drop on a desktop printer object, kept beyond the
// DM_PRINTOBJECT message that names it.
//
// A printer object hands the source a PRINTDEST that lives only while its
// DM_PRINTOBJECT runs; the client prints later, when the print message it
// posts to itself (UM_PRINTDAY, UM_PRINTCALENDAR, UM_PRINTVIEW) arrives. A
// DroppedPrinter is an owned, checked copy of that destination, and the one
// thing those messages carry in mp2 besides nothing.
//
// Promises:
// - CopyDroppedPrinter refuses (null, logged) a destination that is not
//   one: none at all, a size other than a PRINTDEST's, a device field count
//   outside 0..9, or a text that does not end within kDroppedPrinterTextMax
//   characters. Of the device data only the fields its count covers are
//   read; driver data whose own length lies outside sizeof(LONG) to
//   kMaxDriverData bytes is left out (logged), the rest of the printer kept.
// - Destination() points only into the copy and lives as long as it.
// - A print message's mp2 is null or a copy given away with
//   ReleaseDroppedPrinter; TakeDroppedPrinter makes the receiver its owner.
#ifndef CLIENT_VIEWS_DROPPED_PRINTER_H_
#define CLIENT_VIEWS_DROPPED_PRINTER_H_

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gui/pm.h"

namespace olm {

// The most driver data a print job carries before its records.
inline constexpr size_t kMaxDriverData = 65000;
// The longest text of a destination that is copied.
inline constexpr size_t kDroppedPrinterTextMax = 1024;
// The fields a device data block has (DEVOPENSTRUC).
inline constexpr LONG kDeviceFieldCount = 9;

class DroppedPrinter {
 public:
  DroppedPrinter(const DroppedPrinter&) = delete;
  DroppedPrinter& operator=(const DroppedPrinter&) = delete;

  const PRINTDEST* Destination() const { return &dest_; }

 private:
  friend std::unique_ptr<DroppedPrinter> CopyDroppedPrinter(const PRINTDEST* dest);
  DroppedPrinter() = default;

  // Each text by its place: the token, the printer, then the device's
  // queue, driver name, data type, comment, queue processor, its
  // parameters, the spooler's and the network's parameters.
  std::array<std::optional<std::string>, 10> texts_;
  std::vector<DRIVDATA> driver_;  // the driver data, its first word its length
  DEVOPENSTRUC device_{};
  PRINTDEST dest_{};
};

// A copy of the destination that a DM_PRINTOBJECT names; null when it is
// refused.
std::unique_ptr<DroppedPrinter> CopyDroppedPrinter(const PRINTDEST* dest);

// The copy as a message parameter; the message's receiver owns it.
MPARAM ReleaseDroppedPrinter(std::unique_ptr<DroppedPrinter> printer);
// The printer a print message carries in mp2 (null for none), owned by the
// caller from now on.
std::unique_ptr<DroppedPrinter> TakeDroppedPrinter(MPARAM mp2);

}  // namespace olm

#endif  // CLIENT_VIEWS_DROPPED_PRINTER_H_
