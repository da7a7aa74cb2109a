/*
 * Turns a monitor table entry into a request: a one-note service buffer is fetched, the returnee
 * and request fields of its header are filled from the entry, and it is sent on, once for each
 * main view in the table.
 */
#include "notedb/context_forcing.h"

#include "foundation/diagnostic_log.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "notedb/keeper_channel.h"

namespace notedb {

int SendForceContext(const MonitorEntry& entry) {
  olm::BufferView buffer;
  int rc = RequestKeeperBuffer(olm::kGetBuffer, 1, &buffer);
  olm::ServiceBufferHeader h;
  // A buffer whose header can't be read will not be sent, so it is handed back here.
  if (rc == 0 && olm::ReadServiceBufferHeader(buffer, &h) != 0) {
    ReturnKeeperBuffer(buffer);
    rc = -1;
  }
  if (rc != 0) {
    olm::LogMessage("Can't get buffer to force context: %d\n", rc);
    return rc;
  }
  h.returneePid = static_cast<uint16_t>(entry.viewerPid);
  h.returneeRole = entry.viewerRole;
  h.requestValue = entry.requestValue;
  h.requestParam = static_cast<uint16_t>(entry.viewId);
  olm::WriteServiceBufferHeader(buffer, h);
  rc = SendKeeperBuffer(olm::kForceContext, buffer);
  if (rc != 0) olm::LogMessage("Can't send force context request: %d\n", rc);
  return rc;
}

int HandleForceContext() {
  for (int i = 0; i < MonitorTableSize(); ++i) {
    const MonitorEntry& e = MonitorAt(i);
    if (IsViewEntry(e) && e.viewId == 0) SendForceContext(e);
  }
  return 0;
}

}  // namespace notedb
