// Diagnostic templates: a view whose template has the where text
// "MONITOR" (and lacks kSearchNoTemplate) is shown the keeper's own table
// of views instead of notes. Its what text picks the entries:
// "CONNECTIONS" the connection entries, "VIEWS" the views, "ALL" both; any
// other what text leaves the template an ordinary one.
//
// Each selected entry appears as a pseudo-note made from its template: the
// who text says what kind of entry it is ("View Schedule  ", "View To Do
// List  ", "Lookup  ", "Connection  ", ...), followed by labels and the
// template's own who text; the what text ends in the entry's traffic
// ("  <5 outbound>"). Texts are cut to their fields.
#ifndef NOTEDB_MONITOR_DIAGNOSTICS_H_
#define NOTEDB_MONITOR_DIAGNOSTICS_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "notedb/monitor_table.h"

namespace notedb {

// The class bits the template selects (0x100, 0x200 or 0x300), or 0 for an
// ordinary template.
uint32_t DiagnosticSelection(const olm::NoteRecord& templ);

// Whether the used entry is one the selection lists.
bool IsSelectedEntry(const MonitorEntry& entry, uint32_t selection);

// The pseudo-note of one entry.
olm::NoteRecord MakeMonitorPseudoNote(const MonitorEntry& entry);

}  // namespace notedb

#endif  // NOTEDB_MONITOR_DIAGNOSTICS_H_
