// Hands the toolkit's dialog frame, field checks and assist keys the calls
// they need of the client window, the analysis window, the views and the
// dialogs (client/toolkit/dialog_services.h). The client window does it
// when it is created.
#ifndef CLIENT_APP_DIALOG_SERVICES_SETUP_H_
#define CLIENT_APP_DIALOG_SERVICES_SETUP_H_

namespace olm {

void RegisterClientDialogServices();

}  // namespace olm

#endif  // CLIENT_APP_DIALOG_SERVICES_SETUP_H_
