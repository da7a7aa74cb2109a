// Pushes of views to processes that take no more of them.
//
// The keeper pushes a view whole each time one of its notes changes: a
// delivery of one or more pieces (MonitorNotes 30, then 31s), the last
// with the spare word 0. A process that stops reading (stopped, hung,
// swapped out) is soon lent its whole share of the pool (buffer_pool.h),
// and the pieces that follow cannot be lent to it. Those are dropped, and
// so are the later pieces of a delivery that lost one, which could only
// show part of the view. The newest delivery holds everything the dropped
// ones held, so nothing needs to wait for the process: once it reads
// again, a later whole delivery makes its view current, and the process
// is told once (kAskViewAgain) to ask for its view again, so that it gets
// one even when nothing changes any more.
//
// Promises:
//  - A delivery reaches its process whole or not at all from its first
//    lost piece on; a first piece (30) always starts afresh.
//  - Lost says true once per view between the process's registrations
//    (Asked), and again after a whole delivery reached it or the notice
//    could not be written (Untold).
//  - Nothing here is kept for a process that left (Forget).
//  - Used by the request loop's thread alone.
#ifndef SERVICE_VIEW_DELIVERIES_H_
#define SERVICE_VIEW_DELIVERIES_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>

namespace olm {

class ViewDeliveries {
 public:
  // Whether a piece of the view `view` of process `pid` may go on: false
  // for the later pieces of a delivery that lost one. `first`: the piece
  // starts a delivery.
  bool MayPass(uint16_t pid, uint16_t view, bool first);

  // A piece could not be lent to its process: its delivery is broken.
  // True when the process is to be told to ask for its view again.
  bool Lost(uint16_t pid, uint16_t view);

  // A piece reached its process; `last` ends its delivery.
  void Passed(uint16_t pid, uint16_t view, bool last);

  // The notice Lost asked for could not be written: the next loss asks
  // again.
  void Untold(uint16_t pid, uint16_t view);

  // The process registered a view: its views are asked for afresh, and a
  // later loss is told again. The rest of a delivery that lost a piece
  // still goes no further (its last piece would show part of the view).
  void Asked(uint16_t pid);
  // The process left or ended.
  void Forget(uint16_t pid);

  // Views with a delivery lost and not yet made whole.
  size_t Behind() const { return views_.size(); }

 private:
  struct State {
    bool broken = false;  // the delivery under way lost a piece
    bool told = false;    // the process has been told to ask again
  };
  std::map<std::pair<uint16_t, uint16_t>, State> views_;  // only views behind
};

}  // namespace olm

#endif  // SERVICE_VIEW_DELIVERIES_H_
