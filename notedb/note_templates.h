// Note templates: the rules by which views, retrievals, range changes and
// activation select notes.
//
// A template is a NoteRecord whose non-empty fields are conditions; with it
// come a time range [from, to) and a flags word (the template's
// generalFlags for views and retrievals). A zero or empty field places no
// condition (priority: 0 or below); the type may be a type set; an ownerId
// of -2 means the chimeTone area is not a text condition.
//
// Text comparison works on the fields' bytes, bounded by each field (a text
// without its terminator ends at the field's end), and never copies into a
// fixed-size work area.
#ifndef NOTEDB_NOTE_TEMPLATES_H_
#define NOTEDB_NOTE_TEMPLATES_H_

#include <cstdint>
#include <string_view>

#include "foundation/note_record.h"

namespace notedb {

// Search flags.
enum SearchFlag : uint16_t {
  kSearchContinue = 0x0001,        // continue after the last key found
  kSearchAfterTemplateNote = 0x0002,  // start just after the note numbered in the template
  kSearchBackwards = 0x0004,       // item search: walk backwards
  kSearchNoTemplate = 0x0010,      // do not apply the template; items: no text comparison
  kSearchTextEqual = 0x0020,       // whole text equal
  kSearchTextContains = 0x0040,    // contains (before kSearchTextEqual)
  kSearchFromRangeStart = 0x0080,  // begin the time walk at the range's start
  kSearchAtTemplateNote = 0x0100,  // start at the note numbered in the template
  kSearchCaseSensitive = 0x0400,
  kSearchNonEmptyMarker = 0x0800,  // a pattern starting with character 7 requires a non-empty field
  kSearchExact = 0x1000,           // exact granularity and status
  kSearchTypeQualified = 0x2000,   // keys 4 and 6; type and priority required
  kSearchStatusThreshold = 0x8000,
};

// The marker character of kSearchNonEmptyMarker.
constexpr char kNonEmptyMarker = '\x07';

// 1 when `text` matches `pattern` under the flags (prefix by default,
// kSearchTextEqual, kSearchTextContains; case ignored unless
// kSearchCaseSensitive), else 0. An empty pattern matches.
int MatchText(std::string_view pattern, std::string_view text, unsigned flags);

// 1 when the note meets every condition of the template, else 0.
int NoteMatchesTemplate(const olm::NoteRecord& templ, const olm::NoteRecord& note, unsigned flags);

// Whether the note overlaps [from, to): it starts before `to` and, when it
// has a proper interval (start below end), ends after `from`; otherwise it
// starts at or after `from`.
bool NoteOverlapsRange(uint32_t from, uint32_t to, uint32_t startTime, uint32_t endTime);

// 1 when the note overlaps [from, to) and (unless there is no template or
// kSearchNoTemplate) matches the template, with the type-qualified
// conditions of kSearchTypeQualified; else 0.
int NoteInRangeAndMatches(uint32_t from, uint32_t to, unsigned flags, const olm::NoteRecord& note,
                          const olm::NoteRecord* templ);

}  // namespace notedb

#endif  // NOTEDB_NOTE_TEMPLATES_H_
