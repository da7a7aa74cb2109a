// The icon bar ("Zorvel.IconBar", child 1029 of the client window): up to
// 30 icon buttons along one edge of the client area, each posting its
// command to the client window. Its contents come from the command table
// (icon_bar_table.h); its edge and visibility from the icon bar option
// word. Colours dropped on a button colour that button, on the bar's
// foreground the whole bar.
//
// Buttons drag and take commands (kind 0x40); the drop rules live with
// drag and drop.
#include <algorithm>
#include <array>
#include <atomic>
#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/pointer_cache.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/icon_bar_table.h"
#include "client/views/pane_geometry.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

// Builds the bar window with one icon button per slot and keeps it in step with the command table.
// A button's window id is its command, so a press arrives at the bar as a WM_COMMAND that already
// names what to run, and Click posts it on to the client. Slot changes go through SetIconBarSlot,
// which stores them in the table first and then sends UM_ICONBAR_SETSLOT for the window to update
// icon, id and flags. Mouse and drag messages from the buttons leave their button in g_bar, where
// the menu, the drag relay and the slot queries pick it up later. Colours are reapplied only when
// the scheme background differs from g_bar.lastBackground, so code that changes slot colours puts
// a marker there first.
constexpr int kBarArea = 1;
// The roles used with this area are 0 for the background and 2 for the foreground; the bar's own
// area also uses 1 for its border.
constexpr int kButtonArea = 3;
// The id 1800 + slot marks a button that has no command; Click and UM_CHILDMOUSE turn such an id
// into kBlankCommand.
constexpr ULONG kFirstButtonId = 1800;
constexpr ULONG kPopupMenuId = 1079;
constexpr ULONG kButtonStyle = WS_VISIBLE | WS_CLIPSIBLINGS | BS_ICON | BS_NOPOINTERFOCUS;
// Both markers go into lastBackground in place of a colour. Their top byte is set, which a plain
// RGB value leaves at 0, so the next RefreshLook sees a difference and visits the buttons. This
// one also asks for the full set of area colours, the other only for background and border.
constexpr int32_t kApplyAllMarker = static_cast<int32_t>(0xFFFFFF01);
constexpr int32_t kMovedMarker = static_cast<int32_t>(0xFFFFFF00);
// First number of each saved array. The loaders accept 220 to 299 there and reject anything else.
constexpr int32_t kProfileVersion = 220;

// WM_DESTROY puts a fresh BarState in place of the old one, so these initial values are also the
// state after the bar has gone.
struct BarState {
  HWND window = 0;
  std::array<HWND, kIconBarSlots> buttons{};
  // The flags last sent for each slot. A difference triggers a new layout, and a command drag
  // carries them in its high word.
  std::array<uint16_t, kIconBarSlots> flags{};
  HWND dragButton = 0;
  ULONG dragId = 0;
  HWND dragTarget = 0;  // the button a drag is over
  // Set together with popupCommand when a popup menu opens, and read after that by the menu's
  // commands and by UM_ICONBAR_QUERYPRESSEDSLOT.
  HWND popupButton = 0;
  ULONG popupCommand = kBlankCommand;
  PaneLayout layout{0, -1, -1, -1};
  int32_t lastBackground = kApplyAllMarker;
  int paintedScheme = -1;
};

BarState g_bar;  // window thread only
// Atomic, so unlike g_bar it can be read and set from other threads. The initial 0x200 is the
// first of the four edge bits, with the "not available" bit 0x4000 clear.
std::atomic<uint32_t> g_options{0x200};

LONG Sv(LONG id) { return WinQuerySysValue(HWND_DESKTOP, id); }

// Once all buttons exist, a handle of 0 gives -1, which the two slot queries turn into slot 0.
int SlotOfButton(HWND button) {
  for (int s = 0; s < kIconBarSlots; ++s) {
    if (g_bar.buttons[s] == button) return s;
  }
  return -1;
}

// The cell less one border on each side: a 26 pixel cell with 1 pixel borders leaves a 24 pixel
// button.
void ButtonSize(LONG* cx, LONG* cy) {
  LONG cellCx = 0, cellCy = 0;
  GetIconCellSize(0, &cellCx, &cellCy);
  *cx = cellCx - 2 * Sv(SV_CXBORDER);
  *cy = cellCy - 2 * Sv(SV_CYBORDER);
}

// The index form of the background is removed so that the RGB value is the only background the
// button itself carries.
void SetButtonColour(HWND button, int32_t colour) {
  const ULONG rgb = static_cast<ULONG>(colour);
  WinSetPresParam(button, PP_BACKGROUNDCOLOR, sizeof rgb, &rgb);
  WinRemovePresParam(button, PP_BACKGROUNDCOLORINDEX);
}

// An icon button takes its icon with its control data.
void SetButtonIcon(HWND button, HPOINTER pointer) {
  BTNCDATA data{};
  data.cb = sizeof data;
  data.hImage = pointer;
  WNDPARAMS params{};
  // Only the control data is marked as valid, so the button's text and the rest of its window
  // parameters stay as they are.
  params.fsStatus = WPM_CTLDATA;
  params.cbCtlData = sizeof data;
  params.pCtlData = &data;
  WinSendMsg(button, WM_SETWINDOWPARAMS, MPFROMP(&params), nullptr);
}

// Places the buttons from slot `first` on and leaves earlier ones alone. A width or height of 0
// means the caller has no size at hand, as in UM_ICONBAR_SETSLOT, and the window's present size is
// used.
void Resize(int first, LONG width, LONG height) {
  if (width <= 0 || height <= 0) {
    SWP swp{};
    WinQueryWindowPos(g_bar.window, &swp);
    width = swp.cx;
    height = swp.cy;
  }
  LONG bx = 0, by = 0;
  ButtonSize(&bx, &by);
  for (int s = std::max(first, 0); s < kIconBarSlots; ++s) {
    if (!g_bar.buttons[s]) continue;
    const POINTL p = IconBarButtonPosition(s, width, height, bx, by, Sv(SV_CXBORDER), Sv(SV_CYBORDER));
    // Without SWP_ZORDER the 0 for the sibling is ignored, so the buttons keep their stacking
    // order.
    WinSetWindowPos(g_bar.buttons[s], 0, p.x, p.y, bx, by, SWP_MOVE | SWP_SIZE);
  }
}

void RefreshLook(HWND hwnd) {
  const bool capture = IsPresParamCaptureOn();
  // Setting colours changes presentation parameters, and UM_PRESPARAMCHANGED takes such a change
  // for a dropped colour while capture is on. Capture is therefore off for the whole refresh and
  // goes back to its former state at the end.
  SetPresParamCapture(false);
  ApplyAreaColors(hwnd, kBarArea);
  const int32_t background = GetSchemeColor(kButtonArea, 0);
  // With an unchanged background the buttons are not touched at all. After a change to slot
  // colours alone, one of the markers must be in lastBackground or nothing new shows.
  if (background != g_bar.lastBackground) {
    for (int s = 0; s < kIconBarSlots; ++s) {
      const HWND b = g_bar.buttons[s];
      if (!b) continue;
      if (g_bar.lastBackground == kApplyAllMarker) {
        ApplyAreaColors(b, kButtonArea);
      } else {
        ApplyAreaBackAndBorder(b, kButtonArea);
      }
      // A slot's own colour goes on after the area colours, which would otherwise cover it. 0
      // means that the slot has none and follows the bar.
      int32_t own = 0;
      GetIconBarSlotColor(s, &own);
      if (own) SetButtonColour(b, own);
    }
    g_bar.lastBackground = background;
  }
  SetPresParamCapture(capture);
}

// A colour dropped on a button (while capture is on).
void TakeDroppedColour(HWND button, ULONG ppId) {
  const int32_t foreground = GetSchemeColor(kButtonArea, 2), background = GetSchemeColor(kButtonArea, 0);
  int stored = 0;
  CaptureIconBarPresParam(button, kButtonArea, 2, ppId, &stored);
  const bool capture = IsPresParamCaptureOn();
  SetPresParamCapture(false);
  const int slot = SlotOfButton(button);
  const int32_t newBackground = GetSchemeColor(kButtonArea, 0), newForeground = GetSchemeColor(kButtonArea, 2);
  // In the slot colours 0 stands for "no own colour", so a real black has to be stored as
  // kIconBarBlack.
  auto visible = [](int32_t c) { return c == 0 ? kIconBarBlack : c; };
  if (newBackground != background) {
    // One button.
    SetSchemeColor(kButtonArea, 0, background);
    if (slot >= 0) SetIconBarSlotColor(slot, visible(newBackground));
    SetButtonColour(button, visible(newBackground));
  } else if (newForeground != foreground) {
    // The whole bar.
    SetSchemeColor(kButtonArea, 2, foreground);
    SetSchemeColor(kButtonArea, 0, newForeground);
    // Runs over the table's slot count rather than the bar's, so that no table entry keeps an own
    // colour.
    for (int s = 0; s < kIconBarTableSlots; ++s) SetIconBarSlotColor(s, 0);
    for (HWND b : g_bar.buttons) {
      if (b) SetButtonColour(b, newForeground);
    }
    // The buttons already have the new colour; recording it here keeps the next RefreshLook from
    // applying it again.
    g_bar.lastBackground = newForeground;
  } else if (slot >= 0) {
    SetIconBarSlotColor(slot, visible(foreground));
  }
  SetPresParamCapture(capture);
}

// Ids from 1800 up to 1800 + kIconBarSlots - 1 belong to blank buttons: 1805 is the blank button
// of slot 5 and is sent on as kBlankCommand. Both messages are posted, the clearing of the popup
// target first, so that it is queued ahead of the command.
void Click(ULONG command, MPARAM mp1, MPARAM mp2) {
  if (command >= kFirstButtonId && command < kFirstButtonId + kIconBarSlots) command = kBlankCommand;
  PostToClient(UM_CLEARPOPUPTARGET, nullptr, nullptr);
  PostToClient(WM_COMMAND, MPFROM2SHORT(static_cast<USHORT>(command), SHORT2FROMMP(mp1)), mp2);
}

// The command's icon id serves as the id of its name string too. Without an icon or a text, string
// 5081 is used, and line breaks become spaces so that the name fits on one menu line.
std::string CommandName(ULONG command) {
  const uint16_t icon = GetCommandIconId(static_cast<uint16_t>(command));
  const HAB hab = WinQueryAnchorBlock(HWND_DESKTOP);
  std::string name = icon ? LoadStringById(hab, icon) : std::string();
  if (name.empty()) name = LoadStringById(hab, 5081);
  for (char& c : name) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return name;
}

MRESULT IconBarWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  switch (msg) {
    case WM_CREATE: {
      // Set before the buttons are made, because Resize and the functions outside this window
      // procedure find the bar through g_bar.window.
      g_bar.window = hwnd;
      LONG bx = 0, by = 0;
      ButtonSize(&bx, &by);
      for (int s = 0; s < kIconBarSlots; ++s) {
        // The bar is both parent and owner, so the button's WM_COMMAND comes here. Buttons start
        // at 0,0 and get their places from Resize. A button that could not be created stays 0 and
        // is skipped wherever slots are walked.
        g_bar.buttons[s] = WinCreateWindow(hwnd, WC_BUTTON, "#1900", kButtonStyle, 0, 0, bx, by, hwnd, HWND_BOTTOM,
                                           kFirstButtonId + static_cast<ULONG>(s), nullptr, nullptr);
        g_bar.flags[s] = 0;
        if (g_bar.buttons[s]) SubclassButton(g_bar.buttons[s], &ButtonSubclassProc, 3);
      }
      // lastBackground still holds kApplyAllMarker in a new bar, so this first refresh gives the
      // buttons their full set of colours.
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      break;
    }
    case WM_DESTROY:
      // The test keeps the end of one bar window from wiping the state of another that has since
      // taken its place.
      if (g_bar.window == hwnd) g_bar = BarState{};
      break;
    case WM_SIZE:
      WinSendMsg(hwnd, UM_ICONBAR_RESIZE, MPFROMLONG(0), mp2);
      return nullptr;
    case WM_COMMAND: {
      const ULONG command = SHORT1FROMMP(mp1);
      if (command == IDM_ICON_HELP) {
        PostToClient(UM_HELPFORID, MPFROMLONG(g_bar.popupCommand), nullptr);
        return nullptr;
      }
      // The menu's "perform" item runs the command noted when the menu opened; any other id is
      // that of the pressed button and is the command itself.
      Click(command == IDM_ICON_PERFORM ? g_bar.popupCommand : command, mp1, mp2);
      return nullptr;
    }
    case WM_INITMENU:
      if (const HWND menu = HWNDFROMMP(mp2)) {
        // The menu is shared by all buttons, so its "perform" item gets the name of the command
        // under the pointer each time it opens.
        const std::string name = CommandName(g_bar.popupCommand);
        WinSendMsg(menu, MM_SETITEMTEXT, MPFROMSHORT(IDM_ICON_PERFORM), MPFROMP(name.c_str()));
      }
      return nullptr;
    case WM_PAINT: {
      if (GetColorSchemeIndex() != g_bar.paintedScheme) {
        // Noted before the refresh is sent, so that a paint caused by the refresh does not start
        // another one.
        g_bar.paintedScheme = GetColorSchemeIndex();
        WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      }
      RECTL update{}, rc{};
      HPS hps = WinBeginPaint(hwnd, 0, &update);
      FillColorRect(hps, update, GetSchemeColor(kBarArea, 0));
      // Bit 0x0001 of the option word draws the border. The options dialog leaves this bit as it
      // finds it.
      if (GetIconBarOptions() & 0x0001) {
        WinQueryWindowRect(hwnd, &rc);
        DrawColorBorder(hps, rc, 1, 1, GetSchemeColor(kBarArea, 1), GetSchemeColor(kBarArea, 0), DB_STANDARD);
      }
      WinEndPaint(hps);
      return nullptr;
    }
    case WM_PRESPARAMCHANGED:
      return WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), UM_PRESPARAMCHANGED, mp1, MPFROMHWND(hwnd));
    case UM_SCHEMECHANGED:
      // Only repaints: WM_PAINT notices that the scheme index has changed and refreshes the
      // colours itself.
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return nullptr;
    case UM_REFRESHLOOK:
      RefreshLook(hwnd);
      return nullptr;
    case UM_ICONBAR_SHOW:
      WinShowWindow(hwnd, SHORT1FROMMP(mp1) != 0);
      return nullptr;
    case UM_PRESPARAMCHANGED:
      if (IsPresParamCaptureOn() && mp2) TakeDroppedColour(HWNDFROMMP(mp2), LONGFROMMP(mp1));
      return nullptr;
    case UM_CHILDMOUSE: {
      const ULONG flags = LONGFROMMP(mp2);
      // Flag 0x400 forgets the earlier popup command, and only flag 0x0001 goes on to open the
      // menu.
      if (flags & 0x400) g_bar.popupCommand = kBlankCommand;
      if (!(flags & 0x0001)) return nullptr;
      const HWND button = HWNDFROMMP(mp1);
      ULONG command = WinQueryWindowUShort(button, QWS_ID);
      if (command >= kFirstButtonId && command < kFirstButtonId + kIconBarSlots) command = kBlankCommand;
      // Must be noted before ShowPopupMenu, because WM_INITMENU and the menu's WM_COMMAND work
      // from popupCommand and not from the button.
      g_bar.popupCommand = command;
      g_bar.popupButton = button;
      PostToClient(UM_SHOWPROMPT, MPFROMLONG(command), nullptr);
      POINTL p{};
      WinQueryPointerPos(HWND_DESKTOP, &p);
      WinMapWindowPoints(HWND_DESKTOP, hwnd, &p, 1);
      ShowPopupMenu(hwnd, p.x, p.y, 0, kPopupMenuId, 0);
      return MRFROMLONG(1);
    }
    case UM_DRAGCHILD:
      // Sent ahead of a relayed drag message to say which button it concerns; the relay code below
      // the switch relies on both values.
      g_bar.dragButton = HWNDFROMMP(mp1);
      g_bar.dragId = SHORT1FROMMP(mp2);
      return nullptr;
    case UM_WIDGET_SETLAYOUT:
      g_bar.layout = PaneLayoutFromParams(mp1, mp2);
      return nullptr;
    case UM_WIDGET_LAYOUT: {
      LONG cellCx = 0, cellCy = 0;
      GetIconCellSize(hwnd, &cellCx, &cellCy);
      const HWND parent = HWNDFROMMP(mp1);
      RECTL pr{};
      WinQueryWindowRect(parent, &pr);
      RECTL r = ResolvePaneLayout(g_bar.layout, pr.xRight - pr.xLeft, pr.yTop - pr.yBottom, cellCx, cellCy);
      // Here xRight and yTop hold a width and a height, as the SetWindowPos call shows. A side the
      // layout leaves at 0 or less becomes one cell, so the bar always has some thickness.
      if (r.xRight <= 0) r.xRight = cellCx;
      if (r.yTop <= 0) r.yTop = cellCy;
      WinSetWindowPos(hwnd, HWND_BOTTOM, r.xLeft, r.yBottom, r.xRight, r.yTop, SWP_SIZE | SWP_MOVE | SWP_ZORDER);
      WinInvalidateRect(hwnd, nullptr, TRUE);
      return nullptr;
    }
    case UM_ICONBAR_RESIZE:
      Resize(static_cast<int>(LONGFROMMP(mp1)), SHORT1FROMMP(mp2), SHORT2FROMMP(mp2));
      return nullptr;
    case UM_ICONBAR_SETSLOT: {
      // Read as a signed short, so 0xFFFF becomes -1 and is refused along with slots past the end.
      const int slot = static_cast<SHORT>(SHORT1FROMMP(mp1));
      if (slot < 0 || slot >= kIconBarSlots || !g_bar.buttons[slot]) return MRFROMLONG(static_cast<ULONG>(-1));
      const uint16_t flags = SHORT2FROMMP(mp1), command = SHORT1FROMMP(mp2), icon = SHORT2FROMMP(mp2);
      HPOINTER pointer = icon ? LoadPointerCached(icon) : 0;
      // An icon id of 0 and one that cannot be loaded both end up with the blank icon.
      if (!pointer) pointer = LoadPointerCached(kBlankIcon);
      SetButtonIcon(g_bar.buttons[slot], pointer);
      // A slot without a command is a blank button, as the bar makes it.
      WinSetWindowUShort(g_bar.buttons[slot], QWS_ID,
                         command ? command : static_cast<USHORT>(kFirstButtonId + static_cast<ULONG>(slot)));
      // A changed flag moves this button and may move those after it, so the layout is redone from
      // this slot on. The empty second parameter makes Resize ask for the window's size.
      if (flags != g_bar.flags[slot]) {
        g_bar.flags[slot] = flags;
        WinSendMsg(hwnd, UM_ICONBAR_RESIZE, MPFROMLONG(static_cast<ULONG>(slot)), nullptr);
      }
      return nullptr;
    }
    case UM_ICONBAR_QUERYPOPUPSLOT:
      // Answers with the button last announced by UM_DRAGCHILD, which is the target when a command
      // is dropped; the next query answers with the button whose popup menu was opened. Both give
      // slot 0 when there is no such button.
      return MRFROMLONG(static_cast<ULONG>(std::max(SlotOfButton(g_bar.dragButton), 0)));
    case UM_ICONBAR_QUERYPRESSEDSLOT:
      return MRFROMLONG(static_cast<ULONG>(std::max(SlotOfButton(g_bar.popupButton), 0)));
  }
  if (msg >= UM_CHILDDRAGBASE && WindowDragMessage(msg)) {
    // Command drags: each button announces itself (its id is its command)
    // before a relayed drag message.
    const ULONG dm = WindowDragMessage(msg);
    if (dm == DM_DRAGLEAVE) g_bar.dragTarget = 0;
    if (g_bar.dragId == 0 || dm == DM_DRAGLEAVE) return WinDefWindowProc(hwnd, msg, mp1, mp2);
    uint32_t value = g_bar.dragId;
    if (dm == WM_BEGINDRAG) {
      const int slot = SlotOfButton(g_bar.dragButton);
      // Puts the slot's flags above the command, the same form the "Choose Icon" list uses:
      // command 1100 with flag 1 becomes 0x1044C.
      value |= (slot >= 0 ? static_cast<uint32_t>(g_bar.flags[slot]) << 16 : 0);
      LogWithValue("Dragging command: %d\n", static_cast<int32_t>(value));
    }
    if (dm == DM_DRAGOVER) g_bar.dragTarget = g_bar.dragButton;
    if (dm == DM_DROP) g_bar.dragTarget = 0;
    return RunWindowDrag(hwnd, dm, mp1, kDragCommand, value, std::string());
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

}  // namespace

// The window is made with no size and without WS_VISIBLE; the posted layout message gives it its
// place, and UM_ICONBAR_SHOW makes it visible. WM_CREATE has set g_bar.window by the time the
// slots are pushed, so they reach the buttons.
HWND CreateIconBar(HAB hab, HWND client) {
  WinRegisterClass(hab, kIconBarClass, &IconBarWindowProc, CS_CLIPCHILDREN | CS_CLIPSIBLINGS, 0);
  const HWND bar =
      WinCreateWindow(client, kIconBarClass, "", 0, 0, 0, 0, 0, client, HWND_TOP, ID_ICONBAR, nullptr, nullptr);
  if (!bar) return 0;
  WinPostMsg(bar, UM_WIDGET_LAYOUT, MPFROMHWND(client), nullptr);
  PushIconBarSlots();
  return bar;
}

HWND IconBarWindow() { return g_bar.window; }

void PostIconBarPlace(HWND client) {
  if (g_bar.window) WinPostMsg(g_bar.window, UM_WIDGET_LAYOUT, MPFROMHWND(client), nullptr);
}

void PostIconBarGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy) {
  PostPaneGeometry(client, g_bar.window, UM_WIDGET_SETLAYOUT, UM_WIDGET_LAYOUT, x, y, cx, cy);
}

void PostIconBarVisible(bool visible) {
  if (g_bar.window) WinPostMsg(g_bar.window, UM_ICONBAR_SHOW, MPFROMSHORT(visible ? 1 : 0), nullptr);
}

uint32_t GetIconBarOptions() { return g_options.load(); }
// Stores the word and redraws nothing; the caller has to ask for a new layout, as
// RunIconBarOptions does.
void SetIconBarOptions(uint32_t options) { g_options.store(options); }

void RefreshIconBarColors() {
  if (g_bar.window) WinSendMsg(g_bar.window, UM_REFRESHLOOK, nullptr, nullptr);
}

// Icons wider than 32 are halved, others divided by three, and 16 is added. In whole numbers a 32
// pixel icon gives 10 + 16 = 26 and a 40 pixel one 20 + 16 = 36. The width picks the divisor for
// both directions.
void GetIconCellSize(HWND, LONG* cx, LONG* cy) {
  const LONG iconX = Sv(SV_CXICON), iconY = Sv(SV_CYICON);
  const LONG divisor = iconX > 32 ? 2 : 3;
  *cx = iconX / divisor + 16;
  *cy = iconY / divisor + 16;
}

// A negative slot means the button last announced by a drag, or slot 0 without a bar. An icon of 0
// is looked up from the command. The window hears of the change only after the table has accepted
// it, so the two do not drift apart.
int SetIconBarSlot(int slot, uint16_t flags, uint16_t command, uint16_t icon) {
  if (slot < 0) {
    slot = g_bar.window ? static_cast<int>(LONGFROMMR(WinSendMsg(g_bar.window, UM_ICONBAR_QUERYPOPUPSLOT, nullptr,
                                                                 nullptr)))
                        : 0;
  }
  if (icon == 0) icon = GetCommandIconId(command);
  if (StoreIconBarSlot(slot, flags, command, icon) != 0) return 0;
  if (g_bar.window) {
    WinSendMsg(g_bar.window, UM_ICONBAR_SETSLOT, MPFROM2SHORT(static_cast<USHORT>(slot), flags),
               MPFROM2SHORT(command, icon));
  }
  return 0;
}

// Writes each used slot back with the values it already has; the purpose is the message to the
// window that goes with it.
void PushIconBarSlots() {
  const int used = CountIconBarSlots();
  for (int s = 0; s < used && s < kIconBarSlots; ++s) {
    uint16_t flags = 0, command = 0, icon = 0;
    GetIconBarSlot(s, &flags, &command, &icon);
    SetIconBarSlot(s, flags, command, icon);
  }
}

int QueryIconBarClickedSlot(int* slot) {
  *slot = g_bar.window
              ? static_cast<int>(LONGFROMMR(WinSendMsg(g_bar.window, UM_ICONBAR_QUERYPRESSEDSLOT, nullptr, nullptr)))
              : 0;
  return 0;
}

// Direction -1 removes the slot, and any other value counts as 1 and inserts one. The table
// reports which slots changed, and only those are sent to the window again.
int ShiftIconBarSlots(int slot, int direction) {
  std::vector<int> changed;
  bool colourMoved = false;
  if (ShiftIconBarTable(slot, direction == -1 ? -1 : 1, &changed, &colourMoved) != 0) return -1;
  for (int s : changed) {
    uint16_t flags = 0, command = 0, icon = 0;
    GetIconBarSlot(s, &flags, &command, &icon);
    SetIconBarSlot(s, flags, command, icon);
  }
  if (colourMoved) {
    // Own colours have moved between slots while the scheme background is the same; without the
    // marker RefreshLook would leave the buttons in their old colours.
    g_bar.lastBackground = kMovedMarker;
    RefreshIconBarColors();
  }
  return 0;
}

// Takes the button's own parameter into the scheme and reports through `stored` whether it did.
// QPF_NOINHERIT keeps a colour inherited from the parent or owner from counting as dropped. A
// negative role means role 3.
int CaptureIconBarPresParam(HWND button, int area, int role, ULONG ppId, int* stored) {
  *stored = 0;
  if (!IsPresParamCaptureOn()) return 0;
  ULONG found = 0, rgb = 0;
  if (ppId == PP_FOREGROUNDCOLOR &&
      WinQueryPresParam(button, PP_FOREGROUNDCOLOR, 0, &found, sizeof rgb, &rgb, QPF_NOINHERIT)) {
    SetSchemeColor(area, role < 0 ? 3 : role, static_cast<int32_t>(rgb));
    *stored = 1;
  } else if (ppId == PP_BACKGROUNDCOLOR &&
             WinQueryPresParam(button, PP_BACKGROUNDCOLOR, 0, &found, sizeof rgb, &rgb, QPF_NOINHERIT)) {
    SetSchemeColor(area, 0, static_cast<int32_t>(rgb));
    *stored = 1;
  }
  return 0;
}

int SaveIconBarSlots(HAB hab, const char* app) {
  // Both arrays start with the version and the slot count, so slot s is at index 2 + s. Icons are
  // not saved, since loading finds them again from the commands.
  int32_t flags[2 + kIconBarSlots] = {kProfileVersion, kIconBarSlots};
  int32_t commands[2 + kIconBarSlots] = {kProfileVersion, kIconBarSlots};
  for (int s = 0; s < kIconBarSlots; ++s) {
    uint16_t f = 0, c = 0, i = 0;
    GetIconBarSlot(s, &f, &c, &i);
    flags[2 + s] = f;
    commands[2 + s] = c;
  }
  WriteProfileInts(hab, app, kKeyIconBarFlags, 2 + kIconBarSlots, flags);
  return WriteProfileInts(hab, app, kKeyIconBarCommands, 2 + kIconBarSlots, commands);
}

// Both arrays are read before the first slot is changed, so a failed read or a version outside 220
// to 299 leaves the bar as it was. A wrong version gives -1, a failed read its own code.
int LoadIconBarSlots(HAB hab, const char* app) {
  int32_t commands[2 + kIconBarSlots] = {};
  int32_t flags[2 + kIconBarSlots] = {};
  int rc = ReadProfileInts(hab, app, kKeyIconBarCommands, 2 + kIconBarSlots, commands);
  if (rc != 0 || commands[0] < 220 || commands[0] > 299) return rc != 0 ? rc : -1;
  rc = ReadProfileInts(hab, app, kKeyIconBarFlags, 2 + kIconBarSlots, flags);
  if (rc != 0) return rc;
  bool ended = false;
  for (int s = 0; s < kIconBarSlots; ++s) {
    const auto command = static_cast<uint16_t>(commands[2 + s] & 0xFFFF);
    // A stored 0 ends the list here; every slot after it is cleared too,
    // so that no button of a longer bar keeps its old command.
    ended = ended || command == 0;
    if (ended) {
      SetIconBarSlot(s, 0, 0, 0);
      continue;
    }
    // Only commands of the catalogue (and the blank one) go on the bar: a
    // damaged profile must not put Exit or another command under a button.
    const uint16_t safe = IsIconBarCommand(command) ? command : kBlankCommand;
    // Only the gap flag is taken from the stored number. The icon of 0 makes SetIconBarSlot look
    // it up from the command.
    SetIconBarSlot(s, static_cast<uint16_t>(flags[2 + s] & kIconBarGapFlag), safe, 0);
  }
  return 0;
}

int SaveIconBarColors(HAB hab, const char* app) {
  int32_t colours[2 + kIconBarSlots] = {kProfileVersion, kIconBarSlots};
  for (int s = 0; s < kIconBarSlots; ++s) GetIconBarSlotColor(s, &colours[2 + s]);
  return WriteProfileInts(hab, app, kKeyIconBarColors, 2 + kIconBarSlots, colours);
}

int LoadIconBarColors(HAB hab, const char* app) {
  int32_t colours[2 + kIconBarSlots] = {};
  const int rc = ReadProfileInts(hab, app, kKeyIconBarColors, 2 + kIconBarSlots, colours);
  if (rc != 0 || colours[0] < 220 || colours[0] > 299) return rc != 0 ? rc : -1;
  for (int s = 0; s < kIconBarSlots; ++s) SetIconBarSlotColor(s, colours[2 + s]);
  // The colours are only in the table so far. The marker makes the next RefreshLook put them on
  // the buttons even if the scheme background has not changed.
  g_bar.lastBackground = kApplyAllMarker;
  return 0;
}

// Clears the own colours in memory and leaves the profile alone; the buttons change at the next
// RefreshLook.
int ResetIconBarColors(HAB, const char*) {
  for (int s = 0; s < kIconBarSlots; ++s) SetIconBarSlotColor(s, 0);
  g_bar.lastBackground = kApplyAllMarker;
  return 0;
}

}  // namespace olm
