// The periods of a view or retrieval template, and a walk that finds the
// notes of both periods in turn.
//
// A template asks for the notes of its own period, [startTime, the later
// of endTime and startTime + duration), filtered by its status. When its
// spareA or spareB is set and spareA differs from its start, it also asks
// for a second period [spareA, spareB) filtered by its `instance` word
// instead (the floating notes of a view come this way: 0, 86400, 9). The
// period that starts later is searched first.
//
// While a period is searched, its status word stands in the template's
// status, and the status threshold flag (kSearchStatusThreshold) is set for
// a status word other than 0 and 1 and cleared otherwise, unless the
// template asks for exact status (kSearchExact).
//
// Each period may start at a given note (kSearchAtTemplateNote or
// kSearchAfterTemplateNote with a control number); a template that carries
// one of those flags starts both periods at its own control number.
#ifndef NOTEDB_TEMPLATE_WALK_H_
#define NOTEDB_TEMPLATE_WALK_H_

#include <cstdint>

#include "foundation/note_record.h"
#include "notedb/key_walk.h"

namespace notedb {

// The later of `end` and `start` + `duration`, never wrapping past the
// largest time.
uint32_t TemplateEnd(uint32_t start, uint32_t end, uint32_t duration);

struct TemplatePeriod {
  uint32_t from = 0;
  uint32_t to = 0;
  int16_t status = 0;
  uint16_t positionFlags = 0;    // kSearchAtTemplateNote, kSearchAfterTemplateNote or 0
  uint32_t positionNumber = 0;   // the control number they refer to
};

// The template's periods in search order (1 or 2).
int TemplatePeriods(const olm::NoteRecord& templ, TemplatePeriod periods[2]);

// The template and search flags with which `period` is searched.
unsigned TemplateForPeriod(const olm::NoteRecord& templ, const TemplatePeriod& period, olm::NoteRecord* out);

// A walk keeps its own place in the indexes (key_walk.h): other searches
// may go between its steps, and so may changes of the notes (it goes on
// after the last note it returned).
class TemplateWalk {
 public:
  // `statusIndex`: a period that covers every valid time, with kSearchExact,
  // is walked through the status index when "NSMATCH.OLM" exists.
  TemplateWalk(const olm::NoteRecord& templ, bool statusIndex);
  TemplateWalk(const TemplateWalk&) = delete;
  TemplateWalk& operator=(const TemplateWalk&) = delete;

  int PeriodCount() const { return count_; }
  TemplatePeriod& Period(int i) { return periods_[i]; }

  // Back to the start of the first period.
  void Restart();
  // The next note of the template's periods (hidden notes included) and
  // the period it was found in. 0, or -1 when every period is done.
  int Next(olm::NoteRecord* found, int* period);
  // Before a step that follows other work of the keeper (which may have
  // moved the engine's cursors without a walk): the next step finds its
  // place by the last note returned.
  void Resume();

 private:
  int Find(unsigned flags, olm::NoteRecord* found);

  olm::NoteRecord templ_;
  bool statusIndex_;
  TemplatePeriod periods_[2];
  int count_ = 0;
  int current_ = 0;
  bool started_ = false;
  olm::NoteRecord periodTemplate_;
  KeyWalk timeWalk_;
  KeyWalk statusWalk_;
};

}  // namespace notedb

#endif  // NOTEDB_TEMPLATE_WALK_H_
