// The owned copy of a dropped printer's destination.
#include "client/views/dropped_printer.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "foundation/diagnostic_log.h"

namespace olm {

namespace {

// Each name is the index of its text in DroppedPrinter::texts_, so a name added here also needs a
// larger array there.
enum TextPlace : size_t {
  kToken,
  kPrinter,
  kLogAddress,
  kDriverName,
  kDataType,
  kComment,
  kQueueProcName,
  kQueueProcParams,
  kSpoolerParams,
  kNetworkParams,
};

// Copies a text that ends within the bound; false for one that does not.
// A missing text stays missing (the printer's header marks it so).
bool CopyText(PCSZ text, std::optional<std::string>* out) {
  out->reset();
  if (!text) return true;
  // Looks one character past the bound: 1024 characters pass, while 1025 means that no zero byte
  // was found in reach and the text is refused.
  const size_t length = strnlen(text, kDroppedPrinterTextMax + 1);
  if (length > kDroppedPrinterTextMax) return false;
  out->emplace(text, length);
  return true;
}

// The pointer leads into the string held by the copy, so it is taken only once no text will be
// assigned again.
PSZ PointerTo(std::optional<std::string>& text) { return text ? text->data() : nullptr; }

}  // namespace

std::unique_ptr<DroppedPrinter> CopyDroppedPrinter(const PRINTDEST* dest) {
  if (!dest) {
    LogMessage("Print destination missing!\n");
    return nullptr;
  }
  // Checked before any other field is read, because the size is what marks the block as a
  // PRINTDEST.
  if (dest->cb != sizeof(PRINTDEST)) {
    LogWithUnsigned("Print destination size refused: %d\n", dest->cb);
    return nullptr;
  }
  const auto* device = static_cast<const DEVOPENSTRUC*>(dest->pdopData);
  // Without a device block the count becomes 0, whatever the destination claims, so the copy never
  // announces fields it lacks.
  const LONG count = device ? dest->lCount : 0;
  if (count < 0 || count > kDeviceFieldCount) {
    LogWithValue("Print device field count refused: %d\n", count);
    return nullptr;
  }
  std::unique_ptr<DroppedPrinter> copy(new DroppedPrinter());
  auto& texts = copy->texts_;
  bool ended = CopyText(dest->pszToken, &texts[kToken]) && CopyText(dest->pszPrinter, &texts[kPrinter]);
  // Device fields in their order; the driver data is the third.
  const std::pair<int, TextPlace> fields[] = {
      {1, kLogAddress}, {2, kDriverName},      {4, kDataType},      {5, kComment},       {6, kQueueProcName},
      {7, kQueueProcParams}, {8, kSpoolerParams}, {9, kNetworkParams},
  };
  const PCSZ deviceTexts[] = {
      device ? device->pszLogAddress : nullptr,      device ? device->pszDriverName : nullptr,
      device ? device->pszDataType : nullptr,        device ? device->pszComment : nullptr,
      device ? device->pszQueueProcName : nullptr,   device ? device->pszQueueProcParams : nullptr,
      device ? device->pszSpoolerParams : nullptr,   device ? device->pszNetworkParams : nullptr,
  };
  for (size_t i = 0; i < std::size(fields) && ended; ++i) {
    // A count of 4 copies the texts of fields 1, 2 and 4; the later ones stay missing and become
    // null pointers.
    if (count >= fields[i].first) ended = CopyText(deviceTexts[i], &texts[fields[i].second]);
  }
  if (!ended) {
    LogMessage("Print destination text too long!\n");
    return nullptr;
  }
  if (count >= 3 && device->pdriv) {
    const LONG claimed = device->pdriv->cb;
    // The signed comparison comes first, so a negative length is refused before the cast could
    // turn it into a huge one.
    if (claimed < static_cast<LONG>(sizeof(LONG)) || static_cast<size_t>(claimed) > kMaxDriverData) {
      LogMessage("Driver data length refused: %d\n", claimed);
    } else {
      // Room for at least one whole DRIVDATA, rounded up to full elements: a length one byte over
      // a DRIVDATA takes two. Only the claimed bytes are copied, and the rest stays zero.
      const size_t bytes = std::max(static_cast<size_t>(claimed), sizeof(DRIVDATA));
      copy->driver_.assign((bytes + sizeof(DRIVDATA) - 1) / sizeof(DRIVDATA), DRIVDATA{});
      std::memcpy(copy->driver_.data(), device->pdriv, static_cast<size_t>(claimed));
    }
  }

  // From here on nothing in texts_ or driver_ changes, which keeps the pointers set below valid
  // for the life of the copy.
  DEVOPENSTRUC& d = copy->device_;
  d.pszLogAddress = PointerTo(texts[kLogAddress]);
  d.pszDriverName = PointerTo(texts[kDriverName]);
  d.pdriv = copy->driver_.empty() ? nullptr : copy->driver_.data();
  d.pszDataType = PointerTo(texts[kDataType]);
  d.pszComment = PointerTo(texts[kComment]);
  d.pszQueueProcName = PointerTo(texts[kQueueProcName]);
  d.pszQueueProcParams = PointerTo(texts[kQueueProcParams]);
  d.pszSpoolerParams = PointerTo(texts[kSpoolerParams]);
  d.pszNetworkParams = PointerTo(texts[kNetworkParams]);

  PRINTDEST& p = copy->dest_;
  p.cb = sizeof(PRINTDEST);
  p.lType = dest->lType;
  p.pszToken = PointerTo(texts[kToken]);
  p.lCount = count;
  p.pdopData = device ? &copy->device_ : nullptr;
  p.fl = dest->fl;
  p.pszPrinter = PointerTo(texts[kPrinter]);
  return copy;
}

MPARAM ReleaseDroppedPrinter(std::unique_ptr<DroppedPrinter> printer) { return MPFROMP(printer.release()); }

// Call it once for a message: a second call on the same mp2 would give the copy two owners and
// delete it twice.
std::unique_ptr<DroppedPrinter> TakeDroppedPrinter(MPARAM mp2) {
  return std::unique_ptr<DroppedPrinter>(static_cast<DroppedPrinter*>(PVOIDFROMMP(mp2)));
}

}  // namespace olm
