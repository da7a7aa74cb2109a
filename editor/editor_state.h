// The memo editor's program-wide state: one program, one conversation, one
// editor window. Touched on the window thread only.
#ifndef EDITOR_EDITOR_STATE_H_
#define EDITOR_EDITOR_STATE_H_

#include <cstdint>
#include <string>

#include "editor/editor_ids.h"
#include "foundation/context_record.h"
#include "platform/gui/pm.h"

namespace olm {

struct EditorProgramState {
  HAB hab = 0;
  HWND mainClient = 0;   // sends the server's DDE messages
  HWND mainFrame = 0;
  HWND editorFrame = 0;
  bool startedHidden = false;
  bool namedFile = false;  // started on a file: its editor window is the program's
  std::string namedFilePath;  // that file, once opened
  bool helpEnabled = false;  // a help instance of our own exists
  ULONG idleMs = kEditorIdleMs;
  // The last text poked by the client or copied out of the editor.
  char memo[kMemoBufferSize] = {};
  // The client's settings from the last "CONTEXT" poke.
  uint8_t context[kContextRecordSize] = {};
  bool haveContext = false;
  // The window that had the focus when help was handed to the client.
  HWND helpFocus = 0;
};

EditorProgramState& EditorState();

}  // namespace olm

#endif  // EDITOR_EDITOR_STATE_H_
