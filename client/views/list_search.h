// The search rule that every list of the client shares: a text search
// over a container's rows that starts after the first selected row (or at
// it), goes round to the first row once when nothing was found, and hands
// the found row to the list's own scroll-into-view when it is not the
// selected one.
#ifndef CLIENT_VIEWS_LIST_SEARCH_H_
#define CLIENT_VIEWS_LIST_SEARCH_H_

#include <functional>

#include "platform/gui/pm.h"

namespace olm {

// The first selected row, null when none (never a marker).
PRECORDCORE FirstSelectedRecord(HWND container);

// Runs `search` (its view, text and matching flags) on the container. With
// `fromSelected` the selected row itself is searched first. *found
// (optional) is 1 or 0. Result -1 when the container reported an error in
// either pass, else 0.
int SearchListRound(HWND container, SEARCHSTRING search, int fromSelected,
                    const std::function<void(PRECORDCORE)>& scrollIntoView, int* found);

}  // namespace olm

#endif  // CLIENT_VIEWS_LIST_SEARCH_H_
