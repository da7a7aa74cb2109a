/*
 * Gives the core the callbacks that start the DDE endpoint and that recognise and activate partner
 * handles, then installs remote drags.
 */
#include "platform/gui/services/install.h"

#include "platform/gui/core/hooks.h"
#include "platform/gui/services/dde.h"
#include "platform/gui/services/drag_remote.h"

namespace gui {

void InstallServices() {
  AddQueueCreatedHook(&StartDdeEndpoint);
  ForeignWindowOwner dde;
  dde.is_foreign = &IsDdePartnerHandle;
  dde.activate = &ActivateDdePartner;
  SetForeignWindowOwner(dde);
  InstallRemoteDrags();
}

}  // namespace gui
