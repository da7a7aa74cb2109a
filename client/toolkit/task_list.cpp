/*
 * Joins the task title and the document name into one title for both the switch list and the
 * frame. The first SetTaskListEntry call settles the task title for good, so
 * SetTaskListTitleOverride has an effect only before it. Later calls just join that title with the
 * new document name.
 */
#include "client/toolkit/task_list.h"

#include <atomic>
#include <cstring>

#include "foundation/process_info.h"

namespace olm {
namespace {

std::atomic<bool> g_override{false};
// Window-thread state: the entry once added, and the task title found then.
HSWITCH g_switch = 0;
bool g_titleTaken = false;
std::string g_taskTitle;

std::string Cut(std::string_view s) { return std::string(s.substr(0, MAXNAMEL)); }

}  // namespace

void SetTaskListTitleOverride(bool on) { g_override = on; }

std::string JoinTitle(std::string_view title, std::string_view name) {
  std::string joined(title);
  if (!title.empty() && !name.empty()) joined += " - ";
  joined += name;
  return Cut(joined);
}

void SetTaskListEntry(HWND frame, std::string_view programTitle, std::string_view documentName) {
  if (!g_titleTaken) {
    g_titleTaken = true;
    char title[MAXNAMEL + 1] = {};
    if (WinQueryTaskTitle(0, title, sizeof title) != 0) title[0] = 0;
    g_taskTitle = title;
    const bool programFile =
        g_taskTitle.find(".exe") != std::string::npos || g_taskTitle.find(".EXE") != std::string::npos;
    if ((!programTitle.empty() && programFile) || g_override) g_taskTitle = Cut(programTitle);
  }
  const std::string entryTitle = JoinTitle(g_taskTitle, documentName);
  SWCNTRL entry{};
  entry.hwnd = frame;
  entry.idProcess = GetOwnPid();
  entry.uchVisibility = SWL_VISIBLE;
  entry.fbJump = SWL_JUMPABLE;
  // The entry is zero-filled and JoinTitle cuts to MAXNAMEL bytes, so the copied text stays
  // terminated.
  std::memcpy(entry.szSwtitle, entryTitle.data(), entryTitle.size());
  // When the known entry can't be changed, a new one is added and remembered instead.
  if (g_switch == 0 || WinChangeSwitchEntry(g_switch, &entry) != 0) g_switch = WinAddSwitchEntry(&entry);
  WinSetWindowText(frame, entryTitle.c_str());
}

}  // namespace olm
