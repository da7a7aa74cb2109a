// The keeper's command line and its request waits.
//
// Command line: "-net", "/net", "-NET" and "/NET" select the network role
// 28; "-local", "/local", "-LOCAL" and "/LOCAL" the local role 2 (the
// default). Arguments are compared exactly, so any other spelling is
// ignored, as is anything else; a later option overrides an earlier one.
//
// Waits: the keeper waits for a request 90 s while no view is registered,
// 180 s while views are registered and 30 s while view pushes are held;
// when a wait runs out it closes its files (or ends the hold). Tests that
// must see that happen within seconds set the environment variable
// ZORVEL_KEEPER_WAITS to three whole numbers of seconds, "idle,views,hold"
// (each 1 to 3600, for example "1,2,1"); a value that is not exactly that
// leaves all three at their defaults. Nothing else changes the waits.
#ifndef NOTEDB_KEEPER_OPTIONS_H_
#define NOTEDB_KEEPER_OPTIONS_H_

#include "foundation/roles.h"

namespace notedb {

// The role the command line selects.
olm::Role ParseKeeperCommandLine(int argc, const char* const* argv);

struct KeeperWaits {
  int idle = 90;            // no view registered
  int idleWithViews = 180;  // views registered
  int hold = 30;            // pushes held, views registered
};

constexpr const char kKeeperWaitsVariable[] = "ZORVEL_KEEPER_WAITS";

// The defaults, or the values of ZORVEL_KEEPER_WAITS.
KeeperWaits ReadKeeperWaits();
// Parses "idle,views,hold"; false (leaving *waits alone) when malformed.
bool ParseKeeperWaits(const char* text, KeeperWaits* waits);

}  // namespace notedb

#endif  // NOTEDB_KEEPER_OPTIONS_H_
