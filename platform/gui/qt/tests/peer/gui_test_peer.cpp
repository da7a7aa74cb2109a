// The second process of the window layer's tests: reads or writes the
// clipboard, serves a DDE conversation, or starts one, as the test says.
//
//   gui_test_peer clipboard-read OUT_FILE
//       writes "note <size> <hex>\ntext <text>\n" (or "none") for the
//       clipboard's "OLMNoteFormat" data and text
//   gui_test_peer clipboard-write HEX TEXT
//       puts HEX as "OLMNoteFormat" data and TEXT as text on the clipboard
//   gui_test_peer dde-server STATUS_FILE
//       a hidden frame whose client serves application "SCRIBAN", topic
//       "EDIT" as the memo editor does: pokes of "A" and "CONTEXT",
//       advises acknowledged (8 for "A", "FOCUS", "HELP", else 32), the
//       poked text sent back upper-cased as DATA "A" once "A" is advised,
//       requests of "A" answered at once, terminates answered; "focus"
//       when the client activates it
//   gui_test_peer dde-client STATUS_FILE
//       a window that initiates "TESTSRV"/"TOPIC" and then waits
//   gui_test_peer drag-source STATUS_FILE X Y
//       a 200x200 window "Peer Source" at (X, Y) of the desktop that drags one item
//       (type "Peer Item", "<DRM_OS2FILE,DRF_TEXT>", id 42, movable and
//       copyable) with the drag button: "dragged taken" or "dragged none"
//       when the drag ends, "ended <id> <flags>" on DM_ENDCONVERSATION
//   gui_test_peer drag-target STATUS_FILE X Y ANSWER
//       a 200x200 window "Peer Target" at (X, Y) that answers DM_DRAGOVER with DOR_DROP
//       and DO_MOVE, or DOR_NEVERDROP when ANSWER is "refuse"; after a drop
//       it writes "dropped <type> <id> <operation>" and ends the
//       conversation with DMFL_TARGETSUCCESSFUL ("succeed") or
//       DMFL_TARGETFAIL ("fail"); "over" on the first DM_DRAGOVER, "leave"
//       on DM_DRAGLEAVE, "help" on DM_DROPHELP (after which the block is
//       its to free). "held" succeeds as "succeed" does, but its window
//       thread is busy in DM_DROP ("holding") until STATUS_FILE.go exists,
//       as on a machine busy with other work
// Each step is appended to STATUS_FILE as a line; the peer runs until it
// is killed (or, for the DDE server, until it is closed).
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/gui/services/atom.h"
#include "platform/gui/services/clipboard.h"
#include "platform/gui/services/dde.h"
#include "platform/gui/services/drag.h"
#include "platform/gui/frames/frame.h"
#include "platform/gui/core/input.h"
#include "platform/gui/core/message_queue.h"
#include "platform/gui/core/window.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace {

std::string g_status;
HWND g_partner = 0;
bool g_advised_a = false;
std::string g_text;

// Appends a line to the status file. A line is written before the answer
// it describes is posted, so a test that has the answer finds the line.
void Status(const std::string& line) {
  std::ofstream out(g_status, std::ios::app);
  out << line << "\n";
}

std::string Hex(const unsigned char* p, size_t n) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s.push_back(kHex[p[i] >> 4]);
    s.push_back(kHex[p[i] & 15]);
  }
  return s;
}

// A DDE block in a shared buffer: item name, then data.
PDDESTRUCT MakeBlock(const std::string& item, USHORT status, const std::string& data) {
  const size_t total = 12 + item.size() + 1 + data.size();
  void* p = nullptr;
  if (sys::AllocateSharedBuffer(total, &p) != sys::kOk) return nullptr;
  auto* d = static_cast<PDDESTRUCT>(p);
  d->cbData = static_cast<ULONG>(total);
  d->fsStatus = status;
  d->usFormat = DDEFMT_TEXT;
  d->offszItemName = 12;
  d->offabData = data.empty() ? 0 : static_cast<USHORT>(12 + item.size() + 1);
  std::memcpy(static_cast<char*>(p) + 12, item.c_str(), item.size() + 1);
  if (!data.empty()) std::memcpy(static_cast<char*>(p) + d->offabData, data.data(), data.size());
  return d;
}

void Post(HWND from, ULONG msg, const std::string& item, USHORT status, const std::string& data) {
  PDDESTRUCT d = MakeBlock(item, status, data);
  WinDdePostMsg(g_partner, from, msg, d, DDEPM_RETRY);
  sys::FreeSharedBuffer(d);  // the sender frees its own view
}

void SendText(HWND self) {
  std::string upper = g_text;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  Status("data A");
  Post(self, WM_DDE_DATA, "A", 0, upper + std::string(1, '\0'));
}

MRESULT ServerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_DDE_INITIATE: {
      auto* init = static_cast<PDDEINIT>(mp2);
      Status(std::string("initiate ") + init->pszAppName + " " + init->pszTopic);
      if (!g_partner && (!init->pszAppName[0] || std::strcmp(init->pszAppName, "SCRIBAN") == 0) &&
          std::strcmp(init->pszTopic, "EDIT") == 0) {
        g_partner = HWNDFROMMP(mp1);
        WinDdeRespond(g_partner, hwnd, init->pszAppName, init->pszTopic, nullptr);
        Status("responded");
      }
      return 0;
    }
    case WM_DDE_POKE:
    case WM_DDE_ADVISE:
    case WM_DDE_REQUEST: {
      auto* d = static_cast<PDDESTRUCT>(mp2);
      size_t size = 0;
      sys::SharedBufferSize(d, &size);
      const std::string item = DDES_PSZITEMNAME(d);
      if (msg == WM_DDE_POKE) {
        const size_t length = d->offabData ? d->cbData - d->offabData : 0;
        if (item == "A") g_text.assign(reinterpret_cast<char*>(DDES_PABDATA(d)), strnlen(reinterpret_cast<char*>(DDES_PABDATA(d)), length));
        Status("poke " + item + " " + std::to_string(length) + (item == "A" ? " " + g_text : ""));
      } else if (msg == WM_DDE_ADVISE) {
        const bool known = item == "A" || item == "FOCUS" || item == "HELP";
        Status("advise " + item);
        Post(hwnd, WM_DDE_ACK, item, known ? 8 : 32, "");
        if (item == "A") {
          g_advised_a = true;
          SendText(hwnd);
        }
      } else {
        Status("request " + item);
        if (item == "A") SendText(hwnd);
      }
      sys::FreeSharedBuffer(d);  // the receiver frees the block
      return 0;
    }
    case WM_SETFOCUS:
      if (SHORT1FROMMP(mp2)) Status("focus");
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
    case WM_DDE_TERMINATE:
      if (HWNDFROMMP(mp1) == g_partner) {
        Status("terminate");
        WinDdePostMsg(g_partner, hwnd, WM_DDE_TERMINATE, nullptr, DDEPM_RETRY);
        g_partner = 0;
        g_advised_a = false;
      }
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT ClientProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_DDE_INITIATEACK) {
    g_partner = HWNDFROMMP(mp1);
    Status("connected");
    return 0;
  }
  if (msg == WM_DDE_TERMINATE) {
    Status("terminated");
    return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

std::string g_answer;
bool g_seen_over = false;
constexpr ULONG kProcessPeerDrop = WM_USER + 7;

std::string QueryString(HSTR h) {
  char buffer[256] = "";
  DrgQueryStrName(h, sizeof(buffer), buffer);
  return buffer;
}

MRESULT DragSourceProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_BEGINDRAG: {
      PDRAGINFO info = DrgAllocDraginfo(1);
      DRAGITEM item{};
      item.hwndItem = hwnd;
      item.ulItemID = 42;
      item.hstrType = DrgAddStrHandle("Peer Item");
      item.hstrRMF = DrgAddStrHandle("<DRM_OS2FILE,DRF_TEXT>");
      item.hstrContainerName = DrgAddStrHandle("/tmp/");
      item.hstrTargetName = DrgAddStrHandle("PEER.TXT");
      item.fsSupportedOps = DO_MOVEABLE | DO_COPYABLE;
      DrgSetDragitem(info, &item, sizeof(item), 0);
      const HWND taken = DrgDrag(hwnd, info, nullptr, 0, VK_ENDDRAG, nullptr);
      if (!taken) {
        DrgDeleteDraginfoStrHandles(info);
        DrgFreeDraginfo(info);
      }
      Status(taken ? "dragged taken" : "dragged none");
      return MRFROMLONG(TRUE);
    }
    case DM_ENDCONVERSATION:
      Status("ended " + std::to_string(LONGFROMMP(mp1)) + " " + std::to_string(SHORT1FROMMP(mp2)));
      return 0;
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

MRESULT DragTargetProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case DM_DRAGOVER:
      if (!g_seen_over) Status("over");
      g_seen_over = true;
      return g_answer == "refuse" ? MRFROM2SHORT(DOR_NEVERDROP, 0) : MRFROM2SHORT(DOR_DROP, DO_MOVE);
    case DM_DRAGLEAVE:
      Status("leave");
      return 0;
    case DM_DROPHELP: {
      auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
      Status(DrgAccessDraginfo(info) ? "help" : "help unusable");
      DrgDeleteDraginfoStrHandles(info);
      DrgFreeDraginfo(info);
      return 0;
    }
    case DM_DROP:
      if (g_answer == "held") {
        Status("holding");
        while (!std::ifstream(g_status + ".go")) usleep(10000);
      }
      // As targets do: the work comes after the source's drag has ended.
      WinPostMsg(hwnd, kProcessPeerDrop, mp1, MPVOID);
      return 0;
    case kProcessPeerDrop: {
      auto* info = static_cast<PDRAGINFO>(PVOIDFROMMP(mp1));
      if (!DrgAccessDraginfo(info)) {
        Status("dropped unusable");
        return 0;
      }
      DRAGITEM item{};
      DrgQueryDragitem(info, sizeof(item), &item, 0);
      Status("dropped " + QueryString(item.hstrType) + " " + std::to_string(item.ulItemID) + " " +
             std::to_string(info->usOperation));
      DrgDeleteDraginfoStrHandles(info);
      WinSendMsg(item.hwndItem, DM_ENDCONVERSATION, MPFROMLONG(item.ulItemID),
                 MPFROMSHORT(g_answer == "fail" ? DMFL_TARGETFAIL : DMFL_TARGETSUCCESSFUL));
      DrgFreeDraginfo(info);
      return 0;
    }
    default:
      return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

int Loop(HAB hab) {
  QMSG q;
  while (WinGetMsg(hab, &q, 0, 0, 0)) WinDispatchMsg(hab, &q);
  return 0;
}

int ClipboardRead(HAB hab, const std::string& out_file) {
  std::ofstream out(out_file);
  if (!WinOpenClipbrd(hab)) return 2;
  const ATOM format = WinAddAtom(WinQuerySystemAtomTable(), "OLMNoteFormat");
  const auto note = reinterpret_cast<const unsigned char*>(WinQueryClipbrdData(hab, format));
  const auto text = reinterpret_cast<const char*>(WinQueryClipbrdData(hab, CF_TEXT));
  if (!note && !text) out << "none\n";
  if (note) {
    size_t size = 0;
    sys::SharedBufferSize(note, &size);
    out << "note " << size << " " << Hex(note, size) << "\n";
  }
  if (text) out << "text " << text << "\n";
  WinDeleteAtom(WinQuerySystemAtomTable(), format);
  WinCloseClipbrd(hab);
  return 0;
}

int ClipboardWrite(HAB hab, const std::string& hex, const std::string& text) {
  void* block = nullptr;
  if (hex.size() % 2 || sys::AllocateSharedBuffer(hex.size() / 2, &block) != sys::kOk) return 2;
  for (size_t i = 0; i < hex.size() / 2; ++i) {
    static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
  }
  if (!WinOpenClipbrd(hab)) return 2;
  WinEmptyClipbrd(hab);
  const ATOM format = WinAddAtom(WinQuerySystemAtomTable(), "OLMNoteFormat");
  const bool ok = WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(block), format, CFI_POINTER) &&
                  WinSetClipbrdData(hab, reinterpret_cast<uintptr_t>(text.c_str()), CF_TEXT, CFI_POINTER);
  WinDeleteAtom(WinQuerySystemAtomTable(), format);
  WinCloseClipbrd(hab);
  return ok ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  if (argc < 3) return 64;
  const std::string mode = argv[1];
  const HAB hab = WinInitialize(0);
  const HMQ hmq = WinCreateMsgQueue(hab, 100);
  int rc = 64;
  if (mode == "clipboard-read") {
    rc = ClipboardRead(hab, argv[2]);
  } else if (mode == "clipboard-write" && argc >= 4) {
    rc = ClipboardWrite(hab, argv[2], argv[3]);
  } else if (mode == "dde-server") {
    g_status = argv[2];
    WinRegisterClass(hab, "PeerServer", ServerProc, 0, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU;
    HWND client = 0;
    WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "PeerServer", "", 0, 0, 1000, &client);  // hidden
    Status("ready");
    rc = Loop(hab);
  } else if (mode == "dde-client") {
    g_status = argv[2];
    WinRegisterClass(hab, "PeerClient", ClientProc, 0, 0);
    HWND client = WinCreateWindow(HWND_DESKTOP, "PeerClient", "", 0, 0, 0, 10, 10, 0, HWND_TOP, 1, 0, 0);
    WinDdeInitiate(client, "TESTSRV", "TOPIC", nullptr);
    Status(g_partner ? "initiated" : "no answer");
    rc = Loop(hab);
  } else if ((mode == "drag-source" && argc >= 5) || (mode == "drag-target" && argc >= 6)) {
    g_status = argv[2];
    const bool source = mode == "drag-source";
    if (!source) g_answer = argv[5];
    WinRegisterClass(hab, "PeerDrag", source ? DragSourceProc : DragTargetProc, 0, 0);
    const HWND w = WinCreateWindow(HWND_DESKTOP, "PeerDrag", source ? "Peer Source" : "Peer Target", WS_VISIBLE, std::atoi(argv[3]), std::atoi(argv[4]),
                                   200, 200, 0, HWND_TOP, 1, 0, 0);
    Status(w ? "ready" : "no window");
    rc = Loop(hab);
  }
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return rc;
}
