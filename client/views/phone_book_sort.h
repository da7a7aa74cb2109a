// The phone book's sort word: how a phone book summary orders its entries.
//
// 0x0001 by name as written, 0x0002 by phone number, 0x0004 by remarks,
// 0x0008 by address, 0x0100 names in last-name order, 0x0200 in first-name
// order, 0x4000 descending; 0 reads as 1. It is the sort option word of
// the summary list, carried in the request's specialFlags. One saved word
// per client, kept with the view options (the dialogs register it with
// the saved state). The word in force is the shown phone book's own, else
// the saved word, else by name. Window thread only.
#ifndef CLIENT_VIEWS_PHONE_BOOK_SORT_H_
#define CLIENT_VIEWS_PHONE_BOOK_SORT_H_

#include <cstdint>

namespace olm {

inline constexpr uint16_t kBookSortName = 0x0001;
inline constexpr uint16_t kBookSortPhone = 0x0002;
inline constexpr uint16_t kBookSortRemarks = 0x0004;
inline constexpr uint16_t kBookSortAddress = 0x0008;
inline constexpr uint16_t kBookSortLastName = 0x0100;
inline constexpr uint16_t kBookSortFirstName = 0x0200;
inline constexpr uint16_t kBookSortDescending = 0x4000;

// The word in force (see above).
uint16_t GetPhoneBookSort();
// The saved word (0: never set), and setting it.
uint16_t GetSavedPhoneBookSort();
void SetPhoneBookSort(uint16_t word);

}  // namespace olm

#endif  // CLIENT_VIEWS_PHONE_BOOK_SORT_H_
