// A fixture for view tests against the real service and keeper: the test
// process is the interactive client, with a client window of its own that
// holds the summary pane, a reader thread that hands the keeper's pushes to
// the summary list (as the background thread does), the note entry dialogs
// registered, and scripts for the modal dialogs and message boxes it opens.
#ifndef CLIENT_VIEWS_TESTS_VIEWS_BACK_END_FIXTURE_H_
#define CLIENT_VIEWS_TESTS_VIEWS_BACK_END_FIXTURE_H_

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"
#include "service/tests/back_end_rig.h"

namespace olm::testing {

std::vector<std::pair<ULONG, LONG>>& ViewsBackEndTestMessages();

class ViewsBackEndTest : public BackEndRig {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A note of `type` stored through the service (the service gives it its
  // own number).
  void Store(int type, uint32_t start, uint32_t length, const std::string& who, const std::string& what);
  void StorePhoneBookEntry(const std::string& name, const std::string& number);
  // Shows the schedule of `unit` around `start`.
  void Request(int unit, uint32_t start);
  // Pumps the window thread until `condition` holds (a deadline fails it).
  bool PumpUntil(const std::function<bool()>& condition);

  // The rows of a note list container (the pane's or a dialog's): their
  // texts and note ids.
  static std::vector<std::string> RowTexts(HWND list);
  static std::vector<uint32_t> RowIds(HWND list);
  // The row whose text contains `text`, null when none.
  static PRECORDCORE RowWith(HWND list, const std::string& text);
  static std::string Text(HWND dialog, ULONG id);
  static void Press(HWND dialog, USHORT command);
  // A stored note by its number; false when the keeper has none.
  static bool Fetch(uint32_t id, NoteRecord* note);
  // Writes a window to PNG (ZORVEL_TEST_PNG_DIR, else the log directory).
  std::string RenderPng(HWND window, const std::string& name);

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND client_ = 0, pane_ = 0, paneList_ = 0;
  ClientState state_;
  uint32_t week_ = 0;  // a week two weeks ahead
  // Scripts by dialog id, run when the dialog's modal loop starts; the
  // message boxes seen and the answer they get.
  std::map<ULONG, std::function<void(HWND)>> script_;
  std::vector<std::string> boxes_;
  ULONG answer_ = MBID_YES;
  // What the client window was told: UM_FINDRESULT with its found flag,
  // WM_COMMAND with the command.
  static std::vector<std::pair<ULONG, LONG>>& ClientMessages();

 private:
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

}  // namespace olm::testing

#endif  // CLIENT_VIEWS_TESTS_VIEWS_BACK_END_FIXTURE_H_
