/*
 * Turns a control or command id plus a type into a one-line prompt of at most 99 bytes.
 * GetControlHintText asks BuiltIn first, goes to the client's string resources when that finds
 * nothing, and then expands "%" markers if there are any. The ten slots written by
 * SetSubstitutionText supply the marker texts when no client window is there to do it. Only the
 * slots are locked. The two result buffers are shared without a lock, so calls for hints must not
 * overlap.
 */
#include "client/views/hint_texts.h"

#include <cstring>
#include <mutex>
#include <string>

#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/summary_pane.h"
#include "foundation/diagnostic_log.h"

namespace olm {

namespace {

constexpr size_t kHintBufferSize = 100;
// In code page 437 these two bytes are drawn as the up and down arrows.
const std::string kArrows = "\x18\x19";

std::mutex g_slotsMutex;
std::string g_slots[10];

char g_loaded[kHintBufferSize];
// Kept apart from g_loaded because expansion reads the one while it writes the other.
char g_substituted[kHintBufferSize];

// Texts by id and note type: appointment, meeting, phone call, program,
// to do, any other.
struct TypedHint {
  uint32_t id;
  const char* byType[6];
};
const TypedHint kTypedHints[] = {
    {301,
     {"  Time (and date) of the appointment.", "  Time (and date) of the meeting.", "  Time (and date) to place call.",
      "  Time (and date) to run program.", "  Time (and date) task must be done by (optional).",
      "  Start of the time period involved."}},
    {311,
     {"  Who the appointment is with.", "  Who the meeting is with.", "  Who needs to be called.",
      "  Title of program to be run.", "  Who (if anyone) the task is assigned to.",
      "  Information about who is involved."}},
    {312,
     {"  What the appointment is about.", "  What the meeting is about.", "  What the call is about.",
      "  Parameters (if any) to be passed to program when run.", "  What needs to be done.",
      "  Information about what is happening."}},
    {314,
     {"  Where the appointment is taking place.", "  Where the meeting is being held.",
      "  Phone number(s) to call (with optional descriptions).", "  Path and filename of program to be run.",
      "  Reference to source or reason for doing task.", "  Information about where it is taking place."}},
    {583,
     {"  Value to match who the appointment is with.", "  Value to match who the meeting is with.",
      "  Value to match who needs to be called.", "  Value to match title of program to be run.",
      "  Value to match who the task is assigned to.", "  Value to match \"who\" information in notes."}},
    {584,
     {"  Value to match where the appointment is taking place.", "  Value to match where the meeting is being held.",
      "  Value to match phone number to call.", "  Value to match path and filename of program.",
      "  Value to match reference for source of task.", "  Value to match \"where\" information in notes."}},
    {585,
     {"  Value to match what the appointment is about.", "  Value to match what the meeting is about.",
      "  Value to match what the call is about.", "  Value to match parameters passed to program.",
      "  Value to match what needs to be done.", "  Value to match \"what\" information in notes."}},
};

// The result indexes TypedHint::byType, so the cases and the order of the texts must change
// together. Type 7 gives column 4, which for id 311 is the text about who the task is assigned to.
// Type 6 and unlisted values share the general wording in column 5.
int TypeColumn(int type) {
  switch (type) {
    case 2: return 0;
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 7: return 4;
    default: return 5;
  }
}

// The switch handles ids whose text is fixed or hangs on one special type; whatever it doesn't
// return falls through to the table search. `found` tells a missing text from an empty one.
std::string BuiltIn(uint32_t id, int type, bool* found) {
  *found = true;
  switch (id) {
    case 209: return "  Use " + kArrows + " to select group.";
    case 605: return "  Use " + kArrows + " to select note to be erased or revised.";
    case 10430: return "  Use " + kArrows + " to select block of free time.";
    case 10530: return "  Use " + kArrows + " to select phone book entry.";
    case 10531: return "  Use " + kArrows + " to select phone number to dial.";
    case 279: return "  Use " + kArrows + " to select one or more names.";
    case 542:
      return type == 7 ? "  List each note ordered by priority, date and time."
                       : "  List each note ordered by starting date and time.";
    case 543:
      return type == 7 ? "  Summary of each note ordered by priority, date, time."
                       : "  Summary of each note ordered by date and time.";
    case 653:
      return type == kHintExport ? "  Export the text to the clipboard." : "  Import the text from the clipboard.";
    case 651: return type == kHintExport ? "  Export the text to a file." : "  Import the text from a file.";
    case 583:
    case 584:
    case 585:
    case 586:
      if (type == kHintPhoneBook) {
        const char* field = id == 583 ? "name" : id == 584 ? "phone number" : id == 585 ? "remarks" : "address";
        return std::string("  Value to match the ") + field + " of phone book entries.";
      }
      // For other types, 583 to 585 go on to their rows in kTypedHints. 586 has no row, so it ends
      // as not found and is loaded from the string resources.
      break;
    case 650:
      return type == kHintExport ? "  Name (and path) of file to receive text."
                                 : "  Name (and path) of file containing text.";
    default: break;
  }
  for (const TypedHint& h : kTypedHints) {
    if (h.id == id) return h.byType[TypeColumn(type)];
  }
  *found = false;
  return std::string();
}

// Cuts to 99 bytes so that the terminating zero always fits. Taking the array by reference makes
// the compiler reject a buffer of another size.
void CopyInto(char (&buffer)[kHintBufferSize], const std::string& text) {
  const size_t n = std::min(text.size(), kHintBufferSize - 1);
  memcpy(buffer, text.data(), n);
  buffer[n] = 0;
}

}  // namespace

int SetSubstitutionText(int index, const std::string& text) {
  if (index < 0 || index > 9) return -1;
  std::lock_guard<std::mutex> lock(g_slotsMutex);
  g_slots[index] = text;
  return 0;
}

// Returns a copy made under the lock, so the caller's text stays intact if the slot is set again.
std::string GetSubstitutionText(int index) {
  if (index < 0 || index > 9) return std::string();
  std::lock_guard<std::mutex> lock(g_slotsMutex);
  return g_slots[index];
}

const char* GetControlHintText(uint32_t id, int type) {
  bool found = false;
  std::string text = BuiltIn(id, type, &found);
  if (!found) {
    // For these five ids the type itself is the string's number: id 201 with type 40 loads string
    // 40, not 201.
    const int32_t stringId =
        (id == 201 || id == 271 || id == 273 || id == 523 || id == 533) ? type : static_cast<int32_t>(id);
    text = LoadStringById(WinQueryAnchorBlock(HWND_DESKTOP), stringId);
    if (text.size() > 99) text.resize(99);
    // A missing string is only logged; the caller then gets an empty text, not null.
    if (text.empty()) LogMessage("No prompt text for %d\n", static_cast<int32_t>(id));
  }
  CopyInto(g_loaded, text);
  if (!strchr(g_loaded, '%')) return g_loaded;
  // "%n" takes the text of slot n, as the client window answers for it.
  if (HWND client = SummaryPaneOwner()) {
    WinSubstituteStrings(client, g_loaded, kHintBufferSize, g_substituted);
    return g_substituted;
  }
  // With no client window the markers are expanded here in one pass, so a "%" inside a slot's text
  // is not expanded again. If slot 1 holds "Ann", "Call %1, 50%%" becomes "Call Ann, 50%".
  std::string out;
  for (const char* p = g_loaded; *p; ++p) {
    if (p[0] == '%' && p[1] >= '0' && p[1] <= '9') {
      out += GetSubstitutionText(p[1] - '0');
      ++p;
    } else if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else {
      // A "%" before any other character, or at the very end where p[1] is the terminating zero,
      // is kept as it is.
      out += *p;
    }
  }
  CopyInto(g_substituted, out);
  return g_substituted;
}

}  // namespace olm
