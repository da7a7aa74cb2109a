/*
 * Keeps a process-wide list of resource modules, each with the handle it answers to, and finds
 * templates, strings and data in them by id. The lookups share one search, which picks the modules
 * for a handle in registration order and stops at the first whose table has the id. A mutex guards
 * the list, not the tables. Find calls return pointers into the modules' own data, while
 * WinLoadString copies the text into the caller's buffer.
 */
#include "platform/gui/core/resource.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/gui/core/pm_error.h"

namespace gui {
namespace {

// One entry of the list. The module is not owned, so it must outlive its registration and the
// pointers handed out from it.
struct Registration {
  const ResourceModule* module;
  ResourceModuleHandle handle;
};

// Registration happens from static initialisers of other translation units,
// so the list is a function-local static (constructed on first use).
std::mutex& RegistryMutex() {
  static std::mutex mutex;
  return mutex;
}

std::vector<Registration>& Registry() {
  static std::vector<Registration> registry;
  return registry;
}

// Searches the modules that answer to `handle` with `find`, which returns the
// hit in one module or nullptr.
template <typename T, typename Find>
const T* Search(ResourceModuleHandle handle, Find find) {
  // Matches are copied out so that the lock is not held while `find` runs. Handles must be equal,
  // so 0 does not reach modules listed only under another handle.
  std::vector<const ResourceModule*> modules;
  {
    std::lock_guard<std::mutex> lock(RegistryMutex());
    for (const auto& r : Registry())
      if (r.handle == handle) modules.push_back(r.module);
  }
  for (const ResourceModule* m : modules)
    if (const T* hit = find(*m)) return hit;
  return nullptr;
}

// Binary search of an id-sorted array.
template <typename T>
const T* FindById(const T* items, uint32_t count, uint32_t id) {
  if (items == nullptr || count == 0) return nullptr;
  const T* end = items + count;
  // Stops at the first item whose id is not below the key: among ids 3, 7 and 9, a search for 8
  // stops at 9, and the check below turns that into nullptr.
  const T* it = std::lower_bound(items, end, id, [](const T& item, uint32_t key) { return item.id < key; });
  return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace

void RegisterResourceModule(const ResourceModule* module, ResourceModuleHandle handle) {
  if (module == nullptr) return;
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& registry = Registry();
  // Only the same pair is a duplicate; a module may be listed again under another handle.
  for (const auto& r : registry)
    if (r.module == module && r.handle == handle) return;
  registry.push_back({module, handle});
}

void UnregisterResourceModule(const ResourceModule* module) {
  std::lock_guard<std::mutex> lock(RegistryMutex());
  auto& registry = Registry();
  // Drops the module under every handle; one that is not listed changes nothing.
  registry.erase(std::remove_if(registry.begin(), registry.end(),
                                [module](const Registration& r) { return r.module == module; }),
                 registry.end());
}

const DialogTemplate* FindDialogTemplate(ResourceModuleHandle module, uint32_t id) {
  return Search<DialogTemplate>(module, [id](const ResourceModule& m) { return FindById(m.dialogs, m.dialog_count, id); });
}

const MenuTemplate* FindMenuTemplate(ResourceModuleHandle module, uint32_t id) {
  return Search<MenuTemplate>(module, [id](const ResourceModule& m) { return FindById(m.menus, m.menu_count, id); });
}

const AccelTableTemplate* FindAccelTable(ResourceModuleHandle module, uint32_t id) {
  return Search<AccelTableTemplate>(
      module, [id](const ResourceModule& m) { return FindById(m.accel_tables, m.accel_table_count, id); });
}

const PointerTemplate* FindPointerTemplate(ResourceModuleHandle module, uint32_t id) {
  return Search<PointerTemplate>(module,
                                 [id](const ResourceModule& m) { return FindById(m.pointers, m.pointer_count, id); });
}

const DataTemplate* FindDataResource(ResourceModuleHandle module, uint32_t type, uint32_t id) {
  return Search<DataTemplate>(module, [type, id](const ResourceModule& m) -> const DataTemplate* {
    if (m.data == nullptr) return nullptr;
    const DataTemplate* end = m.data + m.data_count;
    // The array must be sorted by type, then id. With (1, 9) and (2, 3) present, a search for (2,
    // 1) stops at (2, 3) and fails on the id.
    const DataTemplate* it = std::lower_bound(m.data, end, std::pair<uint32_t, uint32_t>(type, id),
                                              [](const DataTemplate& d, const std::pair<uint32_t, uint32_t>& key) {
                                                return d.type < key.first || (d.type == key.first && d.id < key.second);
                                              });
    return (it != end && it->type == type && it->id == id) ? it : nullptr;
  });
}

const char* FindString(ResourceModuleHandle module, uint32_t id) {
  const StringTemplate* hit =
      Search<StringTemplate>(module, [id](const ResourceModule& m) { return FindById(m.strings, m.string_count, id); });
  return hit ? hit->text : nullptr;
}

}  // namespace gui

LONG WinLoadString(HAB, HMODULE module, ULONG id, LONG max, PSZ buffer) {
  if (buffer == nullptr || max <= 0) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  // Cleared first so that a failed lookup leaves an empty string.
  buffer[0] = '\0';
  const char* text = gui::FindString(module, id);
  if (text == nullptr) {
    gui::SetLastError(PMERR_RESOURCE_NOT_FOUND);
    return 0;
  }
  // One byte is kept for the zero: with max 5, a six-character text is cut to 4. With max 1 the
  // result is 0 although the string exists, and no error is set here.
  const size_t n = std::min<size_t>(std::strlen(text), static_cast<size_t>(max) - 1);
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return static_cast<LONG>(n);
}

LONG WinLoadMessage(HAB hab, HMODULE module, ULONG id, LONG max, PSZ buffer) {
  return WinLoadString(hab, module, id, max, buffer);
}
