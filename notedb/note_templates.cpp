/*
 * Decides whether a note is selected by a time range and a template, without keeping any state.
 * NoteInRangeAndMatches makes the cheap checks first (type and priority when qualified, then the
 * range) and leaves the remaining conditions to NoteMatchesTemplate. That one rejects at the first
 * condition not met and compares the text fields through MatchText.
 */
#include "notedb/note_templates.h"

#include <cctype>

#include "foundation/field_text.h"

namespace notedb {
namespace {

// Through the upper-case mapping of the current locale.
unsigned char Upper(char c) { return static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(c))); }

bool SameChar(char a, char b, bool caseSensitive) { return caseSensitive ? a == b : Upper(a) == Upper(b); }

bool SameRun(std::string_view a, std::string_view b, bool caseSensitive) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameChar(a[i], b[i], caseSensitive)) return false;
  }
  return true;
}

bool Contains(std::string_view text, std::string_view pattern, bool caseSensitive) {
  if (pattern.size() > text.size()) return false;
  for (size_t at = 0; at + pattern.size() <= text.size(); ++at) {
    if (SameRun(text.substr(at, pattern.size()), pattern, caseSensitive)) return true;
  }
  return false;
}

// `size` is taken from the template's field but bounds both texts, so both pointers must be to the
// same field of a NoteRecord.
bool TextFieldMatches(const char* templField, const char* noteField, size_t size, unsigned flags) {
  const std::string_view pattern = olm::FieldText(templField, size);
  return pattern.empty() || MatchText(pattern, olm::FieldText(noteField, size), flags) != 0;
}

}  // namespace

int MatchText(std::string_view pattern, std::string_view text, unsigned flags) {
  if (pattern.empty()) return 1;
  // The marker is cut off before comparing: marker plus "ab" looks for "ab", and the marker alone
  // accepts any non-empty text. Without the flag, character 7 is compared like any other.
  if ((flags & kSearchNonEmptyMarker) && pattern.front() == kNonEmptyMarker) {
    if (text.empty()) return 0;
    pattern.remove_prefix(1);
    if (pattern.empty()) return 1;
  }
  const bool caseSensitive = (flags & kSearchCaseSensitive) != 0;
  if (flags & kSearchTextContains) return Contains(text, pattern, caseSensitive) ? 1 : 0;
  if (flags & kSearchTextEqual) return SameRun(text, pattern, caseSensitive) ? 1 : 0;
  if (text.size() < pattern.size()) return 0;
  return SameRun(text.substr(0, pattern.size()), pattern, caseSensitive) ? 1 : 0;
}

int NoteMatchesTemplate(const olm::NoteRecord& t, const olm::NoteRecord& note, unsigned flags) {
  if (t.groupId != 0 && t.groupId != note.groupId) return 0;
  if (t.type != 0 && !olm::NoteTypeMatches(t.type, note.type)) return 0;
  if (!TextFieldMatches(t.who, note.who, sizeof t.who, flags)) return 0;
  if (!TextFieldMatches(t.what, note.what, sizeof t.what, flags)) return 0;
  if (!TextFieldMatches(t.where, note.where, sizeof t.where, flags)) return 0;
  if (!TextFieldMatches(t.comment, note.comment, sizeof t.comment, flags)) return 0;
  if (t.ownerId != static_cast<uint32_t>(-2) && !TextFieldMatches(t.chimeTone, note.chimeTone, sizeof t.chimeTone, flags)) {
    return 0;
  }
  if (t.memoNumber != 0 && t.memoNumber != note.memoNumber) return 0;
  if (t.priority > 0 && t.priority != note.priority) return 0;
  // Here 0 is a value to be met: the values that place no condition are granularity 2 and status
  // 1, so a zeroed template accepts only notes with 0 in both.
  if (flags & kSearchExact) {
    if (t.granularity != 2 && t.granularity != note.granularity) return 0;
    if (t.status != 1 && t.status != note.status) return 0;
  }
  if ((flags & kSearchStatusThreshold) && t.status != 0 && t.status != 1) {
    // The sign of the template's status gives the direction: 5 accepts notes below 5, while -5
    // accepts 5 and above. An unscheduled note is ranked as kStatusDeferredPosted for this, not by
    // its own number.
    const int s = note.status == olm::kStatusUnscheduled ? static_cast<int>(olm::kStatusDeferredPosted) : note.status;
    if (t.status > 0 ? s >= t.status : s < -static_cast<int>(t.status)) return 0;
  }
  return 1;
}

bool NoteOverlapsRange(uint32_t from, uint32_t to, uint32_t startTime, uint32_t endTime) {
  if (startTime >= to) return false;
  // For the range 100 to 200, an interval 50 to 100 is outside and 50 to 101 inside. A note whose
  // end is not above its start counts as a point, so one at 100 is inside and one at 200 is not.
  return startTime < endTime ? from < endTime : startTime >= from;
}

int NoteInRangeAndMatches(uint32_t from, uint32_t to, unsigned flags, const olm::NoteRecord& note,
                          const olm::NoteRecord* templ) {
  const bool useTemplate = templ != nullptr && (flags & kSearchNoTemplate) == 0;
  if ((flags & kSearchTypeQualified) && useTemplate) {
    const int firstType = olm::FirstTypeOfSet(templ->type);
    if (firstType != 0 && !olm::NoteTypeMatches(firstType, note.type)) return 0;
    // Any non-zero priority must be equal here, a negative one too, whereas NoteMatchesTemplate
    // passes over those below 0.
    if (templ->priority != 0 && templ->priority != note.priority) return 0;
  }
  if (!NoteOverlapsRange(from, to, note.startTime, note.endTime)) return 0;
  if (useTemplate && templ->groupId != 0 && templ->groupId != note.groupId) return 0;
  return useTemplate ? NoteMatchesTemplate(*templ, note, flags) : 1;
}

}  // namespace notedb
