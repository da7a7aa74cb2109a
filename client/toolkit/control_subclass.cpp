/*
 * Puts client procedures in front of those of standard controls, handles or relays selected
 * messages, and hands the rest to the procedure that was there before. Install stores that earlier
 * procedure in one slot per class, and the message-taking Subclass overloads call it through
 * PassOn. Presentation parameter changes, button presses and drags become private messages to the
 * parent or owner, while static texts and container backgrounds are painted from the colour area
 * in window word 0. The slots, the typed text and the drag flag are shared by all windows and have
 * no lock.
 */
#include "client/toolkit/control_subclass.h"

#include <cstring>
#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

constexpr int kTypeAheadOption = 1;
constexpr ULONG kTypeAheadPauseMs = 2000;
constexpr size_t kTypeAheadMax = 98;
constexpr ULONG kStaticAlignment = 0x7F80;

// The previous procedure of each class; window-thread state.
PFNWP g_buttonProc = nullptr;
PFNWP g_staticProc = nullptr;
PFNWP g_containerProc = nullptr;
PFNWP g_valueSetProc = nullptr;
PFNWP g_menuProc = nullptr;

// Type-ahead search of containers: one text for all of them.
bool g_typeAhead = true;
char g_typed[kTypeAheadMax + 1] = {};
ULONG g_lastKeyTime = 0;
// Without this flag the zero in g_lastKeyTime would pass for a real key press whenever the first
// key comes less than 2 seconds after time 0.
bool g_anyKeyYet = false;

// Set while button 2 went down on a value set and has not come up.
bool g_valueSetDrag = false;

int Install(HWND window, PFNWP procedure, PFNWP* stored, bool keepFirst, const char* failure) {
  const PFNWP previous = WinSubclassWindow(window, procedure);
  if (!previous) {
    LogMessage(failure);
    return -1;
  }
  // A menu subclassed a second time reports the client's own procedure as the previous one.
  // Storing that would make PassOn call it without end, so the menu slot keeps its first value.
  if (!keepFirst || *stored == nullptr) *stored = previous;
  return 0;
}

MRESULT PassOn(PFNWP stored, HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  // An empty slot falls back to the default window procedure, so a message is still answered when
  // nothing has been stored.
  return stored ? stored(window, msg, mp1, mp2) : WinDefWindowProc(window, msg, mp1, mp2);
}

HWND Parent(HWND window) { return WinQueryWindow(window, QW_PARENT); }

void RelayPresParam(HWND window, MPARAM mp1) {
  WinSendMsg(Parent(window), UM_PRESPARAMCHANGED, mp1, MPFROMHWND(window));
}

bool IsDragMessage(ULONG msg) {
  return msg == DM_DROPHELP || msg == DM_DRAGLEAVE || msg == DM_DRAGOVER || msg == DM_DROP || msg == WM_BEGINDRAG;
}

// A drag message goes to the parent twice: announced as UM_DRAGCHILD and
// then renumbered above UM_CHILDDRAGBASE; the parent's answer is the
// control's.
MRESULT RelayDrag(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const HWND parent = Parent(window);
  // The renumbered message carries only the drag's own parameters, so the parent learns from this
  // one which child it concerns. Both are sent, not posted, which keeps them in order.
  WinSendMsg(parent, UM_DRAGCHILD, MPFROMHWND(window), MPFROMSHORT(WinQueryWindowUShort(window, QWS_ID)));
  return WinSendMsg(parent, msg + UM_CHILDDRAGBASE, mp1, mp2);
}

// The word is read signed: 0xFFFF becomes -1, which the colour scheme maps to its default area.
int Area(HWND window) { return static_cast<SHORT>(WinQueryWindowUShort(window, QWS_USER)); }

void PaintStatic(HWND window) {
  RECTL update;
  const HPS hps = WinBeginPaint(window, 0, &update);
  if (!hps) return;
  char text[101] = {};
  WinQueryWindowText(window, sizeof text, text);
  RECTL rect;
  WinQueryWindowRect(window, &rect);
  const int area = Area(window);
  const ULONG align = WinQueryWindowULong(window, QWL_STYLE) & kStaticAlignment;
  // The whole window rectangle is drawn, not just the update area, with role 3 as text colour and
  // role 0 as background. The buffer limits the text to 100 bytes.
  DrawColorText(hps, -1, text, &rect, GetSchemeColor(area, 3), GetSchemeColor(area, 0), align | DT_ERASERECT);
  WinEndPaint(hps);
}

// A container's character key while type-ahead is on; true when consumed.
bool TypeAhead(HWND window, MPARAM mp1, MPARAM mp2) {
  const USHORT fs = SHORT1FROMMP(mp1);
  const USHORT ch = SHORT1FROMMP(mp2);
  const USHORT vk = SHORT2FROMMP(mp2);
  // Only plain character presses count; key releases and Ctrl or Alt combinations stay with the
  // container.
  if (!(fs & KC_CHAR) || (fs & (KC_CTRL | KC_ALT | KC_KEYUP))) return false;
  const bool backspace = (fs & KC_VIRTUALKEY) && vk == VK_BACKSPACE;
  // Keys such as Enter can carry a character as well as a virtual key. Of these only Backspace and
  // Space belong to the search.
  if ((fs & KC_VIRTUALKEY) && vk != VK_BACKSPACE && vk != VK_SPACE) return false;
  if (ch == 1 || ch == '=') return false;
  const ULONG now = WinQueryMsgTime(WinQueryAnchorBlock(window));
  // With "a" at 1000 ms and "b" at 2500 the text is "ab"; "c" at 4500 comes exactly 2000 later and
  // starts a new text. Backspace continues the text after any pause. The unsigned difference stays
  // right when the clock wraps.
  const bool goOn = backspace || (g_anyKeyYet && now - g_lastKeyTime < kTypeAheadPauseMs);
  g_lastKeyTime = now;
  g_anyKeyYet = true;
  size_t length = goOn ? std::strlen(g_typed) : 0;
  // Backspace on an empty text and characters beyond the limit change nothing, yet they still
  // renew the time and post the text.
  if (backspace) {
    if (length > 0) --length;
  } else if (length < kTypeAheadMax) {
    g_typed[length++] = static_cast<char>(ch);
  }
  g_typed[length] = 0;
  // The message is handled after this function returns, so the text must lie in static storage.
  // The owner sees whatever the buffer holds by then, later keys included.
  WinPostMsg(WinQueryWindow(window, QW_OWNER), UM_FINDTEXT, nullptr, MPFROMP(g_typed));
  return true;
}

}  // namespace

int SubclassButton(HWND window, PFNWP procedure, USHORT value) {
  const int rc = Install(window, procedure, &g_buttonProc, false, "Can't subclass button!\n");
  WinSetWindowUShort(window, QWS_USER, value);
  return rc;
}

int SubclassStatic(HWND window, PFNWP procedure, USHORT value) {
  const int rc = Install(window, procedure, &g_staticProc, false, "Can't subclass static!\n");
  WinSetWindowUShort(window, QWS_USER, value);
  return rc;
}

int SubclassContainer(HWND window, PFNWP procedure, USHORT value) {
  const int rc = Install(window, procedure, &g_containerProc, false, "Can't subclass container!\n");
  WinSetWindowUShort(window, QWS_USER, value);
  return rc;
}

int SubclassValueSet(HWND window, PFNWP procedure) {
  return Install(window, procedure, &g_valueSetProc, false, "Can't subclass value set!\n");
}

int SubclassMenu(HWND window, PFNWP procedure) {
  return Install(window, procedure, &g_menuProc, true, "Can't subclass menu!\n");
}

MRESULT SubclassButton(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) { return PassOn(g_buttonProc, w, msg, mp1, mp2); }
MRESULT SubclassStatic(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) { return PassOn(g_staticProc, w, msg, mp1, mp2); }
MRESULT SubclassContainer(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return PassOn(g_containerProc, w, msg, mp1, mp2);
}
MRESULT SubclassValueSet(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) {
  return PassOn(g_valueSetProc, w, msg, mp1, mp2);
}
MRESULT SubclassMenu(HWND w, ULONG msg, MPARAM mp1, MPARAM mp2) { return PassOn(g_menuProc, w, msg, mp1, mp2); }

MRESULT ButtonSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const HWND parent = Parent(window);
  switch (msg) {
    case WM_PRESPARAMCHANGED:
      RelayPresParam(window, mp1);
      break;
    case WM_BUTTON1DOWN:
    case WM_BUTTON2DOWN:
      // The message parameter holds the pointer position, so a press at 0,0 is not announced. The
      // button's earlier procedure gets the press either way.
      if (mp1 != nullptr) {
        WinSendMsg(parent, UM_CHILDMOUSE, MPFROMHWND(window), MPFROMSHORT(msg == WM_BUTTON1DOWN ? 1024 : 2048));
      }
      break;
    case WM_CONTEXTMENU:
      // A nonzero answer means the parent took the request; otherwise the button's earlier
      // procedure deals with it.
      if (WinSendMsg(parent, UM_CHILDMOUSE, MPFROMHWND(window), MPFROMSHORT(513))) return MRFROMSHORT(TRUE);
      break;
    default:
      if (IsDragMessage(msg)) return RelayDrag(window, msg, mp1, mp2);
  }
  return SubclassButton(window, msg, mp1, mp2);
}

MRESULT StaticSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PAINT) {
    PaintStatic(window);
    return nullptr;
  }
  return SubclassStatic(window, msg, mp1, mp2);
}

MRESULT ContainerSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PRESPARAMCHANGED:
      RelayPresParam(window, mp1);
      break;
    case CM_PAINTBACKGROUND: {
      const auto* background = static_cast<const OWNERBACKGROUND*>(PVOIDFROMMP(mp1));
      if (!background) break;
      // The answer is the fill's own result: true tells the container that its background is done,
      // false leaves the painting to the container.
      return MRFROMSHORT(FillColorRect(background->hps, background->rclBackground, GetSchemeColor(Area(window), 0)));
    }
    case WM_CHAR:
      if (g_typeAhead && TypeAhead(window, mp1, mp2)) return MRFROMSHORT(TRUE);
      break;
  }
  return SubclassContainer(window, msg, mp1, mp2);
}

MRESULT ValueSetSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_PRESPARAMCHANGED:
      RelayPresParam(window, mp1);
      break;
    case WM_BUTTON2DOWN:
      g_valueSetDrag = true;
      break;
    case WM_BUTTON2UP:
    case DM_DRAGLEAVE:
    case DM_DROP:
      g_valueSetDrag = false;
      break;
    case DM_DROPHELP:
      // Answered here, so the value set's earlier procedure never sees the help request.
      return nullptr;
    case DM_DRAGOVER:
      // Button 2 came up outside any target: end the drag as Escape would.
      if (g_valueSetDrag && !(WinGetKeyState(HWND_DESKTOP, VK_BUTTON2) & 0x8000)) {
        // The key goes to the focus window, where a real Escape would arrive.
        WinPostMsg(WinQueryFocus(HWND_DESKTOP), WM_CHAR, MPFROMSH2CH(KC_CHAR | KC_VIRTUALKEY, 1, 0),
                   MPFROM2SHORT(0x1B, VK_ESC));
      }
      break;
    case WM_CONTEXTMENU: {
      const HWND owner = WinQueryWindow(window, QW_OWNER);
      WinSendMsg(owner, UM_CHILDMOUSE, MPFROMHWND(window), MPFROMSHORT(1));
      // Select the item under the pointer before the menu comes.
      WinPostMsg(window, WM_BUTTON1DOWN, mp1, nullptr);
      // The press, the release and the owner's menu request are posted in this order, so the
      // selection has changed by the time the owner handles the request. Sending the last one
      // would let it overtake the clicks.
      WinPostMsg(window, WM_BUTTON1UP, mp1, nullptr);
      WinPostMsg(owner, UM_CHILDMOUSE, MPFROMHWND(window), MPFROMSHORT(513));
      return MRFROMSHORT(TRUE);
    }
  }
  return SubclassValueSet(window, msg, mp1, mp2);
}

MRESULT MenuSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg == WM_PRESPARAMCHANGED) {
    // A parameter change is reported and still reaches the menu's earlier procedure, whereas a
    // drag message ends with the parent's answer.
    RelayPresParam(window, mp1);
  } else if (IsDragMessage(msg)) {
    return RelayDrag(window, msg, mp1, mp2);
  }
  return SubclassMenu(window, msg, mp1, mp2);
}

int QueryTypeAheadOption(int option, int* value) {
  if (option != kTypeAheadOption) return -1;
  *value = g_typeAhead ? 1 : 0;
  return 0;
}

int SetTypeAheadOption(int option, int value) {
  if (option != kTypeAheadOption) return -1;
  g_typeAhead = value != 0;
  return 0;
}

}  // namespace olm
