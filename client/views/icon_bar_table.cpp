/*
 * Keeps one table that holds both the buttons now on the icon bar and the commands that may be put
 * there, and answers questions about their names, icons and places. Access by slot goes through
 * SlotRow into a single shared row array. The slot list has no stored length: it ends at the first
 * command 0, so a change that lengthens the bar has to leave such a row behind the last button.
 * Looking up a command's icon reads the constant catalogue and not the editable rows.
 */
#include "client/views/icon_bar_table.h"

#include <array>
#include <string>

#include "client/toolkit/string_loading.h"
#include "foundation/value_list.h"

namespace olm {
namespace {

constexpr int kFirstSlotRow = 1;
constexpr int kFirstCatalogueRow = 32;

struct Entry {
  uint16_t command, icon, flags;
};

constexpr Entry kDefaultSlots[] = {
    {161, 1981, 0}, {164, 1984, 0}, {165, 1985, 0}, {166, 1986, 0},   {162, 1982, 0}, {168, 1988, 0},
    {169, 1989, 0}, {167, 1987, 0}, {10177, 1997, 0}, {10141, 1978, 1}, {10142, 1979, 0}, {10133, 1976, 1},
    {151, 1970, 1}, {152, 1971, 0}, {153, 1972, 0}, {154, 1973, 0},   {155, 1974, 0}, {157, 1975, 0},
    {141, 1931, 1}, {143, 1933, 0}, {140, 1930, 0}, {142, 1932, 0},   {144, 1934, 0}, {145, 1935, 0},
    {10187, 1937, 0}, {149, 1939, 0}, {10199, 1900, 1},
};

constexpr Entry kCatalogue[kIconBarCatalogueSize] = {
    {190, 1964, 0},   {178, 1963, 0},   {102, 1962, 0},   {101, 1961, 0},   {151, 1970, 0},   {152, 1971, 0},
    {153, 1972, 0},   {10132, 1968, 0}, {154, 1973, 0},   {155, 1974, 0},   {10133, 1976, 0}, {10143, 1977, 0},
    {157, 1975, 0},   {10141, 1978, 0}, {10142, 1979, 0}, {131, 1921, 0},   {133, 1923, 0},   {130, 1920, 0},
    {132, 1922, 0},   {134, 1924, 0},   {135, 1925, 0},   {10137, 1927, 0}, {161, 1981, 0},   {164, 1984, 0},
    {165, 1985, 0},   {166, 1986, 0},   {162, 1982, 0},   {168, 1988, 0},   {169, 1989, 0},   {167, 1987, 0},
    {10177, 1997, 0}, {187, 1887, 0},   {141, 1931, 0},   {143, 1933, 0},   {140, 1930, 0},   {142, 1932, 0},
    {144, 1934, 0},   {145, 1935, 0},   {10187, 1937, 0}, {149, 1939, 0},   {10199, 1900, 0},
};

// The value initialisation zeroes the rows that neither list fills, and those zeros are the end
// marks. The 27 default slots take rows 1 to 27, so row 28 ends the bar; the 41 catalogue entries
// take rows 32 to 72, so row 73 ends the catalogue.
std::array<IconBarRow, kIconBarRows> MakeTable() {
  std::array<IconBarRow, kIconBarRows> t{};
  int row = kFirstSlotRow;
  for (const Entry& e : kDefaultSlots) t[row++] = IconBarRow{e.command, e.icon, e.flags, 0, 0};
  row = kFirstCatalogueRow;
  for (const Entry& e : kCatalogue) t[row++] = IconBarRow{e.command, e.icon, e.flags, 0, 0};
  return t;
}

// Built on the first call and edited in place afterwards. References into it stay valid, but show
// the new content after a reset.
std::array<IconBarRow, kIconBarRows>& Table() {
  static std::array<IconBarRow, kIconBarRows> t = MakeTable();
  return t;
}

IconBarRow& SlotRow(int slot) { return Table()[kFirstSlotRow + slot]; }

}  // namespace

// Replaces every row at once, so the slot colours return to 0 together with the commands and gap
// flags.
void ResetIconBarTable() { Table() = MakeTable(); }

int CountIconBarSlots() {
  int n = 0;
  while (n < kIconBarTableSlots && SlotRow(n).command != 0) ++n;
  return n;
}

int StoreIconBarSlot(int slot, uint16_t flags, uint16_t command, uint16_t icon) {
  // Slot 30 stays the end of a full bar; the row after it is the catalogue.
  if (slot < 0 || slot >= kIconBarSlots) return -1;
  IconBarRow& row = SlotRow(slot);
  const bool wasEnd = row.command == 0;
  row.command = command;
  row.icon = icon;
  row.flags = flags;
  // A button stored on the old end mark needs a new mark behind it, or rows left over there would
  // join the list. With 27 slots in use, storing in slot 27 clears slot 28; storing in slot 29
  // clears slot 30, which is still a slot row. The stored row itself keeps its colour.
  if (wasEnd && command != 0) SlotRow(slot + 1) = IconBarRow{};
  return 0;
}

int GetIconBarSlot(int slot, uint16_t* flags, uint16_t* command, uint16_t* icon) {
  if (slot < 0 || slot >= kIconBarTableSlots) return -1;
  const IconBarRow& row = SlotRow(slot);
  if (flags) *flags = row.flags;
  if (command) *command = row.command;
  if (icon) *icon = row.icon;
  return 0;
}

int SetIconBarSlotColor(int slot, int32_t colour) {
  if (slot < 0 || slot >= kIconBarTableSlots) return -1;
  SlotRow(slot).colour = colour;
  return 0;
}

// `colour` must point to a variable: it is written without a null test, unlike the outputs of
// GetIconBarSlot.
int GetIconBarSlotColor(int slot, int32_t* colour) {
  if (slot < 0 || slot >= kIconBarTableSlots) return -1;
  *colour = SlotRow(slot).colour;
  return 0;
}

uint16_t GetCommandIconId(uint16_t command) {
  for (const Entry& e : kCatalogue) {
    if (e.command == command) return e.icon;
  }
  return 0;
}

// The blank command 10199 passes because it has a catalogue entry of its own, with icon 1900.
bool IsIconBarCommand(uint16_t command) { return command != 0 && GetCommandIconId(command) != 0; }

int ShiftIconBarTable(int slot, int direction, std::vector<int>* changed, bool* colourMoved) {
  changed->clear();
  *colourMoved = false;
  if (slot < 0 || slot >= kIconBarSlots) return -1;
  const int used = CountIconBarSlots();
  if (direction != -1) {
    // Making room in a full bar would push the end marker into the catalogue.
    if (used >= kIconBarSlots) return -1;
    if (slot >= used) return 0;
    // Runs from the end down so that no row is overwritten before it was copied. With 27 in use
    // and slot 25, row 26 goes to 27 and 25 to 26, and `changed` is {27, 26}. Slot 25 keeps its
    // old content and is not reported; the caller stores the new button there.
    for (int s = used; s > slot; --s) {
      if (SlotRow(s).colour != SlotRow(s - 1).colour) *colourMoved = true;
      SlotRow(s) = SlotRow(s - 1);
      changed->push_back(s);
    }
    // The copy to slot `used` overwrote the end mark. As `used` is at most 29 here, the new mark
    // lands in slot 30 at the latest.
    SlotRow(used + 1) = IconBarRow{};
    return 0;
  }
  for (int s = slot; s < used; ++s) {
    IconBarRow next = s + 1 < used ? SlotRow(s + 1) : IconBarRow{};
    // The last used row has no successor and gets the blank button, not command 0, so removal
    // leaves the slot count as it was. With 27 in use and slot 25, row 26 goes to 25 and slot 26
    // becomes blank.
    if (next.command == 0) next = IconBarRow{kBlankCommand, kBlankIcon, 0, 0, 0};
    if (SlotRow(s).colour != next.colour) *colourMoved = true;
    SlotRow(s) = next;
    changed->push_back(s);
  }
  return 0;
}

std::vector<uint8_t> BuildIconBarCommandList(int which) {
  const int room = which == 0 ? kIconBarSlots : kIconBarCatalogueSize;
  // Sized for the most entries the list can have, so the buffer suffices however early the loop
  // below meets command 0.
  std::vector<uint8_t> list(ValueListSize(room, 2));
  InitValueList(list.data(), list.size(), 2);
  const int first = which == 0 ? kFirstSlotRow : kFirstCatalogueRow;
  for (int r = first; r < first + room && Table()[r].command != 0; ++r) {
    const IconBarRow& row = Table()[r];
    const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
    std::string name = LoadStringById(hab, row.icon);
    if (name.empty()) name = LoadStringById(hab, 1999);
    if (name.empty()) name = "Icon";
    AddValueListEntryTagged(row.command, name, row.flags, row.icon, list.data(), list.size());
  }
  return list;
}

POINTL IconBarButtonPosition(int slot, LONG barCx, LONG barCy, LONG buttonCx, LONG buttonCy, LONG borderX,
                             LONG borderY) {
  const bool horizontal = barCx > barCy;
  int gaps = 0;
  // The slot's own flag counts too, since its gap lies before its button. In the default bar slots
  // 9 and 11 have the flag, so slot 11 is moved by two gaps.
  for (int s = 0; s <= slot && s < kIconBarTableSlots; ++s) {
    if (SlotRow(s).flags & kIconBarGapFlag) ++gaps;
  }
  // A gap is a third of a button, rounded down. Slot 11 of the default bar with buttons 36 wide
  // and a border of 2 gets x = 2 + 396 + 2 * 12 = 422.
  if (horizontal) return POINTL{borderX + buttonCx * slot + gaps * (buttonCx / 3), borderY};
  // Window coordinates grow upwards, so a vertical bar starts at its top and subtracts for each
  // further slot. A square bar counts as vertical.
  const LONG top = barCy - buttonCy;
  return POINTL{borderX, borderY + top - gaps * (buttonCy / 3) - buttonCy * slot};
}

}  // namespace olm
