/*
 * Splits a template into one or two time periods and searches them one after the other. The
 * TemplateWalk constructor makes the split once; each Next then derives a search template for the
 * current period and hands it to Find, which picks the index to search. The place is kept between
 * calls in the two key walks, current_ and started_.
 */
#include "notedb/template_walk.h"

#include <cstdint>

#include "foundation/time_arithmetic.h"
#include "notedb/keeper_database.h"
#include "notedb/note_search.h"
#include "notedb/note_templates.h"

namespace notedb {

uint32_t TemplateEnd(uint32_t start, uint32_t end, uint32_t duration) {
  // The sum is taken wide: a start near the top of the range plus a long
  // duration must not wrap round to an early time and empty the period.
  const uint64_t byDuration = static_cast<uint64_t>(start) + duration;
  // With start 0xFFFFFF00 and duration 0x200 the sum is 0x100000100, so the end becomes 0xFFFFFFFF
  // instead of 0x100.
  const uint32_t clamped = byDuration > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(byDuration);
  return end > clamped ? end : clamped;
}

int TemplatePeriods(const olm::NoteRecord& t, TemplatePeriod periods[2]) {
  const uint16_t position = t.generalFlags & (kSearchAtTemplateNote | kSearchAfterTemplateNote);
  TemplatePeriod own;
  own.from = t.startTime;
  own.to = TemplateEnd(t.startTime, t.endTime, t.duration);
  own.status = t.status;
  own.positionFlags = position;
  own.positionNumber = t.controlNumber;
  // A spareA equal to startTime gives one period even when spareB is set, so the two starts always
  // differ below.
  if ((t.spareA == 0 && t.spareB == 0) || t.spareA == t.startTime) {
    periods[0] = own;
    return 1;
  }
  TemplatePeriod second;
  second.from = t.spareA;
  second.to = t.spareB;
  second.status = static_cast<int16_t>(t.instance);
  second.positionFlags = position;
  second.positionNumber = t.controlNumber;
  // For a second period 0 to 86400 and an own start in 1998, the own period goes first.
  if (second.from > own.from) {
    periods[0] = second;
    periods[1] = own;
  } else {
    periods[0] = own;
    periods[1] = second;
  }
  return 2;
}

unsigned TemplateForPeriod(const olm::NoteRecord& t, const TemplatePeriod& p, olm::NoteRecord* out) {
  *out = t;
  out->status = p.status;
  out->controlNumber = p.positionNumber;
  // Continue is dropped here too: only Next knows whether the period has already yielded a note.
  unsigned flags = t.generalFlags & ~(kSearchContinue | kSearchAfterTemplateNote | kSearchAtTemplateNote);
  flags |= p.positionFlags;
  if ((t.generalFlags & kSearchExact) == 0) {
    if (p.status != 0 && p.status != 1) {
      flags |= kSearchStatusThreshold;
    } else {
      flags &= ~static_cast<unsigned>(kSearchStatusThreshold);
    }
  }
  out->generalFlags = static_cast<uint16_t>(flags);
  return flags;
}

TemplateWalk::TemplateWalk(const olm::NoteRecord& templ, bool statusIndex)
    : templ_(templ), statusIndex_(statusIndex), timeWalk_(NoteFileGeneration), statusWalk_(NoteFileGeneration) {
  count_ = TemplatePeriods(templ_, periods_);
}

void TemplateWalk::Resume() {
  timeWalk_.ForgetCursor();
  statusWalk_.ForgetCursor();
}

void TemplateWalk::Restart() {
  current_ = 0;
  started_ = false;
}

int TemplateWalk::Find(unsigned flags, olm::NoteRecord* found) {
  const TemplatePeriod& p = periods_[current_];
  const bool allTime = p.from <= olm::kFirstValidTime && p.to >= olm::kLastValidTime;
  if (statusIndex_ && allTime && (flags & kSearchExact) != 0 && HasNsmatchIndex()) {
    return FindTimestamp(periodTemplate_.status, periodTemplate_.status, flags, found, &periodTemplate_,
                         &statusWalk_);
  }
  return FindNoteOverlapRange(p.from, p.to, flags, found, &periodTemplate_, &timeWalk_);
}

int TemplateWalk::Next(olm::NoteRecord* found, int* period) {
  while (current_ < count_) {
    const TemplatePeriod& p = periods_[current_];
    // Built anew at each step, before Find reads it, so a change made through Period() between
    // steps takes effect.
    unsigned flags = TemplateForPeriod(templ_, p, &periodTemplate_);
    if (started_) flags |= kSearchContinue;
    if (Find(flags, found) == 0) {
      started_ = true;
      *period = current_;
      return 0;
    }
    // The next period must begin without kSearchContinue, as it has no last note to go on from.
    // After the last period current_ stays at count_, so Next returns -1 until Restart.
    ++current_;
    started_ = false;
  }
  return -1;
}

}  // namespace notedb
