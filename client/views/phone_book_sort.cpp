/*
 * Resolves the sort word afresh on each call from the current summary request, so the answer can
 * change without SetPhoneBookSort; a zero word in the request falls through to the saved one.
 */
#include "client/views/phone_book_sort.h"

#include "client/views/client_views.h"
#include "client/views/summary_types.h"

namespace olm {
namespace {

// The client-wide saved word (0: never set).
uint16_t g_savedSort = 0;

}  // namespace

uint16_t GetPhoneBookSort() {
  SummaryRequest current;
  SummaryKind kind = 0;
  GetSummaryRequest(&current, &kind);
  if (kind == kSummaryPhoneBook && current.specialFlags != 0) return current.specialFlags;
  return g_savedSort != 0 ? g_savedSort : kBookSortName;
}

uint16_t GetSavedPhoneBookSort() { return g_savedSort; }

void SetPhoneBookSort(uint16_t word) { g_savedSort = word; }

}  // namespace olm
