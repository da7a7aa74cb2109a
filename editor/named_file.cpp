/*
 * Opens a file given by path in the editor window, or tells the user why it cannot. OpenNamedFile
 * reads the file, lets NamedFileMessage turn the result into a message id, and changes the shared
 * editor state only when that id is 0. On success the text passes through the memo buffer to the
 * editor window, and the title takes its name from NamedFileTitle.
 */
#include "editor/named_file.h"

#include <cstring>

#include "client/dialogs/memo_dde_block.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/string_loading.h"
#include "editor/editor_ids.h"
#include "editor/editor_state.h"
#include "foundation/diagnostic_log.h"
#include "platform/system/file.h"
#include "platform/system/result_codes.h"

namespace olm {

LONG NamedFileMessage(int readResult, const std::string& contents) {
  switch (readResult) {
    case sys::kOk:
      // A zero byte would end the memo there: the rest would be lost.
      return contents.find('\0') == std::string::npos ? 0 : MSG_FILE_NOT_TEXT;
    case sys::kErrorFileNotFound:
    case sys::kErrorPathNotFound:
      return MSG_FILE_NOT_FOUND;
    case sys::kErrorOpenFailed:
      return MSG_FILE_NOT_TEXT;
    case sys::kErrorBufferOverflow:
      return MSG_FILE_TOO_LONG;
    default:
      return MSG_FILE_UNREADABLE;
  }
}

std::string NamedFileTitle(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  // "/home/notes.txt" gives "notes.txt" and "docs/" gives "docs"; "/" has no last component and is
  // returned whole.
  return slash == std::string::npos || p.size() == 1 ? p : p.substr(slash + 1);
}

LONG OpenNamedFile(const char* path) {
  EditorProgramState& st = EditorState();
  std::string text;
  const int rc = sys::ReadRegularFile(path, kMemoEditorTextLimit, &text);
  const LONG message = NamedFileMessage(rc, text);
  if (message != 0) {
    LogWithValue("Cannot open the named file: %d", rc);
    std::string box = LoadStringById(st.hab, message);
    if (const size_t at = box.find("%1"); at != std::string::npos) box.replace(at, 2, path);
    ShowErrorMessage(st.hab, HWND_DESKTOP, kBoxNoHelp, message, box.c_str());
    return message;
  }
  // Only the read limit kMemoEditorTextLimit bounds this copy, so the memo buffer must hold that
  // many bytes plus the terminator.
  std::memcpy(st.memo, text.data(), text.size());
  st.memo[text.size()] = 0;
  st.namedFilePath = path;
  const HWND editor = st.editorFrame ? WinWindowFromID(st.editorFrame, FID_CLIENT) : 0;
  // Sent, not posted, so the window has its text before it handles the UM_EDITOR_SHOW posted
  // below.
  WinSendMsg(editor, UM_EDITOR_SETTEXT, MPFROMP(st.memo), MPVOID);
  // The editor window names the file after its own title.
  const std::string name = NamedFileTitle(path);
  if (st.editorFrame) WinSetWindowText(st.editorFrame, (std::string(kEditorTitle) + " - " + name).c_str());
  WinPostMsg(editor, UM_EDITOR_SHOW, MPFROMHWND(st.mainClient), MPVOID);
  return 0;
}

}  // namespace olm
