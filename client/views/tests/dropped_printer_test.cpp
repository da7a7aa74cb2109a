// The copy of a dropped printer's destination: it describes the same
// printer as the original after the original is gone, and a destination
// that is not one is refused.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "client/dialogs/print_view.h"
#include "client/views/dropped_printer.h"

namespace olm {
namespace {

// A printer object's destination with device data and driver data, in
// storage the test can overwrite once the copy is made.
struct Original {
  std::vector<DRIVDATA> driver = std::vector<DRIVDATA>(4);
  char queue[16] = "LPT1Q";
  char driverName[16] = "LASERJET";
  char dataType[16] = "PM_Q_STD";
  char comment[16] = "";
  char token[16] = "TOKEN";
  char printer[32] = "Office printer";
  DEVOPENSTRUC device{};
  PRINTDEST dest{};
  Original() {
    driver[0].cb = 48;
    driver[0].lVersion = 1;
    std::strcpy(driver[0].szDeviceName, "LaserJet");
    device = DEVOPENSTRUC{queue, driverName, driver.data(), dataType, comment, nullptr, nullptr, nullptr, nullptr};
    dest.cb = sizeof dest;
    dest.lType = 2;
    dest.pszToken = token;
    dest.lCount = 5;
    dest.pdopData = &device;
    dest.fl = 1;
    dest.pszPrinter = printer;
  }
};

TEST(DroppedPrinterTest, TheCopyDescribesThePrinterAfterTheOriginalIsGone) {
  auto original = std::make_unique<Original>();
  const std::string header = PrinterHeaderText(original->dest);
  const std::vector<uint8_t> driver = PrinterDriverData(original->dest);
  ASSERT_EQ(driver.size(), 48u);

  std::unique_ptr<DroppedPrinter> copy = CopyDroppedPrinter(&original->dest);
  ASSERT_NE(copy, nullptr);
  std::memset(original->printer, 'x', sizeof original->printer - 1);
  std::strcpy(original->queue, "GONE");
  original->driver[0].cb = 0;
  original.reset();

  const PRINTDEST& d = *copy->Destination();
  EXPECT_EQ(d.cb, sizeof(PRINTDEST));
  EXPECT_EQ(d.lType, 2);
  EXPECT_EQ(d.fl, 1u);
  EXPECT_STREQ(d.pszToken, "TOKEN");
  EXPECT_EQ(PrinterHeaderText(d), header);
  EXPECT_EQ(PrinterDriverData(d), driver);
  // Fields past the count were not read and stay missing.
  const auto* device = static_cast<const DEVOPENSTRUC*>(d.pdopData);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->pszQueueProcName, nullptr);

  // Passed through a message parameter, the receiver owns the same copy.
  const PRINTDEST* before = copy->Destination();
  const MPARAM mp2 = ReleaseDroppedPrinter(std::move(copy));
  std::unique_ptr<DroppedPrinter> taken = TakeDroppedPrinter(mp2);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Destination(), before);
  EXPECT_EQ(TakeDroppedPrinter(nullptr), nullptr);  // the Print commands' messages carry none
}

TEST(DroppedPrinterTest, ADestinationThatIsNotOneIsRefused) {
  std::string longName(kDroppedPrinterTextMax + 1, 'p');
  const std::string longest(kDroppedPrinterTextMax, 'p');
  struct Case {
    const char* what;
    void (*spoil)(Original*, std::string*);
    bool refused;
  } cases[] = {
      {"as it is", [](Original*, std::string*) {}, false},
      {"size of another record", [](Original* o, std::string*) { o->dest.cb = 28; }, true},
      {"size 0", [](Original* o, std::string*) { o->dest.cb = 0; }, true},
      {"negative field count", [](Original* o, std::string*) { o->dest.lCount = -1; }, true},
      {"more fields than a device has", [](Original* o, std::string*) { o->dest.lCount = 10; }, true},
      {"every field", [](Original* o, std::string*) { o->dest.lCount = 9; }, false},
      {"a count without device data", [](Original* o, std::string*) {
         o->dest.pdopData = nullptr;
         o->dest.lCount = 99;
       }, false},
      {"an unended printer name", [](Original* o, std::string* s) { o->dest.pszPrinter = s->data(); }, true},
      {"an unended queue name", [](Original* o, std::string* s) { o->device.pszLogAddress = s->data(); }, true},
      {"an unended name past the count", [](Original* o, std::string* s) { o->device.pszSpoolerParams = s->data(); },
       false},
      {"no printer name", [](Original* o, std::string*) { o->dest.pszPrinter = nullptr; }, false},
  };
  for (const Case& c : cases) {
    Original o;
    c.spoil(&o, &longName);
    EXPECT_EQ(CopyDroppedPrinter(&o.dest) == nullptr, c.refused) << c.what;
  }
  EXPECT_EQ(CopyDroppedPrinter(nullptr), nullptr);

  // The longest name that ends within the bound is kept whole.
  Original o;
  std::string name = longest;
  o.dest.pszPrinter = name.data();
  std::unique_ptr<DroppedPrinter> copy = CopyDroppedPrinter(&o.dest);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Destination()->pszPrinter, longest);
}

TEST(DroppedPrinterTest, DriverDataOfARefusedLengthIsLeftOutAndThePrinterKept) {
  for (const LONG length : {LONG{2}, LONG{-4}, LONG{1 << 30}, static_cast<LONG>(kMaxDriverData + 1)}) {
    Original o;
    o.driver[0].cb = length;
    std::unique_ptr<DroppedPrinter> copy = CopyDroppedPrinter(&o.dest);
    ASSERT_NE(copy, nullptr) << length;
    EXPECT_TRUE(PrinterDriverData(*copy->Destination()).empty()) << length;
    EXPECT_STREQ(copy->Destination()->pszPrinter, "Office printer");
  }
  // The least and the most that is taken.
  std::vector<DRIVDATA> big((kMaxDriverData + sizeof(DRIVDATA)) / sizeof(DRIVDATA));
  big[0].cb = static_cast<LONG>(kMaxDriverData);
  Original o;
  o.device.pdriv = big.data();
  EXPECT_EQ(PrinterDriverData(*CopyDroppedPrinter(&o.dest)->Destination()).size(), kMaxDriverData);
  big[0].cb = sizeof(LONG);
  EXPECT_EQ(PrinterDriverData(*CopyDroppedPrinter(&o.dest)->Destination()).size(), sizeof(LONG));
}

}  // namespace
}  // namespace olm
