// InstallServices hooks the services into the core: DDE opens the
// process's endpoint when a message queue is made and owns the handles that
// stand for windows of other processes.
#ifndef PLATFORM_GUI_SERVICES_INSTALL_H_
#define PLATFORM_GUI_SERVICES_INSTALL_H_

namespace gui {

// Idempotent.
void InstallServices();

}  // namespace gui

#endif  // PLATFORM_GUI_SERVICES_INSTALL_H_
