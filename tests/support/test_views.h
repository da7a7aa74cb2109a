// Views as a test registers and reads them through its own connection to
// the service: a view of a period (RegisterMonitor), whose notes the
// keeper pushes to the test's request queue in pieces.
#ifndef TESTS_SUPPORT_TEST_VIEWS_H_
#define TESTS_SUPPORT_TEST_VIEWS_H_

#include <cstdint>
#include <functional>
#include <set>

namespace olm::testing {

// Registers the period [from, to) as the test process's view, its pushes
// stamped `stamp` (each registration replaces the one before and is
// answered whole). What waits of the view before is given back unread
// first. Result 0 or the failure.
int RegisterTestView(uint32_t from, uint32_t to, uint32_t stamp);

// What one push of a view brought.
struct TestViewPush {
  std::set<uint32_t> numbers;  // control numbers of the notes received
  int pieces = 0;
  bool complete = false;  // the last piece (spare word 0) arrived
};

// Reads the pieces of the push stamped `stamp` until its last piece, or
// until `seconds` pass without one; every buffer read goes back. Told that
// pieces were dropped (kAskViewAgain), calls `askedAgain` (a client
// registers its view again).
TestViewPush ReadTestViewPush(uint32_t stamp, int seconds, const std::function<void()>& askedAgain = {});

// Gives back every push waiting in the test's request queue, unread, as a
// window's background thread reads them. A process that makes requests
// (and so counts as reading) while the pushes of its views lie unread
// holds the keeper's pushes back until it reads them; its own requests
// are answered all the same (a part of its share is kept for them), as
// the large-view tests show with a reader of their own.
void ReturnWaitingPushes();

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_TEST_VIEWS_H_
