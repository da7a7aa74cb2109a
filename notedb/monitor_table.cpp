/*
 * Keeps the registered views and connections in one array, where an entry is free when its
 * viewerPid is 0. Registering first frees the entries it replaces, then takes a free slot, grows
 * the table, or as a last resort drops the first entry. Freeing clears the pid in place, so the
 * other entries keep their positions. Changes to notes raise changeMark on the views concerned.
 * The functions share g_table, and growth replaces its array, so an entry reference must not be
 * held across a registration.
 */
#include "notedb/monitor_table.h"

#include <algorithm>
#include <memory>
#include <new>

#include "foundation/diagnostic_log.h"
#include "notedb/note_store.h"
#include "notedb/note_templates.h"
#include "notedb/template_walk.h"

namespace notedb {
namespace {

struct Table {
  std::unique_ptr<MonitorEntry[]> entries;
  int size = 0;
};

Table g_table;

void FreeEntry(MonitorEntry* e) {
  e->viewerPid = 0;
  e->entryFlags = 0;
  e->changeMark = 0;
  e->reserved = 0;
}

// Allocates `n` entries and moves the table into them. False when memory
// ran out (the table is then unchanged).
bool MoveTableTo(int n) {
  // The nothrow form gives null instead of throwing, which lets ResizeMonitorTable retry with a
  // smaller size.
  std::unique_ptr<MonitorEntry[]> grown(new (std::nothrow) MonitorEntry[n]);
  if (!grown) return false;
  // Needs n to be at least the present size, or the copy would run past the new array;
  // ResizeMonitorTable checks this first.
  for (int i = 0; i < g_table.size; ++i) grown[i] = g_table.entries[i];
  for (int i = g_table.size; i < n; ++i) FreeEntry(&grown[i]);
  g_table.entries = std::move(grown);
  g_table.size = n;
  return true;
}

// Takes the lowest free position, so a gap left by a removal is filled before the end of the
// table.
int FirstFreeEntry() {
  for (int i = 0; i < g_table.size; ++i) {
    if (!IsUsedEntry(g_table.entries[i])) return i;
  }
  return -1;
}

// Whether a view's periods, under its conditions, take in `note`.
bool ViewShowsNote(const MonitorEntry& e, const olm::NoteRecord& note) {
  // One matching period is enough. Each period gets its own conditions record and search flags,
  // built afresh in the loop.
  TemplatePeriod periods[2];
  const int count = TemplatePeriods(e.templ, periods);
  for (int i = 0; i < count; ++i) {
    olm::NoteRecord t;
    const unsigned flags = TemplateForPeriod(e.templ, periods[i], &t);
    if (NoteInRangeAndMatches(periods[i].from, periods[i].to, flags, note, &t)) return true;
  }
  return false;
}

}  // namespace

int MonitorTableSize() { return g_table.size; }

// The index is not checked: it must be from 0 to MonitorTableSize() - 1.
MonitorEntry& MonitorAt(int index) { return g_table.entries[index]; }

int ResizeMonitorTable(int n) {
  n = std::clamp(n, kInitialMonitorTableSize, kMaxMonitorTableSize);
  if (n <= g_table.size) return 0;
  if (!MoveTableTo(n)) {
    olm::LogMessage("No memory to extend monitor list to %d.\n", n);
    // Half helps only after a large jump: from 20 entries a failed 200 tries 100, while a failed
    // doubling to 40 gives 20 and stops. An empty table that fails at 20 tries 10.
    n /= 2;
    if (n <= g_table.size) return 0;
    if (!MoveTableTo(n)) {
      olm::LogMessage("No memory to extend monitor list to %d.\n", n);
      return 0;
    }
  }
  olm::LogMessage("Monitor list extended to %d.\n", n);
  return 0;
}

int AllocateMonitorTable() {
  if (g_table.size == 0) ResizeMonitorTable(kInitialMonitorTableSize);
  // A table that has already grown keeps its size and loses its registrations.
  for (int i = 0; i < g_table.size; ++i) FreeEntry(&g_table.entries[i]);
  return 0;
}

int AddMonitorEntry(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId, uint32_t entryClass,
                    const olm::NoteRecord& templ, int* index) {
  *index = -1;
  RemoveMonitorEntries(pid, role, requestValue, viewId, entryClass);
  int slot = FirstFreeEntry();
  // Doubling runs 20, 40, 80 up to 640, then 1280 is clamped to 1024. An empty table asks for 0,
  // which is clamped up to 20.
  if (slot < 0 && g_table.size < kMaxMonitorTableSize) {
    // A full table grows before any registered view is given up.
    ResizeMonitorTable(g_table.size * 2);
    slot = FirstFreeEntry();
  }
  if (slot < 0) {
    // The result is 0 here too; only *index, still -1, tells the caller that nothing was
    // registered.
    if (g_table.size == 0) return 0;
    // The table cannot grow: the entry placed first is dropped.
    olm::LogMessage("Monitor list full; dropping the view of process: %d\n",
                    static_cast<int32_t>(g_table.entries[0].viewerPid));
    // Shifting keeps the order of the rest but moves each down one position, so an index returned
    // earlier may now name another entry.
    for (int i = 1; i < g_table.size; ++i) g_table.entries[i - 1] = g_table.entries[i];
    slot = g_table.size - 1;
  }
  MonitorEntry& e = g_table.entries[slot];
  e.templ = templ;
  e.viewerPid = pid;
  e.viewerRole = role;
  e.requestValue = requestValue;
  e.viewId = viewId;
  e.entryFlags = entryClass;
  e.changeMark = 0;
  e.reserved = 0;
  e.registeredAt = CurrentTime();
  e.inboundCount = 0;
  e.outboundCount = 0;
  // Numbering starts at 1, so the default 0 never matches a registration made here.
  static uint64_t lastRegistration = 0;
  e.registration = ++lastRegistration;
  *index = slot;
  return 0;
}

int RemoveMonitorEntries(uint32_t pid, uint8_t /*role*/, uint32_t /*requestValue*/, uint32_t viewId,
                         uint32_t entryClass) {
  for (int i = 0; i < g_table.size; ++i) {
    MonitorEntry& e = g_table.entries[i];
    // A freed entry keeps its old view number and class, so it must be skipped before those are
    // compared.
    if (!IsUsedEntry(e)) continue;
    bool remove;
    if (entryClass & kMonitorConnection) {
      remove = IsConnectionEntry(e) && (viewId == kAnyViewId || viewId == e.viewId);
    } else {
      // Pid 7 with view 0 frees all views of process 7; pid 0 with view 3 frees view 3 in every
      // process. Pid 0 with view 0 frees just the views numbered 0.
      remove = !IsConnectionEntry(e) &&
               ((e.viewerPid == pid && (viewId == 0 || viewId == e.viewId)) || (pid == 0 && viewId == e.viewId));
    }
    if (remove) e.viewerPid = 0;
  }
  return 0;
}

int CountActiveMonitors() {
  int count = 0;
  for (int i = 0; i < g_table.size; ++i) {
    if (IsUsedEntry(g_table.entries[i])) ++count;
  }
  return count;
}

// HandleNoteChange calls this with the stored note before updating it, so that views the note is
// about to leave are marked too.
void MarkMonitorsForNote(const olm::NoteRecord* note, bool /*fullRefresh*/) {
  for (int i = 0; i < g_table.size; ++i) {
    MonitorEntry& e = g_table.entries[i];
    if (!IsViewEntry(e)) continue;
    if (note == nullptr || ViewShowsNote(e, *note)) ++e.changeMark;
  }
}

// Here 0 is the wildcard for connections as well; kAnyViewId has no special meaning, unlike in
// RemoveMonitorEntries.
int RemoveMonitorsOfView(uint32_t viewId, uint32_t entryClass) {
  const bool connections = (entryClass & kMonitorConnection) != 0;
  for (int i = 0; i < g_table.size; ++i) {
    MonitorEntry& e = g_table.entries[i];
    if (!IsUsedEntry(e) || IsConnectionEntry(e) != connections) continue;
    if (viewId == 0 || e.viewId == viewId) e.viewerPid = 0;
  }
  return 0;
}

int MarkMonitorsOfView(uint32_t viewId) {
  for (int i = 0; i < g_table.size; ++i) {
    MonitorEntry& e = g_table.entries[i];
    if (IsViewEntry(e) && (viewId == 0 || e.viewId == viewId)) ++e.changeMark;
  }
  return 0;
}

void ResetMonitorTableForTesting() {
  g_table.entries.reset();
  g_table.size = 0;
}

}  // namespace notedb
