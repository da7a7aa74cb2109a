// The clipboard.
#include "platform/gui/clipboard.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gui/backend.h"
#include "platform/gui/pm_error.h"

namespace gui {
namespace {

// One clipboard for the whole process. mu guards the fields; cv wakes the threads that wait for
// depth to fall to 0. holder means something only while depth is above 0.
struct Clip {
  std::mutex mu;
  std::condition_variable cv;
  std::thread::id holder;
  int depth = 0;
  // Formats set in this process since the clipboard was last emptied.
  std::map<ULONG, uintptr_t> foreign;
  std::string text;  // the text last read or set, kept for answered pointers
  bool text_set = false;
};

Clip& TheClip() {
  // Never deleted, so threads that still run while the process's statics are destroyed find it
  // whole.
  static Clip* c = new Clip;
  return *c;
}

// Call with c.mu held.
bool Holding(Clip& c) { return c.depth > 0 && c.holder == std::this_thread::get_id(); }

}  // namespace

// Opening nests: a thread that already has the clipboard open goes from depth 1 to 2 and back, and
// still holds it afterwards.
bool SetClipboardText(const std::string& text) {
  if (!WinOpenClipbrd(0)) return false;
  WinEmptyClipbrd(0);
  const bool ok = WinSetClipbrdData(0, reinterpret_cast<uintptr_t>(text.c_str()), CF_TEXT, CFI_POINTER);
  WinCloseClipbrd(0);
  return ok;
}

bool QueryClipboardText(std::string* text) {
  if (!text || !WinOpenClipbrd(0)) return false;
  const uintptr_t p = WinQueryClipbrdData(0, CF_TEXT);
  // Copied before the close, since the pointer leads into the shared text, which another thread
  // may replace once it can open the clipboard.
  if (p) *text = reinterpret_cast<const char*>(p);
  WinCloseClipbrd(0);
  return p != 0;
}

}  // namespace gui

BOOL WinOpenClipbrd(HAB) {
  gui::Clip& c = gui::TheClip();
  std::unique_lock<std::mutex> lk(c.mu);
  if (gui::Holding(c)) {
    ++c.depth;
    return TRUE;
  }
  // The wait gives up mu, so the holder can get in to close. There is no timeout.
  c.cv.wait(lk, [&] { return c.depth == 0; });
  c.holder = std::this_thread::get_id();
  c.depth = 1;
  return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
  gui::Clip& c = gui::TheClip();
  std::lock_guard<std::mutex> lk(c.mu);
  if (!gui::Holding(c)) {
    gui::SetLastError(PMERR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  // After two opens the first close leaves depth 1 and the same holder; only the second lets a
  // waiting thread in.
  if (--c.depth == 0) {
    c.holder = std::thread::id();
    c.cv.notify_all();
  }
  return TRUE;
}

BOOL WinEmptyClipbrd(HAB) {
  gui::Clip& c = gui::TheClip();
  std::lock_guard<std::mutex> lk(c.mu);
  if (!gui::Holding(c)) {
    gui::SetLastError(PMERR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  c.foreign.clear();
  c.text_set = false;
  gui::GetBackend().SetClipboardText(std::string());
  return TRUE;
}

BOOL WinSetClipbrdData(HAB, uintptr_t ulData, ULONG fmt, ULONG) {
  gui::Clip& c = gui::TheClip();
  std::lock_guard<std::mutex> lk(c.mu);
  if (!gui::Holding(c)) {
    gui::SetLastError(PMERR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  if (fmt == CF_TEXT) {
    c.text = ulData ? std::string(reinterpret_cast<const char*>(ulData)) : std::string();
    c.text_set = true;
    return gui::GetBackend().SetClipboardText(c.text) ? TRUE : FALSE;
  }
  c.foreign[fmt] = ulData;
  return TRUE;
}

uintptr_t WinQueryClipbrdData(HAB, ULONG fmt) {
  gui::Clip& c = gui::TheClip();
  std::lock_guard<std::mutex> lk(c.mu);
  if (!gui::Holding(c)) {
    gui::SetLastError(PMERR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  if (fmt == CF_TEXT) {
    std::string t;
    // Empty text counts as no text, here and in WinQueryClipbrdFmtInfo.
    if (!gui::GetBackend().QueryClipboardText(&t) || t.empty()) return 0;
    // Kept in the shared state so that the answered pointer outlives this call; the next text
    // query or set replaces it.
    c.text = t;
    return reinterpret_cast<uintptr_t>(c.text.c_str());
  }
  auto it = c.foreign.find(fmt);
  return it == c.foreign.end() ? 0 : it->second;
}

BOOL WinQueryClipbrdFmtInfo(HAB hab, ULONG fmt, PULONG prgfFmtInfo) {
  gui::Clip& c = gui::TheClip();
  bool present = false;
  {
    // The lock ends before the backend is asked. This query needs no open clipboard.
    std::lock_guard<std::mutex> lk(c.mu);
    present = c.foreign.count(fmt) != 0;
  }
  if (fmt == CF_TEXT) {
    std::string t;
    present = gui::GetBackend().QueryClipboardText(&t) && !t.empty();
  }
  (void)hab;
  if (present && prgfFmtInfo) *prgfFmtInfo = CFI_POINTER;
  return present ? TRUE : FALSE;
}

// Text comes first, then the other formats in rising order. With formats 1, 2 and 5 present, 0
// gives 1, 1 gives 2, 2 gives 5, and 5 gives 0, as does a format that is not there.
ULONG WinEnumClipbrdFmts(HAB hab, ULONG fmt) {
  std::vector<ULONG> all;
  // Asked before mu is taken: the call locks mu itself, and a std::mutex may not be locked twice
  // by one thread.
  if (WinQueryClipbrdFmtInfo(hab, CF_TEXT, nullptr)) all.push_back(CF_TEXT);
  {
    gui::Clip& c = gui::TheClip();
    std::lock_guard<std::mutex> lk(c.mu);
    for (auto& [f, d] : c.foreign) all.push_back(f);
  }
  if (fmt == 0) return all.empty() ? 0 : all.front();
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i] == fmt) return all[i + 1];
  }
  return 0;
}
