/*
 * Keeps builds and keepers of one directory's database apart through a lock on a file there. A
 * build asks for an exclusive hold, any other kind for a shared one. The constructor polls until
 * it has the hold, meets another error, or, for a build, finds a shared holder; the destructor
 * lets go.
 */
#include "foundation/database_turn.h"

#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/lock_file.h"
#include "platform/system/result_codes.h"

namespace olm {

DatabaseTurn::DatabaseTurn(const std::string& directory, Kind kind, const std::function<void()>& onWait) {
  const std::string path = sys::JoinPath(directory, kDatabaseTurnFileName);
  const sys::LockKind lockKind = kind == Kind::kBuild ? sys::LockKind::kExclusive : sys::LockKind::kShared;
  const int64_t began = sys::MonotonicMilliseconds();
  bool told = false;
  for (;;) {
    // Reset each round, so a build gives up only when the lock call reports a shared holder.
    // Otherwise the wait has no time limit.
    sys::LockKind heldAs = sys::LockKind::kExclusive;
    const int rc = sys::LockLastingFile(path, lockKind, &fd_, &heldAs);
    if (rc == sys::kOk) return;
    fd_ = -1;
    if (rc != sys::kErrorSharingViolation) {
      markerError_ = rc;
      return;
    }
    // Only keepers share the turn: a build finds them by their shared hold.
    if (kind == Kind::kBuild && heldAs == sys::LockKind::kShared) {
      keeperHoldsFiles_ = true;
      return;
    }
    if (!told && onWait) onWait();
    told = true;
    sys::SleepMilliseconds(kDatabaseTurnPollMs);
    waitedMs_ = sys::MonotonicMilliseconds() - began;
  }
}

DatabaseTurn::~DatabaseTurn() { sys::UnlockLastingFile(fd_); }

bool DatabaseOpenInAKeeper(const std::string& directory) {
  int fd = -1;
  sys::LockKind heldAs = sys::LockKind::kExclusive;
  // An exclusive request collides with a keeper's shared hold; a collision with a build's
  // exclusive hold gives false.
  const int rc =
      sys::LockLastingFile(sys::JoinPath(directory, kDatabaseTurnFileName), sys::LockKind::kExclusive, &fd, &heldAs);
  sys::UnlockLastingFile(fd);
  return rc == sys::kErrorSharingViolation && heldAs == sys::LockKind::kShared;
}

}  // namespace olm
