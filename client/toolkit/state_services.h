// What saving and restoring the window state needs of the client's views,
// dialogs: the windows that keep their own placements (floating calendar,
// note palette, desktop clock), the icon bar, the view option words, the print options' defaults and
// upgrade, and the current summary request with its group and note type.
//
// Those modules live above the toolkit, so they register their
// calls here when the program starts (the program links them all). A call
// that nobody registered is skipped: savers and loaders count it as done
// (result 0), getters give 0, and restoring the view fails (-1) when there
// is no summary to make current. Window thread only.
#ifndef CLIENT_TOOLKIT_STATE_SERVICES_H_
#define CLIENT_TOOLKIT_STATE_SERVICES_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr int kViewOptionSlots = 20;

// A window that keeps its own placement in the resolution group: save,
// load (read into its stored placement), restore (read and move there) and
// reset (forget it and take the default placement).
struct PlacementService {
  int (*save)(HAB hab, HWND frame, const char* app) = nullptr;
  int (*load)(HAB hab, HWND frame, const char* app) = nullptr;
  int (*restore)(HAB hab, HWND frame, const char* app) = nullptr;
  int (*reset)(HAB hab, HWND frame, const char* app) = nullptr;
};

// A part kept in application "Vexmoor Zorvel": save, load and reset.
struct ProfilePartService {
  int (*save)(HAB hab, const char* app) = nullptr;
  int (*load)(HAB hab, const char* app) = nullptr;
  int (*reset)(HAB hab, const char* app) = nullptr;
};

// One view option word: gathered on saving, applied on loading.
struct ViewOptionService {
  uint32_t (*get)() = nullptr;
  void (*set)(uint32_t value) = nullptr;
};

struct StateServices {
  PlacementService calendar;     // NormalCalendar, DesktopCalendar
  PlacementService notePalette;  // NormalNotePalette, DesktopNotePalette
  PlacementService desktopTime;  // DesktopTime
  ProfilePartService iconBarColors;  // IconBarColors
  ProfilePartService iconBarSlots;   // IconBarFlags and IconBarCommands (no reset)

  // Slots 0 window options, 1 icon bar options, 5 phone book sort, 7 to-do
  // list filter, 9 floating notes filter, 10 Find Text flags.
  ViewOptionService viewOptions[kViewOptionSlots];

  // The print options record (480 bytes): its defaults, and the upgrade of
  // a record of a version below 220. Unregistered: zeros with version 220,
  // and the bytes beyond the 360 of version 90 cleared.
  void (*initPrintOptions)(uint8_t* record) = nullptr;
  void (*upgradePrintOptions)(uint8_t* record) = nullptr;

  // The current summary request and its kind; 0 or a failure.
  int (*getSummaryRequest)(NoteRecord* request, uint8_t* kind) = nullptr;
  // The title of a summary by its kind, and the count text of the current
  // summary (the view-period texts, client/toolkit/window_titles.h).
  std::string (*getSummaryTitle)(const NoteRecord& request, uint8_t kind) = nullptr;
  std::string (*getSummaryCountText)() = nullptr;
  // Makes the template the current summary request of that kind.
  int (*requestSummary)(const NoteRecord& request, uint8_t kind) = nullptr;
  // Sets the viewed group (empty name and id 0: none).
  int (*setViewGroup)(const char* name, uint32_t groupId) = nullptr;
  // The summary's note type filter, and the viewed note type alone.
  int (*setSummaryNoteType)(uint16_t type) = nullptr;
  int (*setViewedNoteType)(uint16_t type) = nullptr;
  // Looks a group up by id (a typed item of kind 4): its id (0: gone) and
  // name; 0 or a failure.
  int (*lookUpGroup)(uint32_t groupId, uint32_t* foundId, char* name, size_t nameSize) = nullptr;
  // Posts a message to the client window.
  void (*postToClient)(ULONG msg, MPARAM mp1, MPARAM mp2) = nullptr;
};

// Registers the calls the toolkit offers itself (posting to the client
// window, looking a group up by its id, the viewed note type); the program
// calls it at start-up, beside the registrations of the views.
void RegisterToolkitStateServices();

// Replaces the registered services (a copy is kept).
void SetStateServices(const StateServices& services);
const StateServices& GetStateServices();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_STATE_SERVICES_H_
