/*
 * Logs window messages under readable window names and gives each test a fresh anchor block and
 * queue. RecordingProc looks up the window's name, adds a "name:MESSAGE" line to the shared
 * Recorder and passes the message on to the default procedure. The log and the name map have a
 * mutex each; SetUp empties the log, but names stay until they are overwritten.
 */
#include "platform/gui/tests/gui_test_support.h"

#include <map>

#include "platform/gui/core/message_table.h"
#include "platform/gui/frames/dialog.h"
#include "platform/gui/core/focus.h"
#include "platform/gui/core/input.h"
#include "platform/gui/frames/message_box.h"

namespace gui_test {
namespace {

std::mutex g_names_mu;
std::map<HWND, std::string> g_names;

}  // namespace

std::string MessageName(ULONG msg) { return gui::MessageName(msg); }

Recorder& Recorder::Get() {
  static Recorder* r = new Recorder;
  return *r;
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> lk(mu_);
  lines_.clear();
}

void Recorder::Add(const std::string& line) {
  std::lock_guard<std::mutex> lk(mu_);
  lines_.push_back(line);
}

std::vector<std::string> Recorder::Lines() {
  std::lock_guard<std::mutex> lk(mu_);
  return lines_;
}

std::vector<std::string> Recorder::Only(const std::vector<ULONG>& msgs) {
  std::vector<std::string> out;
  for (const std::string& l : Lines()) {
    for (ULONG m : msgs) {
      const std::string n = MessageName(m);
      // The text must end in the message name with a colon just before it, so a name that is
      // merely the tail of a longer one does not match.
      if (l.size() > n.size() && l.compare(l.size() - n.size(), n.size(), n) == 0 && l[l.size() - n.size() - 1] == ':') {
        out.push_back(l);
      }
    }
  }
  return out;
}

void NameWindow(HWND hwnd, const std::string& name) {
  std::lock_guard<std::mutex> lk(g_names_mu);
  g_names[hwnd] = name;
}

std::string NameOf(HWND hwnd) {
  std::lock_guard<std::mutex> lk(g_names_mu);
  auto it = g_names.find(hwnd);
  return it == g_names.end() ? "?" : it->second;
}

MRESULT RecordingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Recorder::Get().Add(NameOf(hwnd) + ":" + MessageName(msg));
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

void GuiTest::SetUp() {
  Recorder::Get().Clear();
  hab_ = WinInitialize(0);
  ASSERT_NE(hab_, 0u);
  hmq_ = WinCreateMsgQueue(hab_, 100);
  ASSERT_NE(hmq_, 0u);
}

void GuiTest::TearDown() {
  // The hooks and the message clock are process-wide, so they are reset here lest they reach the
  // next test.
  gui::SetModalHook(nullptr);
  gui::SetMessageBoxHook(nullptr);
  gui::UseMachineMessageClock();
  WinSetFocus(HWND_DESKTOP, 0);
  WinDestroyMsgQueue(hmq_);
  WinTerminate(hab_);
}

}  // namespace gui_test
