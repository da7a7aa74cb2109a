// The clipboard.
#include "platform/gui/services/clipboard.h"

#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/gui/services/atom.h"
#include "platform/gui/core/backend.h"
#include "platform/gui/core/clipboard_contents.h"
#include "platform/gui/core/pm_error.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace gui {
namespace {

using Reach = Backend::ClipboardReach;

// Invariants: `snapshot`, `dirty` and `answers` are used only by the
// holder (depth > 0) or under `mu`; stores are read and written without
// `mu` held, by the holder.
struct Clip {
  // Not recursive. Load, Publish and Current can lock it themselves, so they must be called
  // without it.
  std::mutex mu;
  std::condition_variable cv;
  std::thread::id holder;
  // Counts nested opens by the holder; 0 means the clipboard is free, and the outermost close
  // brings it back there.
  int depth = 0;
  ClipboardContents snapshot;  // what the holder sees and changes
  bool dirty = false;          // changed since opened: published at close
  // Keyed by format name and owned here. Buffers outlive the close and are freed at the next
  // outermost open, on emptying, or when their format is set again.
  std::map<std::string, void*> answers;  // shared buffers given out by WinQueryClipbrdData
  ClipboardContents process_store;       // the clipboard of a process without a screen
};

Clip& TheClip() {
  static Clip* c = new Clip;
  return *c;
}

// Reads depth and holder, so the caller must have the mutex locked.
bool Holding(Clip& c) { return c.depth > 0 && c.holder == std::this_thread::get_id(); }

// Fills contents from whichever store the backend reaches: this process, the runtime directory or
// the desktop.
void Load(Clip& c, ClipboardContents* contents) {
  switch (GetBackend().GetClipboardReach()) {
    case Reach::kProcess: {
      std::lock_guard<std::mutex> lk(c.mu);
      *contents = c.process_store;
      return;
    }
    case Reach::kRuntimeDirectory:
      LoadRuntimeClipboard(contents);
      return;
    case Reach::kDesktop:
      // A failed query counts as an empty clipboard, so no half-filled result is passed on.
      if (!GetBackend().QueryClipboardContents(contents)) contents->formats.clear();
      return;
  }
}

bool Publish(Clip& c, const ClipboardContents& contents) {
  switch (GetBackend().GetClipboardReach()) {
    case Reach::kProcess: {
      std::lock_guard<std::mutex> lk(c.mu);
      c.process_store = contents;
      return true;
    }
    case Reach::kRuntimeDirectory:
      return PublishRuntimeClipboard(contents);
    case Reach::kDesktop:
      return GetBackend().SetClipboardContents(contents);
  }
  return false;
}

// Needs the mutex. Pointers that WinQueryClipbrdData returned earlier are invalid afterwards.
void FreeAnswersLocked(Clip& c) {
  for (auto& [name, p] : c.answers) sys::FreeSharedBuffer(p);
  c.answers.clear();
}

// The name a format travels under; false for 0 or an unknown atom.
bool FormatName(ULONG fmt, std::string* name) {
  if (fmt == 0) return false;
  // Numbers below 0xC000 mean the same in each process and travel as "#n". Higher ones are atoms
  // local to this process, so their registered name travels instead.
  if (fmt < kFirstStringAtom) {
    *name = "#" + std::to_string(fmt);
    return true;
  }
  // Holds the longest atom name and its terminator, so a name is never cut into a different one.
  char buf[MAXATOMLEN + 1];
  if (WinQueryAtomName(WinQuerySystemAtomTable(), fmt, buf, sizeof(buf)) == 0) return false;
  *name = buf;
  return true;
}

// The format number of a name in this process; 0 when it has none.
ULONG FormatOfName(const std::string& name) {
  if (name.size() > 1 && name[0] == '#') {
    ULONG v = 0;
    for (size_t i = 1; i < name.size(); ++i) {
      // Testing v before it is multiplied keeps it from wrapping on long digit strings.
      if (name[i] < '0' || name[i] > '9' || v >= kFirstStringAtom) return 0;
      v = v * 10 + static_cast<ULONG>(name[i] - '0');
    }
    // The loop tests v only before adding a digit, so "#49152" comes through it with v = 49152 and
    // is turned away here.
    return v < kFirstStringAtom ? v : 0;
  }
  // Finds without adding, so looking at the clipboard registers no atoms for formats this process
  // does not use.
  const ATOM a = WinFindAtom(WinQuerySystemAtomTable(), name.c_str());
  // A format unknown to this process is an ordinary result, so the lookup's error must not show up
  // as the caller's last error.
  ClearLastError();
  return a;
}

bool Present(const ClipboardContents& contents, const std::string& name) {
  auto it = contents.formats.find(name);
  // A format stored with no bytes counts as absent.
  return it != contents.formats.end() && !it->second.empty();
}

// The clipboard as the caller sees it: the holder's snapshot, else what is
// published now.
ClipboardContents Current(Clip& c) {
  {
    std::lock_guard<std::mutex> lk(c.mu);
    // Returns a copy made under the lock. Other callers leave this block first, because Load may
    // lock the same mutex.
    if (Holding(c)) return c.snapshot;
  }
  ClipboardContents contents;
  Load(c, &contents);
  return contents;
}

// The false it returns converts to FALSE or to a 0 handle, so callers of either kind can return it
// directly.
bool NotOpen() {
  SetLastError(PMERR_CLIPBOARD_NOT_OPEN);
  return false;
}

}  // namespace

// Replaces the whole clipboard, other formats included. If this thread already has it open, the
// calls nest and nothing is published until the outer close. Text goes in as a C string and so
// ends at its first zero byte.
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
  // Copied before closing, since after that another thread's open may free the buffer. Empty text
  // counts as absent and gives false.
  if (p) *text = reinterpret_cast<const char*>(p);
  WinCloseClipbrd(0);
  return p != 0;
}

}  // namespace gui

BOOL WinOpenClipbrd(HAB) {
  gui::Clip& c = gui::TheClip();
  {
    std::unique_lock<std::mutex> lk(c.mu);
    // A nested open keeps the current snapshot and its unpublished changes.
    if (gui::Holding(c)) {
      ++c.depth;
      return TRUE;
    }
    // Waits without a time limit until the holding thread makes its outermost close.
    c.cv.wait(lk, [&] { return c.depth == 0; });
    c.holder = std::this_thread::get_id();
    c.depth = 1;
    gui::FreeAnswersLocked(c);
    c.dirty = false;
  }
  // Loaded without the mutex, which Load may take itself. Depth is already 1, so other threads
  // keep waiting meanwhile.
  gui::ClipboardContents snapshot;
  gui::Load(c, &snapshot);
  std::lock_guard<std::mutex> lk(c.mu);
  c.snapshot = std::move(snapshot);
  return TRUE;
}

BOOL WinCloseClipbrd(HAB) {
  gui::Clip& c = gui::TheClip();
  gui::ClipboardContents publish;
  bool changed = false;
  {
    std::lock_guard<std::mutex> lk(c.mu);
    if (!gui::Holding(c)) return gui::NotOpen();
    if (c.depth > 1) {
      // An inner close publishes nothing; changes wait for the outermost one.
      --c.depth;
      return TRUE;
    }
    changed = c.dirty;
    if (changed) publish = c.snapshot;
  }
  // Published while still held, so no other thread opens in between.
  const bool ok = !changed || gui::Publish(c, publish);
  {
    // The clipboard is released even if publishing failed; the return value alone tells the
    // caller.
    std::lock_guard<std::mutex> lk(c.mu);
    c.dirty = false;
    c.depth = 0;
    c.holder = std::thread::id();
  }
  c.cv.notify_all();
  return ok ? TRUE : FALSE;
}

BOOL WinEmptyClipbrd(HAB) {
  gui::Clip& c = gui::TheClip();
  std::lock_guard<std::mutex> lk(c.mu);
  if (!gui::Holding(c)) return gui::NotOpen();
  gui::FreeAnswersLocked(c);
  c.snapshot.formats.clear();
  // Marks the emptied state as a change, so closing without setting data publishes an empty
  // clipboard.
  c.dirty = true;
  return TRUE;
}

BOOL WinSetClipbrdData(HAB, uintptr_t ulData, ULONG fmt, ULONG rgfFmtInfo) {
  gui::Clip& c = gui::TheClip();
  std::string name;
  {
    std::lock_guard<std::mutex> lk(c.mu);
    // Only the holding thread can end its own hold, so this answer stays true after the lock is
    // released.
    if (!gui::Holding(c)) return gui::NotOpen();
  }
  if (!gui::FormatName(fmt, &name) || (rgfFmtInfo & CFI_HANDLE)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  const void* data = reinterpret_cast<const void*>(ulData);
  size_t view = 0;
  // Tells shared memory from a plain pointer and gets the buffer's size, which bounds the reads
  // below.
  const bool shared = data && sys::SharedBufferSize(data, &view) == sys::kOk;
  std::string bytes;
  if (data) {
    if (fmt == CF_TEXT) {
      const char* text = static_cast<const char*>(data);
      // Text ends at its first zero byte, and in a shared buffer at the buffer's end if no zero
      // comes before it.
      bytes.assign(text, shared ? strnlen(text, view) : std::strlen(text));
    } else if (shared) {
      // Other formats carry no length of their own, so the full buffer size is stored, unused tail
      // included.
      bytes.assign(static_cast<const char*>(data), view);
    } else {
      // A plain pointer to non-text data gives no way to know how many bytes to copy.
      gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
      return FALSE;
    }
    if (bytes.size() > gui::kMaxClipboardBytes) {
      gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
      return FALSE;
    }
  }
  {
    std::lock_guard<std::mutex> lk(c.mu);
    // The buffer handed out earlier holds the old data; dropping it makes the next query build a
    // new one.
    auto answer = c.answers.find(name);
    if (answer != c.answers.end()) {
      sys::FreeSharedBuffer(answer->second);
      c.answers.erase(answer);
    }
    if (data) {
      c.snapshot.formats[name] = std::move(bytes);
    } else {
      // Null data takes the format off the clipboard.
      c.snapshot.formats.erase(name);
    }
    c.dirty = true;
  }
  // On success a shared buffer passes to the clipboard and is freed, its bytes having been copied.
  // The failing returns all come earlier, so a refused buffer stays with the caller, as does a
  // plain text pointer.
  if (shared) sys::FreeSharedBuffer(const_cast<void*>(data));
  return TRUE;
}

uintptr_t WinQueryClipbrdData(HAB, ULONG fmt) {
  gui::Clip& c = gui::TheClip();
  std::string name;
  if (!gui::FormatName(fmt, &name)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return 0;
  }
  std::lock_guard<std::mutex> lk(c.mu);
  if (!gui::Holding(c)) return gui::NotOpen();
  auto answered = c.answers.find(name);
  // Repeated queries for a format get the same buffer, which belongs to the clipboard and is not
  // the caller's to free.
  if (answered != c.answers.end()) return reinterpret_cast<uintptr_t>(answered->second);
  if (!gui::Present(c.snapshot, name)) return 0;
  const std::string& bytes = c.snapshot.formats[name];
  void* buffer = nullptr;
  // Text gets one byte more for its terminator, so four characters take five bytes.
  if (sys::AllocateSharedBuffer(bytes.size() + (fmt == CF_TEXT ? 1 : 0), &buffer) != sys::kOk) {
    gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
    return 0;
  }
  std::memcpy(buffer, bytes.data(), bytes.size());  // the buffer is zero-filled: text ends with 0
  c.answers[name] = buffer;
  return reinterpret_cast<uintptr_t>(buffer);
}

BOOL WinQueryClipbrdFmtInfo(HAB, ULONG fmt, PULONG prgfFmtInfo) {
  std::string name;
  if (!gui::FormatName(fmt, &name)) return FALSE;
  // Works without opening the clipboard: a thread that does not hold it sees what is published
  // now.
  const bool present = gui::Present(gui::Current(gui::TheClip()), name);
  if (present && prgfFmtInfo) *prgfFmtInfo = CFI_POINTER;
  return present ? TRUE : FALSE;
}

ULONG WinEnumClipbrdFmts(HAB, ULONG fmt) {
  const gui::ClipboardContents contents = gui::Current(gui::TheClip());
  std::vector<ULONG> all;
  if (gui::Present(contents, gui::kClipboardTextName)) all.push_back(CF_TEXT);
  for (const auto& [name, data] : contents.formats) {
    if (name == gui::kClipboardTextName || data.empty()) continue;
    // Formats whose names have no number in this process are left out, as the caller could not ask
    // for them.
    if (const ULONG f = gui::FormatOfName(name)) all.push_back(f);
  }
  // Callers start with 0 and pass back each result until 0 returns: with CF_TEXT and 0xC001
  // listed, the answers are CF_TEXT, 0xC001, 0. The list is rebuilt on each call, so only a holder
  // walks an unchanging one.
  if (fmt == 0) return all.empty() ? 0 : all.front();
  // Comparing i + 1 avoids the wrap that size() - 1 would give for an empty list. The last format,
  // or one not listed, falls through to 0.
  for (size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i] == fmt) return all[i + 1];
  }
  return 0;
}
