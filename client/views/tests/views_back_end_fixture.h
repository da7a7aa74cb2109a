// Fixtures for view tests against the real service and keeper.
//
// SummaryPaneRig: the test process is the interactive client. A top-level
// window of the test's own stands in for the client window and holds the
// summary pane; a reader thread hands the keeper's pushes to the summary
// list, as the client's background thread does. A fixture names the stand-in's
// window procedure and adds its own state in SetUpClient, which runs with
// the pane made and before the test connects to the service.
//
// ViewsBackEndTest: the rig with the note entry dialogs registered, a
// stand-in that records what the views tell the client window, and scripts
// for the modal dialogs and message boxes the views open.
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

class SummaryPaneRig : public BackEndRig {
 protected:
  void SetUp() override;
  // A fixture's own clean-up comes first, then this one's.
  void TearDown() override;

  // The stand-in client window's class (one a procedure) and procedure.
  virtual const char* ClientWindowClass() const = 0;
  virtual PFNWP ClientWindowProc() const = 0;
  // The fixture's own state, set with the pane made and before connecting.
  virtual void SetUpClient() {}

  // A scheduled note of `type` from `start` for `length` seconds, numbered
  // one above the note made before it (the first well above now).
  NoteRecord ScheduledNote(int type, uint32_t start, uint32_t length, const std::string& who,
                           const std::string& what);
  // Sends a note to the service to store; its number.
  uint32_t Store(const NoteRecord& note);
  // Shows the schedule of `unit` around `start`.
  void Request(int unit, uint32_t start);
  // Pumps the window thread until `condition` holds (a deadline fails it).
  bool PumpUntil(const std::function<bool()>& condition);

  // The number of rows in the pane's list.
  ULONG Rows() const;
  // The rows of a note list container (the pane's or a dialog's): their
  // texts and note ids.
  static std::vector<std::string> RowTexts(HWND list);
  static std::vector<uint32_t> RowIds(HWND list);
  // The row whose text contains `text`, null when none.
  static PRECORDCORE RowWith(HWND list, const std::string& text);
  // The text of the child `id` of `dialog` (0: of `dialog` itself).
  static std::string Text(HWND dialog, ULONG id);
  static void Press(HWND dialog, USHORT command);
  // A stored note by its number; false when the keeper has none.
  static bool Fetch(uint32_t id, NoteRecord* note);
  // The same; a note numbered 0 when the keeper has none.
  static NoteRecord Fetch(uint32_t id);
  // Writes a window to PNG (ZORVEL_TEST_PNG_DIR, else the log directory),
  // repainted first unless `repaint` is false (which keeps what was drawn
  // over it outside a paint, such as a drop marker).
  std::string RenderPng(HWND window, const std::string& name, bool repaint = true);

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND client_ = 0, pane_ = 0, paneList_ = 0;
  ClientState state_;
  uint32_t week_ = 0;   // a week two weeks ahead
  uint32_t nextId_ = 0;  // the number of the last note made by ScheduledNote
  HWND mainFrame_ = 0;   // MakeMainFrameForPopups

 private:
  std::thread reader_;
  std::atomic<bool> stop_{false};
};

std::vector<std::pair<ULONG, LONG>>& ViewsBackEndTestMessages();

class ViewsBackEndTest : public SummaryPaneRig {
 protected:
  const char* ClientWindowClass() const override { return "Test.ViewsClient"; }
  PFNWP ClientWindowProc() const override;
  void SetUpClient() override;

  using SummaryPaneRig::Store;
  // A note of `type` stored through the service.
  void Store(int type, uint32_t start, uint32_t length, const std::string& who, const std::string& what);
  void StorePhoneBookEntry(const std::string& name, const std::string& number);

  // Scripts by dialog id, run when the dialog's modal loop starts; the
  // message boxes seen and the answer they get.
  std::map<ULONG, std::function<void(HWND)>> script_;
  std::vector<std::string> boxes_;
  ULONG answer_ = MBID_YES;
  // What the client window was told: UM_FINDRESULT with its found flag,
  // WM_COMMAND with the command.
  static std::vector<std::pair<ULONG, LONG>>& ClientMessages();
  // A main frame (ID_MAINFRAME with its FID_CLIENT) as the program has one:
  // the toolkit's popup menus load under its client window.
  void MakeMainFrameForPopups();
};

}  // namespace olm::testing

#endif  // CLIENT_VIEWS_TESTS_VIEWS_BACK_END_FIXTURE_H_
