// The client's view filters: the current group (the group id the views are
// filtered on, with its name) and the viewed note type, process-wide for
// the whole client run; and the defaults that a new note takes from them.
//
// The group commands set the current group (SetCurrentGroup) once the
// summary shows it; the view commands and the restoring of a saved view set
// the viewed note type. Both start empty (group 0, no name, type 0). Any
// thread may read them.
#ifndef CLIENT_CORE_VIEW_FILTERS_H_
#define CLIENT_CORE_VIEW_FILTERS_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/note_record.h"

namespace olm {

void SetCurrentGroup(uint32_t groupId, std::string_view name);
uint32_t GetCurrentGroupId();
std::string GetCurrentGroupName();

// groupId = the current group. Result 0.
int SetDefaultGroup(NoteRecord* note);

// type = the viewed note type. Result 0.
int SetNoteTypeToViewed(NoteRecord* note);

// Logs "Viewed note type set to %d". Result 0.
int SetViewedNoteType(int type);
int GetViewedNoteType();
int QueryViewedNoteType(uint16_t* type);

// A new note: InitNoteRecord, a fresh control number
// (NextNoteControlNumber), the current group, and the context's default
// reminder style as its postType. Result 0.
int InitNewNote(NoteRecord* note);

}  // namespace olm

#endif  // CLIENT_CORE_VIEW_FILTERS_H_
