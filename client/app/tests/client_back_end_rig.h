// A client window of the test process, made as start-up makes it, with its
// background thread, against the real service and keeper. Message boxes
// and modal dialogs are recorded and answered with Cancel unless a test
// says otherwise; the clipboard starts empty.
#ifndef CLIENT_APP_TESTS_CLIENT_BACK_END_RIG_H_
#define CLIENT_APP_TESTS_CLIENT_BACK_END_RIG_H_

#include <functional>
#include <string>
#include <vector>

#include "client/toolkit/client_state.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"
#include "service/tests/back_end_rig.h"

namespace olm::testing {

class ClientBackEndRig : public BackEndRig {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Stores a scheduled appointment from `start` for an hour through the
  // service; its number (one above the note stored before it).
  uint32_t StoreAppointment(uint32_t start, const std::string& what);
  // A stored note by its number; false when the keeper has none.
  static bool Fetch(uint32_t id, NoteRecord* note);
  // Pumps the window thread until `condition` holds (false at the deadline).
  bool PumpUntil(const std::function<bool()>& condition);
  // The summary pane's row whose text contains `text`, null when none.
  static PRECORDCORE PaneRow(const std::string& text);
  // Shows the schedule of `unit` around `around` in the main window, as
  // the service's request to show one does (Choose Note, which opens over
  // it, is left with OK so that the schedule stays).
  void ShowSchedule(int unit, uint32_t around);
  // Shows the week that holds `start` and waits for a row that shows
  // `text`; then makes that row the cursored one.
  bool CursorNoteInWeek(uint32_t start, const std::string& text);
  // Sends a command to the client window as the action bar does, and pumps.
  void Command(ULONG command);

  HAB hab_ = 0;
  HMQ hmq_ = 0;
  HWND frame_ = 0, client_ = 0;
  ClientState state_;
  std::vector<std::string> boxes_;  // texts of the message boxes shown
  std::vector<ULONG> shown_;        // ids of the modal dialogs run
  std::vector<std::string> titles_;  // ... and their titles
  ULONG boxAnswer_ = MBID_CANCEL;
  USHORT chooserAnswer_ = DID_CANCEL;  // Choose Note's answer
  uint32_t nextId_ = 0;

 private:
  bool backgroundStarted_ = false;
};

}  // namespace olm::testing

#endif  // CLIENT_APP_TESTS_CLIENT_BACK_END_RIG_H_
