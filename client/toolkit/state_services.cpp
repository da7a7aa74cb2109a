/*
 * Holds the one program-wide set of service calls, created on first use and replaced as a whole.
 */
#include "client/toolkit/state_services.h"

namespace olm {
namespace {
StateServices& Registered() {
  static StateServices services;
  return services;
}
}  // namespace

void SetStateServices(const StateServices& services) { Registered() = services; }

const StateServices& GetStateServices() { return Registered(); }

}  // namespace olm
