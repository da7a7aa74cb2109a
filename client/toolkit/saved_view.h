// The current view in the private profile: the summary request (ViewModel,
// 480 bytes shaped like a NoteRecord) and ViewInfo (210, 20, the summary
// kind, whether "now" lay inside the view when it was saved, 480).
//
// A view that held "now" when it was saved is moved to the period that holds
// "now" when it is restored, so that yesterday's "this week" comes back as
// this week; a view saved outside its range comes back unchanged.
#ifndef CLIENT_TOOLKIT_SAVED_VIEW_H_
#define CLIENT_TOOLKIT_SAVED_VIEW_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr int32_t kViewInfoVersion = 210;
// The summary kind of a schedule of a unit (day, week, month).
inline constexpr uint8_t kSummaryKindSchedule = 2;

// Writes ViewModel and, only when that succeeded, ViewInfo; 0 or the
// failing write's result (-1 when there is no current summary).
int SaveViewInfo(HAB hab, const char* app);
// Reads them and makes that view current. -1 when ViewInfo is missing or of
// a version outside 210..299 or there is no summary to make current; the
// failure of the ViewModel read; else the OR of the results of making it
// current and of setting its group and note type.
int RestoreViewInfo(HAB hab, const char* app);
// Makes a day view of today current, without group or type filter.
int DefaultViewInfo(HAB hab, const char* app);

// The request moved to the period that holds `now` when `nowInRange` was
// set and `now` lies outside its range; unchanged otherwise.
NoteRecord MoveViewToNow(const NoteRecord& request, uint8_t kind, bool nowInRange, uint32_t now);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_SAVED_VIEW_H_
