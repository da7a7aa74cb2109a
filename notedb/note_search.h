// Searches over the notes: walks through the time, due-time and status
// indexes and through the note file, selecting notes with a template
// (note_templates.h).
//
// Each search is a walk: a first call (flags without kSearchContinue)
// positions and returns the first matching note, later calls with
// kSearchContinue return the next ones; -1 ends the walk (no further note,
// or an engine error, which is logged). A template's control number with
// kSearchAfterTemplateNote or kSearchAtTemplateNote starts a fresh walk
// just after / at that note. One walk of each search is under way at a
// time, unless the caller keeps a walk of its own (`ownWalk`, key_walk.h),
// which goes on whatever other walks went meanwhile. A walk stays correct
// when notes are added, rewritten or deleted between its calls: it resumes
// just after the last key it returned.
//
// Walks over time start at the range's start less the longest span of any
// stored note (note_span.h) unless kSearchFromRangeStart is given, so that
// notes which began before the range and still overlap it are found, and
// end at the first note that starts at or after the range's end. Type-qualified walks
// (kSearchTypeQualified) go through the indexes that lead with the type:
// they start at the first type of the template's type set and end where
// the type changes.
#ifndef NOTEDB_NOTE_SEARCH_H_
#define NOTEDB_NOTE_SEARCH_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "notedb/key_walk.h"

namespace notedb {

// Notes overlapping [from, to), in start-time order (key 3; key 4 when
// type-qualified).
int FindNoteOverlapRange(uint32_t from, uint32_t to, unsigned flags, olm::NoteRecord* found,
                         const olm::NoteRecord* templ, KeyWalk* ownWalk = nullptr);

// Notes due (absolute time) in [from, to) whose status lies in
// [statusLow, statusHigh] (a bound of 0 is open), in due-time order (key 5;
// key 6 when type-qualified).
int FindOverlapAbsolute(uint32_t from, uint32_t to, unsigned flags, olm::NoteRecord* found,
                        const olm::NoteRecord* templ, int statusLow, int statusHigh);

// Notes whose status lies in [statusLow, statusHigh], in status order,
// through the optional status index "NSMATCH.OLM" (key 10). No time range.
int FindTimestamp(int statusLow, int statusHigh, unsigned flags, olm::NoteRecord* found,
                  const olm::NoteRecord* templ, KeyWalk* ownWalk = nullptr);

// Every note in the note file's physical order that matches the template
// (the diagnostic dump). No time range.
int FindOverlapRange(unsigned flags, olm::NoteRecord* found, const olm::NoteRecord* templ);

}  // namespace notedb

#endif  // NOTEDB_NOTE_SEARCH_H_
