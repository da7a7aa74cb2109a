// The client's entry in the task list and its frame title: the task title
// the shell gave the program (or the program's own title), " - ", and the
// name of what is shown (the current group).
#ifndef CLIENT_TOOLKIT_TASK_LIST_H_
#define CLIENT_TOOLKIT_TASK_LIST_H_

#include <string>
#include <string_view>

#include "platform/gui/pm.h"

namespace olm {

// The option of the command line's "-ov": always use the program title.
void SetTaskListTitleOverride(bool on);

// The title, then " - " when both are non-empty, then the name; cut to the
// 60 characters of a task-list title.
std::string JoinTitle(std::string_view title, std::string_view name);

// On the first call takes the task title the shell gave the program (at
// most 60 characters), replaced by `programTitle` when that is not empty
// and the task title names a program file (".exe" or ".EXE") or when the
// override is on; then adds the switch entry. Later calls change it. The
// entry's title, JoinTitle(task title, documentName), also becomes the
// frame's text.
void SetTaskListEntry(HWND frame, std::string_view programTitle, std::string_view documentName);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_TASK_LIST_H_
