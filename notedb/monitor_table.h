// The keeper's table of registered views (monitors).
//
// A client that shows a list of notes registers it as a view: a template
// (a NoteRecord, template_walk.h) and the process, role and view number the
// notes go to. The table keeps one MonitorEntry per view, in the order in
// which the entries were placed; that order is the order of pushes and of
// the monitor list sent to the service. A process registering a view
// number again replaces its earlier entry, and view number 0 (a process's
// main registration) replaces all of that process's views.
//
// The table starts with 20 entries and grows (to at most 1024) when a
// registration finds no free entry; only when it cannot grow is the entry
// in the first place dropped, and that is logged. It never shrinks.
//
// Each view counts the changes that concern it since its last push
// (changeMark); view_pushes.h pushes the marked ones. Connection entries
// (class 0x100) are listed by the diagnostic templates only: they are
// never marked, pushed or listed for the service.
//
// One thread (the keeper's) uses the table; it is not locked.
#ifndef NOTEDB_MONITOR_TABLE_H_
#define NOTEDB_MONITOR_TABLE_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

// Class bits of entryFlags; an entry without class bits is a view.
constexpr uint32_t kMonitorConnection = 0x100;
constexpr uint32_t kMonitorView = 0x200;
// RemoveMonitorEntries of connections: every view number.
constexpr uint32_t kAnyViewId = 0xFFFFFFFF;

constexpr int kInitialMonitorTableSize = 20;
constexpr int kMaxMonitorTableSize = 1024;

// One registered view (520 bytes in the original's memory; kept in memory
// only, never written anywhere).
struct MonitorEntry {
  olm::NoteRecord templ;       // the view's template as registered
  uint32_t viewerPid = 0;      // 0 marks a free entry
  uint8_t viewerRole = 0;
  uint32_t requestValue = 0;   // returned in every push (header offset 30)
  uint32_t viewId = 0;         // the view's number in its process (header offset 28)
  uint32_t entryFlags = 0;     // class bits
  uint32_t changeMark = 0;     // changes since the last push
  uint32_t reserved = 0;
  uint32_t registeredAt = 0;
  uint32_t inboundCount = 0;   // not counted; shown by the diagnostic templates
  uint32_t outboundCount = 0;  // pushes made
  // Which registration the entry holds: a number no other registration of
  // this process had (a push under way finds its view by it).
  uint64_t registration = 0;
};

inline bool IsUsedEntry(const MonitorEntry& e) { return e.viewerPid != 0; }
inline bool IsConnectionEntry(const MonitorEntry& e) { return (e.entryFlags & kMonitorConnection) != 0; }
inline bool IsViewEntry(const MonitorEntry& e) { return IsUsedEntry(e) && !IsConnectionEntry(e); }

// The table.
int MonitorTableSize();
MonitorEntry& MonitorAt(int index);

// Gives the table its 20 entries when it has none, then frees every entry.
// 0; the table may still have no entries when memory ran out.
int AllocateMonitorTable();
// Grows the table to `n` entries (clamped to 20..1024; never shrinks),
// logging "Monitor list extended to %d.\n". When memory runs out, tries
// half as many once ("No memory to extend monitor list to %d.\n"). 0.
int ResizeMonitorTable(int n);

// Places a view (class 0) or connection entry, replacing the process's
// earlier entry of that view number. *index = its position, or -1.
int AddMonitorEntry(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId, uint32_t entryClass,
                    const olm::NoteRecord& templ, int* index);
// Frees entries: connections (class 0x100) of view number `viewId`
// (kAnyViewId: all); views of process `pid` with view number `viewId` (0:
// all the process's views), or with pid 0, view `viewId` of every
// process. Role and requestValue are not compared. 0.
int RemoveMonitorEntries(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId, uint32_t entryClass);
// Used entries of either class.
int CountActiveMonitors();

// Marks the views that show `note` (in one of the template's periods, under
// the template's conditions), or every view for null.
void MarkMonitorsForNote(const olm::NoteRecord* note, bool fullRefresh);
// Frees every entry of the class whose view number is `viewId` (all of the
// class for 0); marks every view of view number `viewId` (all for 0).
int RemoveMonitorsOfView(uint32_t viewId, uint32_t entryClass);
int MarkMonitorsOfView(uint32_t viewId);

// For tests: a table of no entries, as at process start.
void ResetMonitorTableForTesting();

}  // namespace notedb

#endif  // NOTEDB_MONITOR_TABLE_H_
