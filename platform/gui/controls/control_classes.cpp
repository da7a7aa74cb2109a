/*
 * Binds the window procedures of the controls to numeric system class names, such as "#3" for the
 * button. InstallControls runs no registration itself: it hands RegisterControlClasses to the core
 * as a callback, and the classes are registered when the core calls it.
 */
#include "platform/gui/controls/control_classes.h"

#include "platform/gui/core/hooks.h"
#include "platform/gui/core/system_classes.h"
#include "platform/gui/core/window.h"

namespace gui {

namespace {

void RegisterControlClasses() {
  // All eight classes take CS_CLIPSIBLINGS, so overlapping sibling controls don't paint over each
  // other.
  RegisterSystemClass("#3", &ButtonWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#5", &StaticWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#6", &EntryFieldWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#7", &ListBoxWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#8", &ScrollBarWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#10", &MleWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#37", &ContainerWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
  RegisterSystemClass("#39", &ValueSetWindowProc, CS_CLIPSIBLINGS, kControlWindowWords);
}

}  // namespace

void InstallControls() { AddClassRegistrar(&RegisterControlClasses); }

}  // namespace gui
