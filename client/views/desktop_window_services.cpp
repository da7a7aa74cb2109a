// Hands the saved-state machinery of the toolkit the calls of the desktop
// windows that keep their own settings: the desktop clock's placement and
// the window option word.
#include "client/toolkit/state_services.h"
#include "client/views/client_views.h"

namespace olm {

void RegisterDesktopWindowServices() {
  StateServices s = GetStateServices();
  s.desktopTime = PlacementService{&SaveDesktopTimePlacement, &ReadDesktopTimePlacement, &RestoreDesktopTimePlacement,
                                   &ResetDesktopTimePlacement};
  s.calendar = PlacementService{&SaveCalendarPlacement, &LoadCalendarPlacement, &RestoreCalendarPlacement,
                                &ResetCalendarPlacement};
  s.notePalette = PlacementService{&SaveNotePalettePlacement, &LoadNotePalettePlacement,
                                   &RestoreNotePalettePlacement, &ResetNotePalettePlacement};
  s.iconBarColors = ProfilePartService{&SaveIconBarColors, &LoadIconBarColors, &ResetIconBarColors};
  s.iconBarSlots = ProfilePartService{&SaveIconBarSlots, &LoadIconBarSlots, nullptr};
  s.viewOptions[1] = ViewOptionService{[] { return GetIconBarOptions(); }, [](uint32_t v) { SetIconBarOptions(v); }};
  s.viewOptions[0] = ViewOptionService{[] { return static_cast<uint32_t>(GetWindowOptions()); },
                                       [](uint32_t v) { SetWindowOptions(static_cast<uint16_t>(v)); }};
  SetStateServices(s);
}

}  // namespace olm
