/*
 * Builds the single shared KeeperState on the first call to Keeper.
 */
#include "notedb/keeper_state.h"

namespace notedb {

KeeperState& Keeper() {
  static KeeperState state;
  return state;
}

}  // namespace notedb
