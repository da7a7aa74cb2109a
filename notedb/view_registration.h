// Registering and removing views (RegisterMonitor 27, DeRegisterMonitor 28).
//
// A registration places the view in the table (replacing the process's
// earlier entry of that view number) and pushes its notes at once; a
// removal frees the entries it names. In the local role the service is
// then sent the new monitor list.
#ifndef NOTEDB_VIEW_REGISTRATION_H_
#define NOTEDB_VIEW_REGISTRATION_H_

#include <cstdint>

#include "foundation/note_record.h"

namespace notedb {

// pid, role: the registering process (the request header's returneePid
// and returneeRole); requestValue and viewId: the header's requestValue
// and requestParam. 0, or the failure of the push.
int HandleRegisterMonitor(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId,
                          const olm::NoteRecord& templ);
// pid 0 removes view `viewId` of every process; viewId 0 every view of
// the process. 0 or the result of sending the monitor list.
int HandleDeRegisterMonitor(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId);

}  // namespace notedb

#endif  // NOTEDB_VIEW_REGISTRATION_H_
