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

// Gives back every push waiting in the test's request queue, unread. A
// process that asks for a buffer while its share of the pool lies unread
// in its own queue waits in vain, as a client would whose window never
// reads; a test that makes requests between its views calls this first.
void ReturnWaitingPushes();

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_TEST_VIEWS_H_
