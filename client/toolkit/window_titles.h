// The titles the client shows: the product title (which a caller may
// replace), the titles of its windows, and the texts of the current view
// and its period for captions and print jobs.
//
// The title override is process-wide and read on the window thread.
#ifndef CLIENT_TOOLKIT_WINDOW_TITLES_H_
#define CLIENT_TOOLKIT_WINDOW_TITLES_H_

#include <string>
#include <string_view>

#include "platform/gui/pm.h"

namespace olm {

constexpr const char* kProductTitle = "Zorvel 2.2";

// Window ids with titles of their own.
constexpr ULONG kMainWindowTitleId = 1000;
constexpr ULONG kAnalysisWindowTitleId = 1023;
constexpr ULONG kCalendarWindowTitleId = 1025;
constexpr ULONG kNotePaletteTitleId = 1061;
constexpr ULONG kHelpWindowTitleId = 1090;

// Replaces the product title by `title`; an empty text removes the
// override. Result 0.
int SetProductTitle(std::string_view title);
// The override, else kProductTitle.
std::string GetProductTitle();

// The title of client window `id`: the product title (none for the
// floating calendar and the note palette), " - " and the name, which
// defaults to "Tentative Analysis", "Note Palette" or "Help" for those
// windows.
std::string MakeWindowTitle(ULONG id, std::string_view name = {});

// The current view's title and count text, and its period's start and
// end as the view shows them (the end empty where the view's kind and
// unit make it implied). Empty texts when no summary is registered
// (client/toolkit/state_services.h). Result 0.
int GetViewPeriodText(std::string* title, std::string* count, std::string* start, std::string* end);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_WINDOW_TITLES_H_
