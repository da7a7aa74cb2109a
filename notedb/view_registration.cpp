/*
 * Turns a view's registration or removal into a change of the monitor table, then starts the new
 * view's first push and, while the keeper's role is kRoleKeeper, sends out the monitor list.
 */
#include "notedb/view_registration.h"

#include "foundation/roles.h"
#include "notedb/keeper_state.h"
#include "notedb/monitor_list.h"
#include "notedb/monitor_table.h"
#include "notedb/view_pushes.h"

namespace notedb {

int HandleRegisterMonitor(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId,
                          const olm::NoteRecord& templ) {
  int index = -1;
  AddMonitorEntry(pid, role, requestValue, viewId, 0, templ, &index);
  int rc = 0;
  // Without an index nothing is pushed and the result stays 0.
  if (index >= 0) {
    MonitorEntry& e = MonitorAt(index);
    ++e.outboundCount;
    rc = NotifyMonitor(e);
  }
  if (Keeper().role == olm::kRoleKeeper) SendMonitorList();
  return rc;
}

int HandleDeRegisterMonitor(uint32_t pid, uint8_t role, uint32_t requestValue, uint32_t viewId) {
  RemoveMonitorEntries(pid, role, requestValue, viewId, 0);
  if (Keeper().role == olm::kRoleKeeper) return SendMonitorList();
  return 0;
}

}  // namespace notedb
