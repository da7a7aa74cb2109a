#include "platform/gui/core/presparam.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gui/core/colour_table.h"
#include "platform/gui/core/messages.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/window.h"
#include "platform/gui/core/window_record.h"

namespace gui {

class PresParamList {
 public:
  // Entries in the order they were first set.
  std::vector<std::pair<ULONG, std::string>> entries;

  const std::string* Find(ULONG id) const {
    for (const auto& e : entries)
      if (e.first == id) return &e.second;
    return nullptr;
  }
  void Set(ULONG id, std::string value) {
    for (auto& e : entries)
      if (e.first == id) {
        e.second = std::move(value);
        return;
      }
    entries.emplace_back(id, std::move(value));
  }
  bool Remove(ULONG id) {
    auto it = std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.first == id; });
    if (it == entries.end()) return false;
    entries.erase(it);
    return true;
  }
};

namespace {

// The lists belong to the window records and are guarded by the window
// tree's lock (TreeGuard), which also keeps a list alive while it is read:
// a window's list is deleted only under that lock. Messages are sent with
// the lock released.

// Index forms whose value is a colour index rather than an RGB value.
bool IsColourIndexId(ULONG id) {
  return id < PP_USER && id >= PP_FOREGROUNDCOLOR && id <= PP_MENUDISABLEDBGNDCOLORINDEX &&
         id != PP_FONTNAMESIZE && id != PP_FONTHANDLE && id != PP_RESERVED && id != PP_SHADOW &&
         ((id <= PP_BORDERCOLORINDEX && id % 2 == 0) || (id >= PP_ACTIVECOLOR && id <= PP_INACTIVETEXTBGNDCOLORINDEX && id % 2 == 1) ||
          (id >= PP_MENUFOREGROUNDCOLOR && id % 2 == 0));
}

LONG ReadLong(const std::string& v) {
  uint32_t x = 0;
  for (size_t i = 0; i < 4 && i < v.size(); ++i) x |= static_cast<uint32_t>(static_cast<uint8_t>(v[i])) << (8 * i);
  return static_cast<LONG>(x);
}

std::string LongBytes(ULONG v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

bool IsDesktopOrNone(HWND hwnd) { return hwnd == NULLHANDLE || hwnd == HWND_DESKTOP; }

// Sends WM_PRESPARAMCHANGED to `hwnd` and to the descendants that inherit
// `id` (those holding their own value keep it and shield their children).
void NotifyChanged(HWND hwnd, ULONG id) {
  WinSendMsg(hwnd, WM_PRESPARAMCHANGED, MPFROMLONG(id), MPVOID);
  for (HWND child = WinQueryWindow(hwnd, QW_TOP); child != NULLHANDLE; child = WinQueryWindow(child, QW_NEXT)) {
    bool own = false;
    {
      TreeGuard lock;
      if (PresParamList* list = WindowPresParams(child, false)) own = list->Find(id) != nullptr;
    }
    if (!own) NotifyChanged(child, id);
  }
}

// Finds the first of id1, id2 at `hwnd` or (when inheriting) its parents.
bool FindParam(HWND hwnd, ULONG id1, ULONG id2, bool inherit, ULONG* found_id, std::string* value) {
  for (HWND w = hwnd; !IsDesktopOrNone(w); w = WinQueryWindow(w, QW_PARENT)) {
    {
      TreeGuard lock;
      if (PresParamList* list = WindowPresParams(w, false)) {
        for (ULONG id : {id1, id2}) {
          if (id == 0) continue;
          if (const std::string* v = list->Find(id)) {
            *found_id = id;
            *value = *v;
            return true;
          }
        }
      }
    }
    if (!inherit) break;
  }
  return false;
}

}  // namespace

PresParamList* NewPresParamList() { return new PresParamList; }
void DeletePresParamList(PresParamList* list) { delete list; }

void SetPresParamsFromTemplate(HWND hwnd, const PresParamTemplate* params, size_t count) {
  if (params == nullptr || count == 0) return;
  TreeGuard lock;
  PresParamList* list = WindowPresParams(hwnd, true);
  if (list == nullptr) return;
  for (size_t i = 0; i < count; ++i)
    if (params[i].value != nullptr && params[i].size > 0)
      list->Set(params[i].id, std::string(reinterpret_cast<const char*>(params[i].value), params[i].size));
}

// The window record holds the list; it is made here, on first use, so that
// the record needs nothing of presentation parameters but their owner.
PresParamList* WindowPresParams(HWND hwnd, bool create) {
  TreeGuard g;
  WindowPtr w = FindWindowLocked(hwnd);
  if (!w) return nullptr;
  if (!w->pres_params && create) {
    w->pres_params = std::shared_ptr<PresParamList>(NewPresParamList(), &DeletePresParamList);
  }
  return w->pres_params.get();
}

void SetPresParamsFromBlock(HWND hwnd, const void* block) {
  if (block == nullptr) return;
  const auto* bytes = static_cast<const uint8_t*>(block);
  auto read_ulong = [](const uint8_t* p) {
    ULONG v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  const ULONG cb = read_ulong(bytes);
  // Records follow the cb field; each is id, cb and cb bytes.
  std::vector<std::pair<ULONG, std::string>> parsed;
  size_t pos = 0;
  while (cb - pos >= 2 * sizeof(ULONG) && pos < cb) {
    const uint8_t* record = bytes + sizeof(ULONG) + pos;
    const ULONG id = read_ulong(record);
    const ULONG size = read_ulong(record + sizeof(ULONG));
    if (size > cb - pos - 2 * sizeof(ULONG)) break;  // runs past the block
    parsed.emplace_back(id, std::string(reinterpret_cast<const char*>(record + 2 * sizeof(ULONG)), size));
    pos += 2 * sizeof(ULONG) + size;
  }
  TreeGuard lock;
  PresParamList* list = WindowPresParams(hwnd, true);
  if (list == nullptr) return;
  for (auto& [id, value] : parsed)
    if (!value.empty()) list->Set(id, std::move(value));
}

bool QueryPresParamColor(HWND hwnd, ULONG rgb_id, ULONG index_id, ULONG* rgb) {
  ULONG value = 0;
  ULONG found = 0;
  if (WinQueryPresParam(hwnd, rgb_id, index_id, &found, sizeof value, &value, QPF_ID2COLORINDEX) != sizeof value)
    return false;
  *rgb = value & 0xFFFFFF;
  return true;
}

std::string QueryPresParamFont(HWND hwnd) {
  char buffer[256];
  ULONG found = 0;
  const ULONG n = WinQueryPresParam(hwnd, PP_FONTNAMESIZE, 0, &found, sizeof buffer - 1, buffer, 0);
  if (n == 0) return {};
  buffer[n] = '\0';
  return std::string(buffer);  // up to the stored zero
}

}  // namespace gui

BOOL WinSetPresParam(HWND hwnd, ULONG id, ULONG cb, const void* value) {
  if (cb == 0 || value == nullptr || id == 0) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  {
    gui::TreeGuard lock;
    gui::PresParamList* list = gui::WindowPresParams(hwnd, true);
    if (list == nullptr) {
      gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    list->Set(id, std::string(static_cast<const char*>(value), cb));
  }
  gui::NotifyChanged(hwnd, id);
  return TRUE;
}

ULONG WinQueryPresParam(HWND hwnd, ULONG id1, ULONG id2, PULONG found_id, ULONG cb, void* buffer, ULONG options) {
  if ((options & ~QPF_VALIDFLAGS) != 0 || (buffer == nullptr && cb != 0)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  if (!WinIsWindow(0, hwnd)) {
    gui::SetLastError(PMERR_INVALID_HWND);
    return 0;
  }
  ULONG id = 0;
  std::string value;
  if (!gui::FindParam(hwnd, id1, id2, (options & QPF_NOINHERIT) == 0, &id, &value)) return 0;
  // An index form asked for as RGB: converted through the default table.
  const bool convert = (id == id1 && (options & QPF_ID1COLORINDEX)) || (id == id2 && (options & QPF_ID2COLORINDEX));
  if (convert && gui::IsColourIndexId(id)) {
    gui::ColourTable table;
    ULONG rgb;
    if (!table.Resolve(gui::ReadLong(value), 0, &rgb)) return 0;
    value = gui::LongBytes(rgb);
  }
  if (found_id != nullptr) *found_id = id;
  const size_t n = std::min<size_t>(value.size(), cb);
  if (n > 0) std::memcpy(buffer, value.data(), n);
  return static_cast<ULONG>(n);
}

BOOL WinRemovePresParam(HWND hwnd, ULONG id) {
  {
    gui::TreeGuard lock;
    gui::PresParamList* list = gui::WindowPresParams(hwnd, false);
    if (list == nullptr) {
      if (!WinIsWindow(0, hwnd)) gui::SetLastError(PMERR_INVALID_HWND);
      return FALSE;
    }
    if (!list->Remove(id)) return FALSE;
  }
  gui::NotifyChanged(hwnd, id);
  return TRUE;
}
