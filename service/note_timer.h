// The service's timer thread: it wakes when the earliest listed note is
// due, posts each due note to the reporter (PostNote, 12), runs the
// programs of run-program notes that want no reminder, carries out the
// internal notes, keeps the list's horizon a day ahead, tells the keeper
// when a hold of the reminders has ended, and starts the external control
// task while "OLMDOWN.TXT" lies in the program directory.
//
// The timer never polls: it sleeps on its semaphore until the next due
// time, the end of a hold, at most 540 s, or a post (a note was listed,
// the context changed, request 44 or 99 came, the service is stopping).
//
// A note stays listed while it is posted (postingTime set) until the
// reporter's answer changes or removes it. A post that fails leaves the
// note as it was, postingTime 0, and the next check tries again.
#ifndef SERVICE_NOTE_TIMER_H_
#define SERVICE_NOTE_TIMER_H_

#include <cstdint>
#include <thread>

#include "foundation/roles.h"
#include "service/active_note_list.h"
#include "service/service_state.h"

namespace olm {

constexpr uint32_t kTimerMaximumIdle = 540;       // seconds
constexpr uint32_t kTimerRetryAfterFailure = 15000;  // added to now when a check failed
// A post the reporter's queue did not take (a reporter that is busy,
// stopped or being replaced) is tried again this many seconds later; a
// new reporter that connects wakes the timer at once.
constexpr uint32_t kPostRetryAfterFailure = 5;
// The most posts the reporter may hold at once (it shows one reminder at
// a time and keeps the others, each in a buffer of the pool): a burst of
// due notes waits here instead of taking the buffers the stores behind it
// need. A buffer the reporter gives back wakes the timer.
constexpr int kMostPostsAtReporter = 8;
// A note that is never to be posted (postType 6) is not sent to the
// reporter, which could only close it: the service closes it itself and
// tells the keeper. At most this many elements wait for the keeper's
// answer while the timer closes such notes, so that a flood of them goes
// at the keeper's pace and a client's request finds few before it: the
// keeper syncs the disk after each write of a close (three syncs a close),
// and while other programs write, a sync takes 100 ms and more, so a view
// behind 15 closes waited over a second; behind 3 it waits a few syncs,
// and the keeper still always has the next close at hand.
constexpr size_t kMostClosesAtKeeper = 4;
// Posts that wait for room are woken again once the reporter holds, or
// the keeper has unanswered, no more than half the most: each check then
// posts a batch, not one note per buffer given back.
constexpr int kPostsResumeAtReporter = kMostPostsAtReporter / 2;
constexpr size_t kClosesResumeAtKeeper = kMostClosesAtKeeper / 2;
// PostNote's result when the note waits for room at the reporter or the
// keeper: not a failure; the walk goes on with the notes behind it (a
// note never posted waiting for the keeper holds up no reminder), and a
// buffer given back wakes the next walk.
constexpr int kPostWaitsForRoom = 1;
constexpr uint32_t kDownCheckInterval = 60;

class NoteTimer {
 public:
  explicit NoteTimer(ServiceState& state) : state_(state) {}
  ~NoteTimer();
  NoteTimer(const NoteTimer&) = delete;
  NoteTimer& operator=(const NoteTimer&) = delete;

  // Starts the thread. Result 0 or -1 when no thread could be made.
  int Start();
  // Sets the stop flag, posts the semaphore and waits for the thread.
  void Stop();

  // Posts every due note and gives the absolute time of the first that is
  // not yet due (0 when none), now + kPostRetryAfterFailure when a due
  // note waits for room or a post failed, or now + 15000 when the check
  // failed.
  uint32_t CheckNoteList(uint32_t now);

  // Posts one due note to (role, pid): an internal note is carried out, a
  // run-program note without reminder has its program started, a note
  // never to be posted is closed here; a note held back (hold time,
  // reminder lock) stays listed unposted. Result 0, kPostWaitsForRoom, or
  // the failure (the note then keeps its status and postingTime 0).
  int PostNote(ActiveNoteEntry& entry, Role role, uint16_t pid);

  // Starts a run-program note's program, closes the note and tells the
  // keeper. Result 0 or the start's error (nothing else is done then).
  int ExecuteRunProgramNote(ActiveNoteEntry& entry);

  // Closes a due note that is never to be posted as the reporter's answer
  // would (posted, then CloseNote) and tells the keeper. Result 0, or
  // kPostWaitsForRoom while the keeper has kMostClosesAtKeeper elements
  // to answer (nothing is done then).
  int CloseNeverPostedNote(ActiveNoteEntry& entry, int16_t posted);

 private:
  // The thread's body.
  void TimerThread();
  // One pass of the loop; gives the time to wait until.
  uint32_t PlanNextWake();

  ServiceState& state_;
  std::thread thread_;
  uint32_t lastDownCheck_ = 0;
  uint32_t seenHold_ = 0;
};

// Called by the request loop after each element: wakes the timer when
// posts wait for room and the reporter (`reporterPid`) or the keeper has
// made enough of it (see kPostsResumeAtReporter, kClosesResumeAtKeeper).
void WakeTimerForWaitingPosts(ServiceState& state, uint16_t reporterPid);

}  // namespace olm

#endif  // SERVICE_NOTE_TIMER_H_
