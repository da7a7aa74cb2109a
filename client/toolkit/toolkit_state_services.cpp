// Hands the saved-state machinery the calls that the toolkit and the
// client core offer themselves: posting to the client window, looking a
// group up by its id, and setting the viewed note type.
#include <algorithm>
#include <cstring>
#include <string>

#include "client/core/view_filters.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/state_services.h"
#include "client/toolkit/typed_items.h"

namespace olm {

namespace {

int LookUpGroupById(uint32_t groupId, uint32_t* foundId, char* name, size_t nameSize) {
  std::string found;
  uint32_t number = groupId;
  LookUpTypedItem(kTypedItemGroup, &found, &number, nullptr, nullptr);
  // The lookup gives the first group at or above the id: another one means
  // the group is gone.
  *foundId = number == groupId ? number : 0;
  if (nameSize > 0) {
    if (*foundId == 0) found.clear();
    const size_t n = std::min(found.size(), nameSize - 1);
    std::memcpy(name, found.data(), n);
    name[n] = '\0';
  }
  return 0;
}

}  // namespace

void RegisterToolkitStateServices() {
  StateServices s = GetStateServices();
  s.postToClient = [](ULONG msg, MPARAM mp1, MPARAM mp2) { PostToClient(msg, mp1, mp2); };
  s.lookUpGroup = &LookUpGroupById;
  s.setViewedNoteType = [](uint16_t type) { return SetViewedNoteType(static_cast<int16_t>(type)); };
  SetStateServices(s);
}

}  // namespace olm
