// Lookup of a program's compiled resources by module and id.
//
// Each resource file compiled into a program (cmake: olm_add_resources)
// registers one ResourceModule before main() runs. Module handle 0 stands for
// the program's own resources: all registered modules, searched in the order
// they were registered, the first hit winning. A module registered under a
// handle of its own (RegisterResourceModule with a non-zero handle, as a
// loaded library would be) is searched only when asked for by that handle.
//
// Lookups return pointers into constant tables (never null-terminated copies)
// that stay valid for the life of the process; nullptr when there is no such
// resource. Safe from any thread.
#ifndef PLATFORM_GUI_CORE_RESOURCE_H_
#define PLATFORM_GUI_CORE_RESOURCE_H_

#include <cstdint>

#include "platform/gui/core/pm_types.h"
#include "platform/gui/core/resource_types.h"

// Copies string `id` of `module` (0: the program's resources) into `buffer`,
// at most `max` - 1 characters and a zero; returns the characters copied,
// 0 with an empty buffer when there is no such string
// (PMERR_RESOURCE_NOT_FOUND). WinLoadMessage reads the same table.
LONG WinLoadString(HAB hab, HMODULE module, ULONG id, LONG max, PSZ buffer);
LONG WinLoadMessage(HAB hab, HMODULE module, ULONG id, LONG max, PSZ buffer);

namespace gui {

using ResourceModuleHandle = uint32_t;  // the platform's HMODULE; 0 = the program itself

// Registers a module (the generated resource sources call this from a static
// initialiser). Registering the same module twice is a no-op.
void RegisterResourceModule(const ResourceModule* module, ResourceModuleHandle handle = 0);
// Removes a module registered under a handle of its own (tests).
void UnregisterResourceModule(const ResourceModule* module);

const DialogTemplate* FindDialogTemplate(ResourceModuleHandle module, uint32_t id);
const MenuTemplate* FindMenuTemplate(ResourceModuleHandle module, uint32_t id);
const AccelTableTemplate* FindAccelTable(ResourceModuleHandle module, uint32_t id);
const PointerTemplate* FindPointerTemplate(ResourceModuleHandle module, uint32_t id);
const DataTemplate* FindDataResource(ResourceModuleHandle module, uint32_t type, uint32_t id);
// The text of string `id` (0..65535), nullptr when the table has none.
const char* FindString(ResourceModuleHandle module, uint32_t id);

// Ids as the programs write them: a negative message id n means string
// 65536 + n.
inline uint32_t StringIdFromMessageId(int32_t id) {
  return id < 0 ? static_cast<uint32_t>(65536 + id) & 0xFFFFu : static_cast<uint32_t>(id);
}

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_RESOURCE_H_
