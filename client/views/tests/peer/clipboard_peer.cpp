// olmclippeer: a second client process for the clipboard tests. It connects
// to the service as an interactive client, takes the context as the client
// does, runs one clipboard command through the client's own code on Qt's
// offscreen platform, and writes what came of it to a result file:
//
//   olmclippeer RESULT copy ID | paste | has
//
// The current view is today's schedule, as in a client just started.
// RESULT gets "rc <result> id <note id> has <0|1>" and one line "box <text>"
// for every message box the command showed. Questions are answered Yes, or
// No when OLMCLIPPEER_ANSWER is "no".
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "client/toolkit/context_copy.h"
#include "client/toolkit/string_loading.h"
#include "client/views/note_clipboard.h"
#include "client/views/summary_request.h"
#include "foundation/context_record.h"
#include "foundation/diagnostic_log.h"
#include "foundation/roles.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/gui/pm.h"

namespace {

// The context as the client's start-up takes it (request 18).
int TakeContext() {
  void* buffer = nullptr;
  size_t length = 0;
  const int rc = olm::RequestServiceBuffer(olm::kGetContext, &buffer, &length);
  if (rc != 0) return rc;
  uint8_t bytes[olm::kContextRecordSize] = {};
  if (olm::CopyFromPayload(buffer, 0, bytes, sizeof bytes) == 0) olm::ReplaceClientContext(bytes);
  // A service of this level numbers new notes and items.
  olm::SetServerPresent(static_cast<int16_t>(olm::ClientContext().serviceLevel) > 201);
  return olm::ReturnServiceBuffer(buffer, length);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc < 3) return 2;
  const std::string resultFile = argv[1];
  const std::string command = argv[2];
  uint32_t id = argc > 3 ? static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) : 0;
  olm::SetFixedTimeZone();
  olm::OpenLog(olm::kRoleClient);
  if (olm::OpenServiceConnection(olm::kRoleClient) != 0) return 3;
  if (TakeContext() != 0) return 4;
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 0);
  olm::LoadStringById(hab, 0);
  // The main window's first view: today's schedule.
  olm::ResetSummaryRequest();
  std::vector<std::string> boxes;
  const char* answer = std::getenv("OLMCLIPPEER_ANSWER");
  const bool no = answer != nullptr && std::string(answer) == "no";
  gui::SetMessageBoxHook([&](const gui::MessageBoxRequest& box) -> ULONG {
    boxes.push_back(box.text);
    if ((box.style & 0x000F) == MB_YESNO) return no ? MBID_NO : MBID_YES;
    return MBID_CANCEL;
  });
  int rc = 0;
  if (command == "copy") {
    rc = olm::TransferNote(hab, 0, olm::kTransferCopy, &id);
  } else if (command == "paste") {
    rc = olm::TransferNote(hab, 0, olm::kTransferPaste, &id);
  } else if (command != "has") {
    return 2;
  }
  const bool has = olm::ClipboardHasNote(hab);
  std::FILE* f = std::fopen((resultFile + ".tmp").c_str(), "w");
  if (f == nullptr) return 5;
  std::fprintf(f, "rc %d id %u has %d\n", rc, static_cast<unsigned>(id), has ? 1 : 0);
  for (const std::string& text : boxes) std::fprintf(f, "box %s\n", text.c_str());
  std::fclose(f);
  std::rename((resultFile + ".tmp").c_str(), resultFile.c_str());
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  olm::CloseServiceConnection();
  return 0;
}
