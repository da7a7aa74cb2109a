// The memo editor's side of the memo conversation (the block and the order
// of messages are those of client/dialogs/memo_dde_block.h): one partner
// at a time, application "SCRIBAN" (or none) and topic "EDIT"; the items
// "A" (the memo text), "FOCUS" and "HELP" may be advised (data at every
// change) or requested (data once); "A" and "CONTEXT" may be poked.
//
// Received blocks are read only through ParseMemoDdeBlock: an item name
// outside the block or without its zero, or data outside it, is not
// processed (an advise, unadvise or request then gets ACK 32).
#ifndef EDITOR_DDE_SERVER_H_
#define EDITOR_DDE_SERVER_H_

#include <cstddef>
#include <string>

#include "platform/gui/pm.h"

namespace olm {

enum MemoItemKind { kItemText = 1, kItemFocus = 2, kItemHelp = 3 };

bool IsDdeConnected();
HWND DdePartner();
bool IsMemoTextWanted();
// "A" was requested and not yet answered.
bool IsMemoTextRequested();
bool IsFocusWanted();
bool IsHelpWanted();

// -1 unless the item is advised or requested; a request is answered once.
int SendMemoText(HWND sender, const char* text);
int SendFocusItem(HWND sender, ULONG id);
int SendHelpItem(HWND sender, ULONG id);
// -1 without partner, -2 for another kind.
int PostDdeItemData(HWND sender, HWND partner, int kind, const char* text);

// True when the initiate was answered and its client is the partner now.
bool AcceptDdeInitiate(HWND server, HWND client, const DDEINIT* init);
void HandleDdeAdvise(HWND server, HWND client, void* block);
void HandleDdeUnadvise(HWND server, HWND client, void* block);
void HandleDdeRequest(HWND server, HWND client, void* block);

// What a poke carried: the item ("A" or "CONTEXT", format 1 only; else
// empty) and its data.
struct DdePoke {
  std::string item;
  const uint8_t* data = nullptr;
  size_t length = 0;
};
DdePoke ParseDdePoke(const void* block);

void HandleDdeTerminate(HWND server, HWND sender);
void EndDdeConversation(HWND server);
void PostDdeAck(HWND server, HWND client, const char* item, bool accepted);

// Forgets the partner and every flag (tests).
void ResetDdeServer();

}  // namespace olm

#endif  // EDITOR_DDE_SERVER_H_
