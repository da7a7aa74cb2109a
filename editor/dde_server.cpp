/*
 * Holds the editor's end of one DDE conversation: the partner window and, for each item, whether
 * it is advised or requested. An accepted initiate sets the partner, the advise and request
 * handlers set the flags, and the Send functions post data only for an item with a flag set.
 * Ending the conversation from either side resets everything at once. The advise, unadvise and
 * request handlers free the block they are given, while ParseDdePoke leaves that to its caller.
 */
#include "editor/dde_server.h"

#include <cstring>

#include "client/dialogs/memo_dde_block.h"
#include "editor/editor_state.h"

namespace olm {
namespace {

struct ServerState {
  HWND partner = 0;
  // Indexed directly by item kind, 1 to 3; slot 0 stays unused because KindOf returns 0 for an
  // unknown item.
  bool advised[4] = {};
  bool requested[4] = {};
};
ServerState g;

const char* ItemName(int kind) {
  switch (kind) {
    case kItemText:
      return kMemoItemText;
    case kItemFocus:
      return kMemoItemFocus;
    case kItemHelp:
      return kMemoItemHelp;
    default:
      return nullptr;
  }
}

int KindOf(const std::string& item) {
  if (item == kMemoItemText) return kItemText;
  if (item == kMemoItemFocus) return kItemFocus;
  if (item == kMemoItemHelp) return kItemHelp;
  return 0;
}

bool Wanted(int kind) { return g.advised[kind] || g.requested[kind]; }

int SendItem(HWND sender, int kind, const char* text) {
  if (!Wanted(kind)) return -1;
  // The request is used up before the post, whatever the post returns. An item that was only
  // requested is sent once and the next call gives -1, while an advised one goes on being sent.
  g.requested[kind] = false;
  return PostDdeItemData(sender ? sender : EditorState().mainClient, g.partner, kind, text);
}

}  // namespace

bool IsDdeConnected() { return g.partner != 0; }
HWND DdePartner() { return g.partner; }
bool IsMemoTextWanted() { return Wanted(kItemText); }
bool IsMemoTextRequested() { return g.requested[kItemText]; }
bool IsFocusWanted() { return Wanted(kItemFocus); }
bool IsHelpWanted() { return Wanted(kItemHelp); }

void ResetDdeServer() { g = ServerState{}; }

int SendMemoText(HWND sender, const char* text) { return SendItem(sender, kItemText, text); }
// The id travels as decimal text, 1024 as "1024", since text is the one format used here.
int SendFocusItem(HWND sender, ULONG id) { return SendItem(sender, kItemFocus, std::to_string(id).c_str()); }
int SendHelpItem(HWND sender, ULONG id) { return SendItem(sender, kItemHelp, std::to_string(id).c_str()); }

int PostDdeItemData(HWND sender, HWND partner, int kind, const char* text) {
  if (!partner) return -1;
  const char* item = ItemName(kind);
  if (!item) return -2;
  // The length includes the terminating zero.
  return PostDdeMessage(partner, sender, WM_DDE_DATA, item, 0, kMemoDdeFormatText, text, std::strlen(text) + 1);
}

bool AcceptDdeInitiate(HWND server, HWND client, const DDEINIT* init) {
  // While a partner is set, further initiates get no response.
  if (g.partner || !init) return false;
  const char* app = init->pszAppName ? init->pszAppName : "";
  const char* topic = init->pszTopic ? init->pszTopic : "";
  // An empty application name is accepted as a wildcard, but the topic must match exactly, so an
  // empty topic is refused.
  if (*app && std::strcmp(app, kMemoDdeApplication) != 0) return false;
  if (std::strcmp(topic, kMemoDdeTopic) != 0) return false;
  WinDdeRespond(client, server, app, topic, nullptr);
  g.partner = client;
  return true;
}

void HandleDdeAdvise(HWND server, HWND client, void* block) {
  MemoDdeMessage m;
  bool accepted = false;
  if (ParseReceivedMemoDdeBlock(block, &m) && m.header.format == kMemoDdeFormatText) {
    if (const int kind = KindOf(m.item)) {
      g.advised[kind] = true;
      accepted = true;
    }
  }
  // The acknowledgement goes out for refusals too, and the block is freed last, on every path.
  PostDdeAck(server, client, m.item.c_str(), accepted);
  FreeMemoDdeBlock(block);
}

void HandleDdeUnadvise(HWND server, HWND client, void* block) {
  MemoDdeMessage m;
  bool cleared = false;
  if (ParseReceivedMemoDdeBlock(block, &m)) {
    const int kind = KindOf(m.item);
    // Unadvising an item that was not advised is answered as not processed; a pending request for
    // the item stays.
    if (kind && g.advised[kind]) {
      g.advised[kind] = false;
      cleared = true;
    }
  }
  PostDdeAck(server, client, m.item.c_str(), cleared);
  FreeMemoDdeBlock(block);
}

void HandleDdeRequest(HWND server, HWND client, void* block) {
  MemoDdeMessage m;
  int kind = 0;
  if (ParseReceivedMemoDdeBlock(block, &m) && m.header.format == kMemoDdeFormatText) kind = KindOf(m.item);
  if (kind) {
    // A request that is accepted gets no acknowledgement: the flag is set, and the data posted
    // later by SendItem is the answer.
    g.requested[kind] = true;
  } else {
    PostDdeAck(server, client, m.item.c_str(), false);
  }
  FreeMemoDdeBlock(block);
}

DdePoke ParseDdePoke(const void* block) {
  DdePoke poke;
  MemoDdeMessage m;
  if (!ParseReceivedMemoDdeBlock(block, &m) || m.header.format != kMemoDdeFormatText) return poke;
  if (m.item != kMemoItemText && m.item != kMemoItemContext) return poke;
  poke.item = m.item;
  // This is a pointer and not a copy, so the block must be kept until the caller has finished with
  // the data.
  poke.data = m.data;
  poke.length = m.dataLength;
  return poke;
}

void HandleDdeTerminate(HWND server, HWND sender) {
  // A terminate from a window other than the partner is ignored.
  if (!g.partner || sender != g.partner) return;
  WinDdePostMsg(g.partner, server, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY);
  g = ServerState{};
}

// The partner is forgotten without waiting for its reply; when its own terminate arrives,
// HandleDdeTerminate finds no partner and does not answer again.
void EndDdeConversation(HWND server) {
  if (g.partner) WinDdePostMsg(g.partner, server, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY);
  g = ServerState{};
}

void PostDdeAck(HWND server, HWND client, const char* item, bool accepted) {
  PostDdeMessage(client, server, WM_DDE_ACK, item, accepted ? kMemoDdeStatusAccepted : kMemoDdeStatusNotProcessed,
                 kMemoDdeFormatText, nullptr, 0);
}

}  // namespace olm
