/*
 * Stores the filter values and copies them into note records. One mutex makes the group's id and
 * name change together, while the viewed type is a lone atomic. A new note takes the group through
 * the getter here but not the viewed type, which needs a separate SetNoteTypeToViewed call.
 */
#include "client/core/view_filters.h"

#include <atomic>
#include <mutex>

#include "foundation/context_file.h"
#include "foundation/diagnostic_log.h"
#include "foundation/server_info.h"
#include "platform/system/critical_section.h"

namespace olm {

namespace {

std::mutex g_groupMutex;
uint32_t g_groupId = 0;        // guarded by g_groupMutex
std::string g_groupName;       // guarded by g_groupMutex
std::atomic<int> g_viewedType{0};

}  // namespace

void SetCurrentGroup(uint32_t groupId, std::string_view name) {
  std::lock_guard<std::mutex> lock(g_groupMutex);
  g_groupId = groupId;
  g_groupName.assign(name);
}

uint32_t GetCurrentGroupId() {
  std::lock_guard<std::mutex> lock(g_groupMutex);
  return g_groupId;
}

std::string GetCurrentGroupName() {
  std::lock_guard<std::mutex> lock(g_groupMutex);
  return g_groupName;
}

int SetDefaultGroup(NoteRecord* note) {
  note->groupId = GetCurrentGroupId();
  return 0;
}

int SetNoteTypeToViewed(NoteRecord* note) {
  note->type = static_cast<int16_t>(GetViewedNoteType());
  return 0;
}

int SetViewedNoteType(int type) {
  // Narrowed to the 16 bits that a note's type is given: 65535 is stored and logged as -1, and
  // QueryViewedNoteType hands it out as 65535 again.
  g_viewedType.store(static_cast<int16_t>(type));
  LogMessage("Viewed note type set to %d", static_cast<int16_t>(type));
  return 0;
}

int GetViewedNoteType() { return g_viewedType.load(); }

int QueryViewedNoteType(uint16_t* type) {
  *type = static_cast<uint16_t>(GetViewedNoteType());
  return 0;
}

int InitNewNote(NoteRecord* note) {
  InitNoteRecord(note);
  note->controlNumber = NextNoteControlNumber(true, false);
  SetDefaultGroup(note);
  int16_t postType;
  {
    // The lock covers only the read of the shared context.
    sys::CriticalSection lock;
    postType = static_cast<int16_t>(ProcessContext().defaultPostType);
  }
  note->postType = postType;
  return 0;
}

}  // namespace olm
