// A rig for tests that run the back end as real processes: the shared
// installation rig (tests/support) over the programs of the build, with
// the test process as a client of the back end.
//
// The runtime directory is one per test process (the test's own 16-bit id
// is taken from it once); every process a test causes to run lives in it,
// so the clean-up ends them all: a ShutServer to the service, then a kill
// of every process that still holds an id of that directory.
#ifndef SERVICE_TESTS_BACK_END_RIG_H_
#define SERVICE_TESTS_BACK_END_RIG_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/diagnostic_log.h"
#include "foundation/note_record.h"
#include "foundation/process_info.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/spawn_by_role.h"
#include "foundation/transport.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "tests/support/installation_rig.h"

namespace olm::testing {

class BackEndRig : public InstallationRig {
 protected:
  BackEndRig() : InstallationRig({.buildProgramDir = OLM_PROGRAM_BINARY_DIR}) {}

  // Opens the test's own connection as an interactive client, which
  // starts the whole back end when the service is missing.
  int ConnectAsClient() { return OpenServiceConnection(kRoleClient); }

  std::vector<LogEntry> ServiceLog() const { return Log("OLMServe.LOG"); }

  const sys::testing::ScratchDirectory& Records() const { return RecordDirectory(); }
};

}  // namespace olm::testing

#endif  // SERVICE_TESTS_BACK_END_RIG_H_
