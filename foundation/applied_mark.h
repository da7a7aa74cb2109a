// The last change the keeper applied, as the service numbered it.
//
// The service keeps every request it sends the keeper until the keeper
// answers it, and sends what a keeper that ended had not answered to the
// next keeper (service/keeper_exchange.h). A change the ended keeper had
// applied and made durable, but not yet answered, must not be applied a
// second time: the keeper remembers the exchange number of the last change
// it applied, and which service numbered it, in one small file of the
// runtime directory, written after the change is flushed and before it is
// answered. The next keeper reads it and answers such a change without
// applying it again.
//
// Promises:
//  - Record writes the whole mark with one write: a keeper killed at any
//    moment leaves the previous mark or the new one. It is not synced:
//    what the service keeps does not outlive the machine either.
//  - IsApplied(service, number) holds when the mark names that service
//    (its real pid) and `number` lies at or before the mark's number
//    (24-bit numbers, compared over half their range, so they may wrap).
//  - A missing or unreadable mark holds nothing: every change is applied.
//  - A service that starts empties the mark (ResetAppliedMark): a mark
//    left from before, naming a process id the new service may hold now,
//    never stands for the new service's numbers.
#ifndef FOUNDATION_APPLIED_MARK_H_
#define FOUNDATION_APPLIED_MARK_H_

#include <cstdint>
#include <string>

namespace olm {

class AppliedMark {
 public:
  AppliedMark() = default;
  ~AppliedMark();
  AppliedMark(const AppliedMark&) = delete;
  AppliedMark& operator=(const AppliedMark&) = delete;

  // Opens (creating it when missing) the mark file at `path` and reads it.
  // 0 or the error (the mark then holds nothing and records nothing).
  int Open(const std::string& path);
  void Close();

  bool IsApplied(int32_t service, uint32_t number) const;
  void Record(int32_t service, uint32_t number);

  int32_t Service() const { return service_; }
  uint32_t Number() const { return number_; }

 private:
  int fd_ = -1;
  int32_t service_ = 0;
  uint32_t number_ = 0;
};

// The keeper's mark: "\OLMKEEP\APPLIED" in the runtime directory (the
// network keeper's "\OLMKEEP\NET\APPLIED"), opened on first use.
AppliedMark& KeeperAppliedMark(bool network);

// Empties the keeper's mark file (the service does it as it starts). The
// file is emptied in place: a keeper that holds it open writes into the
// same file.
void ResetAppliedMark(bool network);

}  // namespace olm

#endif  // FOUNDATION_APPLIED_MARK_H_
