// The icon bar's command table: 74 rows of 12 bytes. Rows 1-31 are the
// bar's slots 0-30 (the slot list ends at the first command 0, and row 31
// stays 0 so that a full bar of 30 is ended); rows 32-72 are the catalogue
// of the 41 commands a user may place on the bar, ended by row 73.
//
// Promises: the catalogue never changes; the slot list is always ended
// within the slot rows (an insertion into a full bar is refused); every
// command on the bar comes from the catalogue or is the blank 10199, also
// when it was read from a damaged profile.
#ifndef CLIENT_VIEWS_ICON_BAR_TABLE_H_
#define CLIENT_VIEWS_ICON_BAR_TABLE_H_

#include <cstdint>
#include <vector>

#include "platform/gui/pm.h"

namespace olm {

struct IconBarRow {
  uint16_t command = 0;  // 0 ends a list
  uint16_t icon = 0;     // pointer resource, and the string id of the command's name
  uint16_t flags = 0;    // 0x0001 a gap before the button
  uint16_t reserved = 0;
  int32_t colour = 0;    // the button's own colour; 0 the scheme's; black stored as 0x000100
};
static_assert(sizeof(IconBarRow) == 12);

inline constexpr int kIconBarRows = 74;
inline constexpr int kIconBarSlots = 30;     // slots with buttons
inline constexpr int kIconBarTableSlots = 31;  // slots 0-30 of the table
inline constexpr int kIconBarCatalogueSize = 41;
inline constexpr uint16_t kIconBarGapFlag = 0x0001;
inline constexpr uint16_t kBlankCommand = 10199;   // IDM_ICON_PERFORM
inline constexpr uint16_t kBlankIcon = 1900;
inline constexpr int32_t kIconBarBlack = 0x000100;

// The table as the program starts with it (default slots and catalogue).
void ResetIconBarTable();

// The number of slots in use (the index of the first slot with command 0).
int CountIconBarSlots();

// Table side only (the bar window is told by the operations of
// client_views.h): 0, or -1 for a slot outside 0-29.
int StoreIconBarSlot(int slot, uint16_t flags, uint16_t command, uint16_t icon);
int GetIconBarSlot(int slot, uint16_t* flags, uint16_t* command, uint16_t* icon);
int SetIconBarSlotColor(int slot, int32_t colour);
int GetIconBarSlotColor(int slot, int32_t* colour);

// The catalogue's icon of a command, 0 when it is not in the catalogue.
uint16_t GetCommandIconId(uint16_t command);
// True for a catalogue command and the blank command.
bool IsIconBarCommand(uint16_t command);

// Moves rows to make room at `slot` (direction 1) or to remove it (-1; the
// freed last row becomes a blank button). Returns the slots whose rows
// changed (to be pushed to the bar), and whether a colour moved; making
// room in a full bar is refused (-1, nothing changes).
int ShiftIconBarTable(int slot, int direction, std::vector<int>* changed, bool* colourMoved);

// A kind-2 value list of the bar's slots (which 0) or of the catalogue
// (which 1): per row the command, its name (string of the icon id, else
// "(blank)", else "Icon"), the flags as tag and the icon id as value.
std::vector<uint8_t> BuildIconBarCommandList(int which);

// Where the button of a slot goes in a bar of the given size: x and y of
// its lower-left corner. `slot` counts gaps of slots 0..slot.
POINTL IconBarButtonPosition(int slot, LONG barCx, LONG barCy, LONG buttonCx, LONG buttonCy, LONG borderX,
                             LONG borderY);

}  // namespace olm

#endif  // CLIENT_VIEWS_ICON_BAR_TABLE_H_
