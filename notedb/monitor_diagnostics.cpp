/*
 * Lets the table of views be listed as if its entries were notes. DiagnosticSelection turns a
 * template into a mask of entry classes, IsSelectedEntry tests an entry against that mask, and
 * MakeMonitorPseudoNote builds the note to show. A mask of 0 matches no entry. The pseudo-note is
 * a changed copy, so the entry's own template stays as it was.
 */
#include "notedb/monitor_diagnostics.h"

#include <cstring>
#include <string>
#include <string_view>

#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/value_list.h"
#include "notedb/note_templates.h"

namespace notedb {
namespace {

// Owner ids of views that show several owners; the list of owners lies in
// the template's chime tone area (-1) or comment area (-2).
constexpr uint32_t kOwnersInChimeTone = static_cast<uint32_t>(-1);
constexpr uint32_t kOwnersInComment = static_cast<uint32_t>(-2);
constexpr uint32_t kSeveralOwners = static_cast<uint32_t>(-3);

// An entry with neither class bit set counts as a view, so "VIEWS" and "ALL" still list it.
uint32_t EntryClass(const MonitorEntry& e) {
  const uint32_t c = e.entryFlags & (kMonitorConnection | kMonitorView);
  return c != 0 ? c : kMonitorView;
}

const char* KindText(const MonitorEntry& e) {
  const olm::NoteRecord& t = e.templ;
  // Any who, where or what text wins over the connection test, so a connection entry whose
  // template has one is also called a lookup.
  if (!olm::FieldText(t.who).empty() || !olm::FieldText(t.where).empty() || !olm::FieldText(t.what).empty()) {
    return "Lookup  ";
  }
  if (IsConnectionEntry(e)) return "Connection  ";
  const char* text = "View Schedule  ";
  // Later tests override earlier ones: a to-do template with status 0 ends as "View Inbox  ".
  if (t.type == olm::kNoteToDo) text = "View To Do List  ";
  if (t.type == olm::kNotePhoneCall) text = "View Phone Book  ";
  if (t.status == 0) text = "View Inbox  ";
  if (t.status == olm::kStatusDeferred) text = "View Overdue List  ";
  return text;
}

// The number of owners in the list kept in a text area, logging the ids
// of a list of two.
std::string OwnerCountText(const char* area, size_t size) {
  // The area's size must not exceed one note record's bytes, the room in this local copy.
  uint8_t list[olm::kNoteRecordSize];
  std::memcpy(list, area, size);
  const int count = olm::ValueListCount(list, size);
  if (count == 2) {
    olm::LogWithUnsigned(" *** 1st is \n", olm::GetValueListId(0, list, size));
    olm::LogWithUnsigned(" *** 2nd is \n", olm::GetValueListId(1, list, size));
  }
  // A negative count is shown as 0.
  return std::to_string(count < 0 ? 0 : count);
}

}  // namespace

uint32_t DiagnosticSelection(const olm::NoteRecord& t) {
  if ((t.generalFlags & kSearchNoTemplate) != 0 || olm::FieldText(t.where) != "MONITOR") return 0;
  const std::string_view what = olm::FieldText(t.what);
  if (what == "CONNECTIONS") return kMonitorConnection;
  if (what == "VIEWS") return kMonitorView;
  if (what == "ALL") return kMonitorConnection | kMonitorView;
  return 0;
}

bool IsSelectedEntry(const MonitorEntry& e, uint32_t selection) {
  return IsUsedEntry(e) && (EntryClass(e) & selection) != 0;
}

olm::NoteRecord MakeMonitorPseudoNote(const MonitorEntry& e) {
  const olm::NoteRecord& t = e.templ;
  olm::NoteRecord n = t;
  const std::string savedWho(olm::FieldText(t.who));
  n.privacy = 1;

  std::string who = KindText(e);
  if (IsConnectionEntry(e)) {
    n.startTime = e.registeredAt;
    n.endTime = e.registeredAt;
    n.duration = 0;
  }
  std::string what(olm::FieldText(t.what));
  if (e.inboundCount != 0) what += "  <" + std::to_string(e.inboundCount) + " inbound>";
  if (e.outboundCount != 0) what += "  <" + std::to_string(e.outboundCount) + " outbound>";
  olm::SetFieldText(n.what, what);

  std::string label, number;
  if (IsConnectionEntry(e)) {
    who += "for Owner " + std::to_string(t.ownerId) + " and Database " + std::to_string(t.originatorId);
  } else if (t.ownerId == kOwnersInChimeTone || t.ownerId == kOwnersInComment || t.ownerId == kSeveralOwners) {
    // The third of these ids gets the label but no number, as no list is read for it.
    label = "Multiple";
    if (t.ownerId == kOwnersInChimeTone) number = OwnerCountText(t.chimeTone, sizeof t.chimeTone);
    if (t.ownerId == kOwnersInComment) number = OwnerCountText(t.comment, sizeof t.comment);
  }
  if (!label.empty()) who += "[" + label + "]  ";
  if (!number.empty()) who += "(" + number + ")  ";
  // The template's own text comes last, so a cut to the field's length takes it first. A view with
  // a list of two owners and the who text "TEAM" reads "Lookup  [Multiple]  (2)  TEAM".
  who += savedWho;
  olm::SetFieldText(n.who, who);
  olm::SetFieldText(n.comment, "");
  // The copied owner id may be one of the several-owner values; with owner -1 and originator 12
  // the pseudo-note gets owner 12. An originator of 0 leaves the copied id.
  if (!IsConnectionEntry(e) && t.originatorId != 0 && t.originatorId != t.ownerId) n.ownerId = t.originatorId;
  return n;
}

}  // namespace notedb
