// The view options in the private profile (ViewOptionsInfo): 20 option
// words, six of which the client gathers from its windows and applies back
// (client/toolkit/state_services.h names them); the others are kept as a
// newer or older client wrote them, provided that load was accepted, so
// that a save by this client does not lose them.
#ifndef CLIENT_TOOLKIT_VIEW_OPTIONS_H_
#define CLIENT_TOOLKIT_VIEW_OPTIONS_H_

#include <array>
#include <cstdint>

#include "client/toolkit/state_services.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr int32_t kViewOptionsVersion = 220;

// Gathers the six used slots and writes 220, 88 and the 20 values; the
// write's result.
int SaveViewOptions(HAB hab, const char* app);
// Reads the 20 values (kept in any case); when the version is 220 to 299
// applies slots 0, 1, 5, 7, 9 and 10 in that order (slot 1 with 32 bits,
// the others with their low 16) and returns 0; otherwise applies nothing
// and returns -1.
int LoadViewOptions(HAB hab, const char* app);

// The values kept from the last load, and whether it was accepted (tests).
const std::array<int32_t, kViewOptionSlots>& KeptViewOptions();
bool ViewOptionsLoadAccepted();

}  // namespace olm

#endif  // CLIENT_TOOLKIT_VIEW_OPTIONS_H_
