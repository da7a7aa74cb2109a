// The rig of the scenario tests: the organizer installed from the build
// into a home of the test's own and used through a real X server of the
// test's own (Xvfb) with real key presses and clicks (xdotool), as a
// person uses it. Steps are checked through the client's state (the view
// record it writes under ZORVEL_VIEW_RECORD) and the keeper's data (read
// through a connection of the test's own), never through pixels; a
// screenshot of each step goes to the test's output directory
// ($ZORVEL_SCREENSHOT_DIR/scenario, else build/tests/scenario-screenshots).
#ifndef TESTS_E2E_SCENARIO_RIG_H_
#define TESTS_E2E_SCENARIO_RIG_H_

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"
#include "platform/system/process.h"
#include "service/tests/back_end_rig.h"
#include "tests/e2e/back_end_on_x_rig.h"
#include "tests/support/x_display.h"

namespace olm::testing {

constexpr const char* kMainTitle = "^Zorvel 2.2$";
// The floating calendar's title: the month it shows.
constexpr const char* kCalendarTitle =
    "^(January|February|March|April|May|June|July|August|September|October|November|December) [0-9]{4}$";

// One line of the view record: what the summary pane showed after a refill.
struct ShownView {
  int kind = 0;
  int unit = 0;
  uint32_t start = 0;
  uint32_t end = 0;
  int count = 0;
  std::vector<uint32_t> notes;
  int firstX = 0, firstY = 0;  // where a person points at the first line
};

inline ShownView ParseShownView(const std::string& line) {
  ShownView v;
  std::istringstream words(line);
  for (std::string word; words >> word;) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq), value = word.substr(eq + 1);
    if (key == "kind") v.kind = std::atoi(value.c_str());
    if (key == "unit") v.unit = std::atoi(value.c_str());
    if (key == "start") v.start = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "end") v.end = static_cast<uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
    if (key == "count") v.count = std::atoi(value.c_str());
    if (key == "first") {
      v.firstX = std::atoi(value.c_str());
      const size_t comma = value.find(',');
      if (comma != std::string::npos) v.firstY = std::atoi(value.c_str() + comma + 1);
    }
    if (key == "notes") {
      std::istringstream ids(value);
      for (std::string id; std::getline(ids, id, ',');) {
        if (!id.empty()) v.notes.push_back(static_cast<uint32_t>(std::strtoul(id.c_str(), nullptr, 10)));
      }
    }
  }
  return v;
}

class ScenarioRig : public BackEndOnXRig {
 protected:
  void SetUp() override {
    BackEndOnXRig::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    home_ = Records().path() + "/home";
    std::filesystem::create_directories(home_);
    SetEnv("HOME", home_);
    SetEnv("XDG_DATA_HOME", home_ + "/.local/share");
    viewRecord_ = Records().path() + "/views.txt";
    SetEnv("ZORVEL_VIEW_RECORD", viewRecord_);
    const char* shots = std::getenv("ZORVEL_SCREENSHOT_DIR");
    shots_ = shots && *shots ? std::string(shots) + "/scenario"
                             : std::string(OLM_PROGRAM_BINARY_DIR) + "/../tests/scenario-screenshots";
    shots_ += "/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(shots_);
    std::filesystem::create_directories(shots_);
  }

  void TearDown() override {
    if (client_.valid() && !client_.HasEnded()) client_.Kill();
    BackEndOnXRig::TearDown();
  }

  // Installs the organizer from the build into the program directory, as
  // the README's unattended installation does.
  void InstallFromBuild() {
    int code = -1;
    ASSERT_EQ(sys::RunProgram(std::string(OLM_PROGRAM_BINARY_DIR) + "/zorvel-install",
                              {"/t:" + ProgramDir(), "/l1:" + Records().path() + "/install.log"}, &code),
              0);
    ASSERT_EQ(code, 0) << "the installation failed; its log is in " << Records().path();
    for (const char* program : {"zorvel", "olmserve", "olmkeep", "olmbuild", "startolm", "stopolm", "scriban"}) {
      ASSERT_TRUE(std::filesystem::exists(ProgramDir() + "/" + program)) << program << " not installed";
    }
  }

  // Starts the client window, as a person starts the installed organizer.
  void StartOrganizer(const std::vector<std::string>& args = {}) {
    ASSERT_EQ(sys::StartProgram(ProgramDir() + "/zorvel", args, &client_), 0);
    ASSERT_NE(x_.WaitForWindow(kMainTitle, 60), 0u) << "no main window";
    ASSERT_TRUE(PollUntil([&] { return !ShownViews().empty(); })) << "the pane never showed a view";
  }

  void Shot(const std::string& name) { EXPECT_TRUE(x_.Screenshot(shots_ + "/" + name + ".png")) << name; }

  std::vector<ShownView> ShownViews() const {
    std::vector<ShownView> views;
    std::ifstream in(viewRecord_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("view ", 0) == 0) views.push_back(ParseShownView(line));
    }
    return views;
  }
  std::string ViewRecordText() const {
    std::ifstream in(viewRecord_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The notes on the selected line after each search in the list, in
  // order (0 for a search that found nothing).
  std::vector<uint32_t> FoundNotes() const {
    std::vector<uint32_t> notes;
    std::ifstream in(viewRecord_);
    for (std::string line; std::getline(in, line);) {
      if (line.rfind("find ", 0) != 0) continue;
      const size_t found = line.find("found="), note = line.find("note=");
      if (found == std::string::npos || note == std::string::npos) continue;
      notes.push_back(line[found + 6] == '1' ? static_cast<uint32_t>(std::strtoul(line.c_str() + note + 5, nullptr, 10))
                                             : 0u);
    }
    return notes;
  }
  // The day cells with a count of notes in the month grid as last filled
  // ("17(2),24(1)"); empty before any.
  std::string LastGridDays() const {
    std::string days;
    std::ifstream in(viewRecord_);
    for (std::string line; std::getline(in, line);) {
      const size_t at = line.find(" days=");
      if (line.rfind("grid ", 0) == 0 && at != std::string::npos) days = line.substr(at + 6);
    }
    return days;
  }
  ShownView LastView() const {
    const std::vector<ShownView> views = ShownViews();
    return views.empty() ? ShownView{} : views.back();
  }
  // Waits until the pane has shown a view that satisfies `match`.
  template <typename Match>
  bool PaneShows(Match match, int seconds = kWaitSeconds) {
    return PollUntil([&] { return match(LastView()); }, seconds);
  }

  // Opens a menu item with the keyboard: F10 to the menu bar, then
  // `rights` steps right to the submenu and `downs` steps down to the item.
  bool MenuItem(int rights, int downs) { return x_.ClickIn(kMainTitle, 400, 360) && MenuKeys(rights, downs); }
  // The same keys alone, for when the pointer already lies over the main
  // window (a click there would move the pane's cursor).
  bool MenuKeys(int rights, int downs) {
    std::vector<std::string> keys = {"F10"};
    for (int i = 0; i < rights; ++i) keys.push_back("Right");
    keys.push_back("Down");
    for (int i = 1; i < downs; ++i) keys.push_back("Down");
    keys.push_back("Return");
    return x_.Xdo([&] {
      std::vector<std::string> args = {"key", "--delay", "150"};
      args.insert(args.end(), keys.begin(), keys.end());
      return args;
    }());
  }

  // Adds an appointment through Add > Appointment: with whom `who`,
  // starting `start` (as typed: "tomorrow 9am", "now"), with the alarm
  // `alarm` when not empty (a time of the start's day, "8:58am") and the
  // memo `memo` when not empty, typed in the memo editor (Features...,
  // Memo..., F3 to close it). True when the dialog took it and closed.
  bool AddAppointment(const std::string& who, const std::string& start, const std::string& alarm = "",
                      const std::string& memo = "") {
    if (!MenuItem(2, 2) || x_.WaitForWindow("^Add Appointment$") == 0) return false;
    if (!x_.TypeTo("^Add Appointment$", who)) return false;
    if (!x_.Xdo({"key", "--delay", "100", "Tab", "Tab", "Tab"}) || !x_.Xdo({"type", "--delay", "50", start})) {
      return false;
    }
    if (!alarm.empty()) {
      if (!x_.Xdo({"key", "--delay", "100", "Tab", "Tab"}) || !x_.Xdo({"type", "--delay", "50", alarm})) return false;
    }
    if (!memo.empty()) {
      const char* editor = "^Zorvel - Scriban$";
      if (!x_.Xdo({"key", "alt+f"}) || x_.WaitForWindow("^Other Features of the Note$") == 0) return false;
      if (!x_.KeysTo("^Other Features of the Note$", {"alt+m"}) || x_.WaitForWindow(editor) == 0) return false;
      if (!x_.TypeTo(editor, memo)) return false;
      Shot("memo");
      if (!x_.KeysTo(editor, {"F3"}) || !x_.WaitForNoWindow(editor)) return false;
      Shot("memo-closed");
      // Back on Features...; OK is the tab stop before it.
      return x_.KeysTo("^Add Appointment$", {"shift+Tab", "Return"}) && x_.WaitForNoWindow("^Add Appointment$");
    }
    if (!x_.Xdo({"key", "Tab"})) return false;
    return x_.KeysTo("^Add Appointment$", {"Return"}) && x_.WaitForNoWindow("^Add Appointment$");
  }

  // The middle of the floating calendar's cell for the day `days` from
  // today, in screen pixels; false when the calendar is not open. The
  // calendar shows today's month in six weeks of seven days from Sunday,
  // below its banner and its row of weekday names, above its arrows. With
  // `calendar` 0 the first calendar on the screen, else that window.
  bool CalendarCell(int days, int* x, int* y, unsigned long calendar = 0) {
    if (calendar == 0) calendar = x_.WaitForWindow(kCalendarTitle);
    int cx = 0, cy = 0, width = 0, height = 0;
    if (calendar == 0 || !x_.WindowGeometry(calendar, &cx, &cy, &width, &height)) return false;
    BrokenDownTime today;
    BreakDownTime(Now(), &today);
    BrokenDownTime first = today;
    first.day = 1;
    MakeTime(&first);  // fills in the weekday of the first
    const int index = first.weekday + today.day - 1 + days;
    if (index < 0 || index >= 42) return false;
    // Seven rows of one text line each (the weekday names, then six weeks)
    // below the banner (21 pixels with its borders), 10 pixels of borders
    // and margin across and 31 down in all.
    const double row = (height - 31) / 7.0, column = (width - 10) / 7.0;
    *x = cx + 9 + static_cast<int>(column * (index % 7) + column / 2);
    *y = cy + 21 + static_cast<int>(row * (1 + index / 7) + row / 2);
    return true;
  }

  // The live processes of the runtime directory but those of `program`
  // (the memo editor is no part of the back end: it ends by itself after
  // an idle minute).
  std::vector<int> LiveProcessesBut(const std::string& program) {
    std::vector<int> others;
    for (int pid : LiveProcesses()) {
      std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
      std::string name;
      std::getline(comm, name);
      if (name != program) others.push_back(pid);
    }
    return others;
  }

  NoteRecord Fetch(uint32_t controlNumber, int* found) {
    NoteRecord n;
    InitNoteRecord(&n);
    n.controlNumber = controlNumber;
    *found = 0;
    RequestNote(kFetchNote, found, &n);
    return n;
  }

  std::string MemoText(uint32_t number) {
    std::vector<uint8_t> item(kItemPlainMaxLength);
    InitItemRecord(item.data(), item.size());
    ItemFixedPart fixed = DecodeItemFixedPart(item.data());
    fixed.controlNumber = number;
    EncodeItemFixedPart(fixed, item.data());
    int found = 0;
    if (RequestItem(kReadItem, &found, item.data(), item.size()) != 0 || found != 1) return std::string("(none)");
    return std::string(
        FieldText(reinterpret_cast<const char*>(item.data() + kItemValueOffset), item.size() - kItemValueOffset));
  }

  // The stored notes of the keeper (instances of repeating notes each on
  // their own) between `from` and `to`.
  std::vector<NoteRecord> StoredBetween(uint32_t from, uint32_t to) {
    NoteRecord templ;
    InitNoteRecord(&templ);
    templ.controlNumber = 0;
    templ.type = 0;
    templ.priority = 0;
    templ.granularity = 0;
    templ.status = 0;
    templ.startTime = from;
    templ.endTime = to;
    int count = 0;
    void* buffer = nullptr;
    size_t length = 0;
    std::vector<NoteRecord> notes;
    if (RequestNotes(kRetrieveNotes, &count, &templ, &buffer, &length) != 0 || !buffer) return notes;
    for (int i = 0; i < count; ++i) {
      NoteRecord n;
      if (ReadNoteFromBuffer(buffer, i, &n) == 0) notes.push_back(n);
    }
    ReturnServiceBuffer(buffer, length);
    return notes;
  }
  // The stored note described (or, for an appointment, with whom) `what` between `from` and `to`; false when
  // there is none.
  bool StoredNamed(const std::string& what, uint32_t from, uint32_t to, NoteRecord* found) {
    for (const NoteRecord& n : StoredBetween(from, to)) {
      if (FieldText(n.what) == what || FieldText(n.who) == what) {
        *found = n;
        return true;
      }
    }
    return false;
  }

  // Tomorrow at `hour`:00 in the records' seconds.
  static uint32_t TomorrowAt(int hour) { return DaysAheadAt(1, hour); }
  // `days` days from today at `hour`:00.
  static uint32_t DaysAheadAt(int days, int hour) {
    BrokenDownTime bt;
    BreakDownTime(Now(), &bt);
    bt.day += days;
    bt.hour = hour;
    bt.minute = 0;
    bt.second = 0;
    return MakeTime(&bt);
  }

  sys::ChildProcess client_;
  std::string home_, viewRecord_, shots_;
};

}  // namespace olm::testing

#endif  // TESTS_E2E_SCENARIO_RIG_H_
