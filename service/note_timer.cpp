#include "service/note_timer.h"

#include <iterator>
#include <set>
#include <system_error>

#include "foundation/diagnostic_log.h"
#include "foundation/directories.h"
#include "foundation/queue_names.h"
#include "foundation/record_dumps.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"
#include "platform/system/result_codes.h"
#include "service/internal_notes.h"
#include "service/keeper_requests.h"
#include "service/lent_buffer.h"
#include "service/run_program_note.h"

namespace olm {

namespace {

uint32_t NowSeconds() { return static_cast<uint32_t>(sys::Now()); }

// The status a note is posted with, by the status it waits in.
int16_t PostedStatus(const NoteRecord& note, uint32_t now, bool* bad) {
  *bad = false;
  const bool startValid = IsValidTime(note.startTime);
  switch (note.status) {
    case kStatusAlarmPending:
      // An alarm whose start has passed meanwhile is posted as the start.
      return startValid && note.startTime <= now ? kStatusStartPosted : kStatusAlarmPosted;
    case kStatusStartPending:
      return kStatusStartPosted;
    case kStatusDeferred:
      return note.absolute < note.startTime || !startValid ? kStatusAlarmPosted : kStatusDeferredPosted;
    default:
      *bad = true;
      return kStatusStartPosted;
  }
}

bool WantsNoReminder(const NoteRecord& note) {
  return note.status == kStatusStartPending && note.type == kNoteRunProgram && note.postType == kPostNone &&
         (note.privacy & kPrivacyNoDialOrRun) == 0;
}

// What a due note waits for when there is no room for it: the keeper (a
// note never posted, which is closed here) or the reporter (a post).
// Internal notes and programs run without a reminder wait for neither.
enum class RoomFor { kNone, kKeeper, kReporter };
RoomFor RoomItNeeds(const NoteRecord& note) {
  if (note.type == kNoteInternal || WantsNoReminder(note)) return RoomFor::kNone;
  return note.postType == kPostNever ? RoomFor::kKeeper : RoomFor::kReporter;
}

}  // namespace

NoteTimer::~NoteTimer() { Stop(); }

int NoteTimer::Start() {
  if (thread_.joinable()) return 0;
  state_.stopTimer = false;
  try {
    thread_ = std::thread([this] { TimerThread(); });
  } catch (const std::system_error&) {
    return -1;
  }
  return 0;
}

void NoteTimer::Stop() {
  state_.stopTimer = true;
  if (thread_.joinable()) {
    state_.timer.Post();
    thread_.join();
  }
}

void NoteTimer::TimerThread() {
  LogMessage("Timer startup!");
  while (!state_.stopTimer) {
    const uint32_t next = PlanNextWake();
    if (state_.stopTimer) break;
    const uint32_t current = NowSeconds();
    if (next > current) state_.timer.Wait(static_cast<int64_t>(next - current) * 1000);
  }
  LogMessage("Timer shutdown!");
}

uint32_t NoteTimer::PlanNextWake() {
  state_.timer.Reset();
  const uint32_t now = NowSeconds();

  if (now > lastDownCheck_ + kDownCheckInterval) {
    if (FileExistsInProgramDirectory("OLMDOWN.TXT")) {
      LogMessage("Check file found: starting external control task...");
      SpawnRole(kRoleDownCmd);
    }
    lastDownCheck_ = now;
  }

  uint32_t next = CheckNoteList(now);

  // A walk whose last page came full and whose notes have left the list:
  // the keeper lists its next page.
  for (const ActivationWalk walk : {ActivationWalk::kPastDue, ActivationWalk::kComing}) {
    if (!state_.activation.MoreToAsk(walk)) continue;
    const size_t pastDue = state_.notes.CountDueBefore(state_.activation.Boundary());
    const size_t listed = walk == ActivationWalk::kPastDue ? pastDue : state_.notes.Size() - pastDue;
    if (listed > kActivationResumeAtListed) continue;
    int rc = AskNextActivationPage(state_, walk);
    if (rc != 0) LogWithValue("Can't activate the next page of notes: %d", rc);
  }

  const uint32_t limit = state_.notes.TimeLimit();
  if (limit != 0 && now > limit) {
    int rc = GetActiveNotes(state_);
    if (rc != 0) LogWithValue("Can't increase active note time limit: %d", rc);
  }

  const uint32_t holdUntil = state_.context.HoldUntil();
  if (seenHold_ != 0 && now >= seenHold_) SendCodeToKeeper(state_, kHoldEnded);
  seenHold_ = holdUntil > now ? holdUntil : 0;
  if (holdUntil > now && (next == 0 || next > holdUntil)) {
    next = holdUntil;
    LogRoutine("Timer set to clear hold.", 0);
  }
  if (next == 0 || next > now + kTimerMaximumIdle) {
    next = now + kTimerMaximumIdle;
    LogRoutine("Timer set for maximum idle.", 0);
  }
  LogRoutineUnsigned("Timer waits until: %ld", next);
  return next;
}

uint32_t NoteTimer::CheckNoteList(uint32_t now) {
  LogRoutine("Starting note list check...", 0);
  NoteListLock lock(state_.notes);
  if (!lock.ok()) return now + kTimerRetryAfterFailure;
  auto& entries = state_.notes.EntriesWhileLocked();
  const uint16_t reporter = static_cast<uint16_t>(GetRolePid(kRoleReporter));

  // Posting may change the list (internal notes re-arm themselves, a
  // started program closes its note). Entries are told apart by serial:
  // the walk goes on at the entry it meant to visit next when that is
  // still there, else from the head, skipping every entry it has tried to
  // post. One passed over (posted already, or waiting for room) is passed
  // over again should the walk come back to it: only the entries tried
  // are remembered, so a check behind a flood of waiting notes costs no
  // allocation for each.
  std::set<uint64_t> visited;
  bool waited = false;
  // Once a note found no room, the ones behind it that need the same room
  // wait as well, without a try each.
  bool keeperFull = false, reporterFull = false;
  auto it = entries.begin();
  for (;;) {
    while (it != entries.end() && visited.count(it->serial) != 0) ++it;
    if (it == entries.end() || it->note.absolute > now) break;
    auto following = std::next(it);
    if (it->note.postingTime != 0) {
      it = following;
      continue;
    }
    const RoomFor needs = RoomItNeeds(it->note);
    if ((needs == RoomFor::kKeeper && keeperFull) || (needs == RoomFor::kReporter && reporterFull)) {
      waited = true;
      it = following;
      continue;
    }
    const uint64_t followingSerial = following != entries.end() ? following->serial : 0;
    visited.insert(it->serial);
    int rc = PostNote(*it, kRoleReporter, reporter);
    if (rc == kPostWaitsForRoom) {
      // The note waits (for the reporter or the keeper to make room); the
      // ones behind it may go: a reminder is not held up by a flood of
      // notes never posted that close at the keeper's pace.
      keeperFull = keeperFull || needs == RoomFor::kKeeper;
      reporterFull = reporterFull || needs == RoomFor::kReporter;
      waited = true;
      it = following;
      continue;
    }
    if (rc != 0) {
      LogWithValue("PostNote error: %d", rc);
      return now + kPostRetryAfterFailure;
    }
    it = entries.begin();
    if (followingSerial != 0) {
      for (auto f = entries.begin(); f != entries.end(); ++f) {
        if (f->serial == followingSerial) {
          it = f;
          break;
        }
      }
    }
  }
  if (waited) return now + kPostRetryAfterFailure;
  return it == entries.end() ? 0 : it->note.absolute;
}

int NoteTimer::PostNote(ActiveNoteEntry& entry, Role role, uint16_t pid) {
  NoteRecord& note = entry.note;
  const uint32_t now = NowSeconds();
  note.postingTime = now;

  if (note.type == kNoteInternal) return HandleInternalNote(state_, &note);

  if (WantsNoReminder(note)) {
    note.status = kStatusStartPosted;
    if (ExecuteRunProgramNote(entry) == 0) return 0;  // the entry is gone
    note.status = kStatusStartPending;
  }

  if (note.postingTime < state_.context.HoldUntil() || state_.reminderLock) {
    note.postingTime = 0;
    return 0;
  }

  bool bad = false;
  const int16_t waiting = note.status;
  const int16_t posted = PostedStatus(note, now, &bad);
  if (bad) {
    LogWithValue("Attempting to post Note with bad status: %d", note.status);
    DumpNoteRecord(note);
  }

  if (note.postType == kPostNever && !bad) return CloseNeverPostedNote(entry, posted);

  // Until the note is on its way it keeps the status it waits in, so a
  // retry posts it as what it is.
  if (state_.pool.IsFreeBufferCountLow()) {
    LogMessage("Free buffer count too low to post note!");
    note.postingTime = 0;
    return -1;
  }
  if (const int held = state_.pool.CountHeldBy(pid); held >= kMostPostsAtReporter) {
    // Said once for each time the posts begin to wait, not for every note.
    if (!state_.postsWaitForReporter.exchange(true)) LogWithValue("Posts wait for the reporter, posts held: %d", held);
    note.postingTime = 0;
    return kPostWaitsForRoom;
  }
  LentBuffer buffer;
  int rc = LendBuffer(state_.pool, kBufferTypeNote, 0, pid, &buffer);
  if (rc != 0) {
    LogWithValue("No buffer to post note: %d", rc);
    note.postingTime = 0;
    return rc;
  }
  note.status = posted;
  FillNote(buffer, note);
  // Never waits for room: the timer holds the note list, which the request
  // loop needs for every note it handles.
  rc = WriteLentBuffer(state_.pool, buffer, kPostNote, kRequestQueue, role, pid, {.waitForRoom = false});
  if (rc != 0) {
    LogWithUnsigned("Note Posting Error, PID: %u ", pid);
    note.status = bad ? note.status : waiting;
    note.postingTime = 0;
    return rc;
  }
  return 0;
}

int NoteTimer::ExecuteRunProgramNote(ActiveNoteEntry& entry) {
  int rc = StartRunProgramNote(entry.note);
  if (rc != 0) return rc;
  NoteRecord closed = entry.note;
  closed.status = kStatusStartPosted;
  state_.actions.CloseNote(&closed);  // unlinks the entry
  SendClosedNoteToKeeper(state_, closed);
  return 0;
}

int NoteTimer::CloseNeverPostedNote(ActiveNoteEntry& entry, int16_t posted) {
  if (state_.exchange.Kept() >= kMostClosesAtKeeper) {
    state_.closesWaitForKeeper = true;
    entry.note.postingTime = 0;
    return kPostWaitsForRoom;
  }
  // What the reporter's answer would carry: the note as posted, its defer
  // time cleared once where it asks for that.
  NoteRecord closed = entry.note;
  closed.status = posted;
  if (closed.specialFlags & kSpecialClearDeferOnPost) {
    closed.deferTime = 0;
    closed.specialFlags &= static_cast<uint16_t>(~kSpecialClearDeferOnPost);
  }
  state_.actions.CloseNote(&closed);  // unlinks the entry
  SendClosedNoteToKeeper(state_, closed);
  return 0;
}

void WakeTimerForWaitingPosts(ServiceState& state, uint16_t reporterPid) {
  bool wake = false;
  if (state.postsWaitForReporter && state.pool.CountHeldBy(reporterPid) <= kPostsResumeAtReporter) {
    wake = state.postsWaitForReporter.exchange(false) || wake;
  }
  if (state.closesWaitForKeeper && state.exchange.Kept() <= kClosesResumeAtKeeper) {
    wake = state.closesWaitForKeeper.exchange(false) || wake;
  }
  if (wake) state.timer.Post();
}

}  // namespace olm
