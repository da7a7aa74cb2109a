// Control numbers the service has handed out and not yet seen used.
//
// A client numbers a new note or item itself, from the counter the
// service reports with ServerInfo (request 60), so that it knows the
// number before it stores the note: undo of an added note kills it by
// that number, and a note names its memo by the memo's number. The
// counters move on whenever anyone asks for the server information or
// has a number given, so by the time the note arrives its number may lie
// below the counter, where a number of unknown origin is replaced by the
// counter's next value. A number this service issued is its own and
// unique: it is kept instead, and the counter never gives it out again.
//
// Promises:
//  - Issue remembers a number; Take answers whether it was issued and not
//    taken before, and forgets it; IsIssued answers without forgetting.
//  - At most kMostIssuedNumbers are remembered; issuing more forgets the
//    oldest (a note that arrives so late is numbered afresh, as before).
//  - Used by the request loop's thread alone.
#ifndef SERVICE_ISSUED_NUMBERS_H_
#define SERVICE_ISSUED_NUMBERS_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_set>

namespace olm {

constexpr size_t kMostIssuedNumbers = 4096;

class IssuedNumbers {
 public:
  void Issue(uint32_t number);
  bool Take(uint32_t number);
  bool IsIssued(uint32_t number) const { return numbers_.count(number) != 0; }
  size_t Count() const { return numbers_.size(); }

 private:
  std::deque<uint32_t> order_;  // oldest first; may name numbers already taken
  std::unordered_set<uint32_t> numbers_;
};

// The next number of `counter` that was not issued, and the counter moved
// past it: the number a request loop gives a note or item that needs one.
uint32_t NextUnissuedNumber(uint32_t* counter, const IssuedNumbers& issued);

}  // namespace olm

#endif  // SERVICE_ISSUED_NUMBERS_H_
