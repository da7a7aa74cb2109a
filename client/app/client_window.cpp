/*
 * Handles the messages of the client window and of its frame, for a process in role 5, which has
 * the panes, or in role 4, which takes the reporter's notices. The role must be set before the
 * window is created, because WM_CREATE uses it to decide which panes to make; UM_INITCLIENT later
 * supplies the ClientState that printing, adding and finding work on. A change of size goes
 * through ComputeClientLayout to the panes, and a move of the calendar repeats only part of that.
 * Notices handed over by the background thread end, where that thread waits, with its resume. Both
 * window procedures share g_data, which also remembers whether the calendar overlaps the window
 * and whether the tool windows' places are set aside.
 */
#include "client/app/client_window.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

#include "client/app/background_thread.h"
#include "client/app/client_context.h"
#include "client/app/dialog_services_setup.h"
#include "client/app/dialog_tracking.h"
#include "client/app/menu_commands.h"
#include "client/app/notice_windows.h"
#include "client/app/reporter_posting.h"
#include "client/dialogs/client_dialogs.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/control_subclass.h"
#include "client/toolkit/dialog_frame.h"
#include "client/toolkit/main_window.h"
#include "client/toolkit/window_relations.h"
#include "client/toolkit/message_boxes.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/saved_state.h"
#include "client/toolkit/saved_view.h"
#include "client/views/client_views.h"
#include "client/views/drag_and_drop.h"
#include "client/views/dropped_printer.h"
#include "client/toolkit/help_instance.h"
#include "client/toolkit/menu_style.h"
#include "client/toolkit/note_undo.h"
#include "client/toolkit/popup_menu.h"
#include "client/toolkit/task_list.h"
#include "client/toolkit/window_titles.h"
#include "client/core/not_stored_text.h"
#include "client/core/view_filters.h"
#include "client/toolkit/color_drawing.h"
#include "foundation/clipboard_file_check.h"
#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/item_record.h"
#include "platform/system/byte_codec.h"
#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/clock.h"

namespace olm {

namespace {

constexpr ULONG kRelayedBeginDrag = UM_CHILDDRAGBASE + WM_BEGINDRAG;  // 5368
constexpr uint16_t kNoticeIsItem = 0x0004;   // word at offset 2: the record is an item
// A bit of the same word as kNoticeIsItem; ReporterNotice reads both to decide whether a file is
// removed after its transfer.
constexpr uint16_t kNoticeDeleteFile = 0x2000;
// This offset and the next count from the start of the first of the two records in a reporter
// message; the second record holds the note spoken of.
constexpr size_t kNoticeMessageIdOffset = 58;
constexpr size_t kNoticeTextOffset = 144;

std::atomic<int> g_processRole{0};
ClientWindowData g_data;
PFNWP g_frameProc = nullptr;
// Set by UM_DRAGCHILD and read when the relayed WM_BEGINDRAG arrives, so the frame must receive
// the two in that order.
bool g_dragFromSystemMenu = false;
// Static because WM_SUBSTITUTESTRING returns a pointer to it, which has to outlive the call; the
// next substitution overwrites it.
char g_substitution[256];

// The minimised state belongs to the frame, so the client's parent is asked. A failed query counts
// as not minimised.
bool FrameMinimised(HWND client) {
  SWP swp{};
  return WinQueryWindowPos(WinQueryWindow(client, QW_PARENT), &swp) && (swp.fl & SWP_MINIMIZE);
}

// The character sizes were measured in WM_CREATE and calendarCovered was last settled by
// UM_CALENDARMOVED; the other values are queried afresh at each layout.
LayoutInput GatherLayoutInput(HWND client, LONG width, LONG height) {
  LayoutInput in;
  in.width = width;
  in.height = height;
  in.charWidth = g_data.charWidth;
  in.lineHeight = g_data.lineHeight;
  in.border = WinQuerySysValue(HWND_DESKTOP, SV_CYBORDER);
  GetCalendarDefaultSize(client, &in.calendarWidth, &in.calendarHeight);
  in.calendarCovers = g_data.calendarCovered;
  in.iconBarOptions = GetIconBarOptions();
  LONG cx = 0, cy = 0;
  GetIconCellSize(client, &cx, &cy);
  in.iconCellWidth = cx;
  in.iconCellHeight = cy;
  return in;
}

// The parameters are those of WM_SIZE, with the new size in mp2. When both are zero the window is
// measured instead, so the message can be sent without knowing the size.
void LayoutClient(HWND client, MPARAM mp1, MPARAM mp2) {
  LONG width = SHORT1FROMMP(mp2), height = SHORT2FROMMP(mp2);
  if (width == 0 && height == 0 && mp1 == nullptr) {
    RECTL rc;
    WinQueryWindowRect(client, &rc);
    width = rc.xRight - rc.xLeft;
    height = rc.yTop - rc.yBottom;
  }
  // Stored before UM_LAYOUTPANES is sent, because LayoutPanes computes from these two fields and
  // not from its parameters.
  g_data.width = width;
  g_data.height = height;
  const ClientLayout layout = ComputeClientLayout(GatherLayoutInput(client, width, height));
  if (layout.iconBarSide != kIconBarNone) {
    PostIconBarGeometry(client, layout.iconBar.x, layout.iconBar.y, layout.iconBar.cx, layout.iconBar.cy);
  }
  SendCalendarDefaultSize(client, -1, -1, 0, 0);
  PostClientPromptGeometry(client, layout.prompt.x, layout.prompt.y, layout.prompt.cx, layout.prompt.cy);
  PostWidgetGeometry(client, layout.widget.x, layout.widget.y, layout.widget.cx, layout.widget.cy);
  g_data.layout = layout;
  // Sent rather than posted, so the panes have been given their places before the visibility calls
  // below.
  WinSendMsg(client, UM_LAYOUTPANES, nullptr, nullptr);
  PostIconBarVisible(layout.iconBarVisible);
  // The prompt line and the widget strip go together when two lines do not fit: with a line height
  // of 16 they are hidden at a client height of 31 and shown at 32.
  ShowClientPromptWindow(layout.promptShown);
  ShowWidgetWindow(layout.promptShown);
}

// Lays out again only what depends on the calendar. The icon bar, prompt and widget rectangles do
// not use calendarCovers, so those kept from LayoutClient stay valid; the summary's height, the
// time line's width and the palette's anchor change with it.
void LayoutPanes(HWND client) {
  const ClientLayout layout = ComputeClientLayout(GatherLayoutInput(client, g_data.width, g_data.height));
  g_data.layout.summary = layout.summary;
  g_data.layout.timeLine = layout.timeLine;
  g_data.layout.paletteX = layout.paletteX;
  g_data.layout.paletteY = layout.paletteY;
  SetSummaryGeometry(client, layout.summary.x, layout.summary.y, layout.summary.cx, layout.summary.cy);
  PostClientTimeGeometry(client, layout.timeLine.x, layout.timeLine.y, layout.timeLine.cx, layout.timeLine.cy);
  // The palette's anchor follows the summary pane, also when only the panes
  // are laid out again (the calendar came to cover the client window or
  // left it).
  SetNotePaletteAnchor(client, layout.paletteX, layout.paletteY);
  PostNotePalettePlace();
}

// Only the pointer to the state is kept, so the caller's object must live as long as the window
// uses it. In role 5 this also asks for the first view; other roles stop before that.
void InitClient(HWND client, ClientState* state) {
  const HAB hab = GetAnchorBlock();
  g_data.state = state;
  g_data.role = state->role;
  state->dialogAccel = WinLoadAccelTable(hab, 0, ID_DIALOGACCEL);
  g_data.menuPrompts = true;
  g_data.activeDialog = nullptr;
  state->activeDialog = 0;
  if (g_data.role == 5) PostPromptHint(0, 0);
  if (g_data.role != 4) SetTaskListEntry(GetClientFrame(), MakeWindowTitle(1000), GetCurrentGroupName());
  if (g_data.role != 5) return;
  bool restored = false;
  uint32_t restore = 0;
  QuerySavedStateFlags(hab, 3, &restore);
  // A saved view is tried only if the profile's flags ask for it. If the restore fails, restored
  // stays false and the day view below is requested, so the pane does not start without a request.
  if (restore & kStatePartView) {
    const int rc = RestoreViewInfo(hab, kProfileApp);
    if (rc != 0) {
      LogMessage("Can't restore view: %d", rc);
    } else {
      restored = true;
    }
  }
  if (!restored) {
    InitNoteRecord(&state->note);
    state->note.granularity = kUnitDay;
    state->note.startTime = 0;
    state->note.endTime = 0;
    state->note.duration = 0;
    RequestSummary(state->note, 2);
  }
}

// Called for WM_INITMENU, before the menu appears, so the enabled state follows the view shown at
// that moment and need not be kept up to date when the view changes.
void InitMenu(ULONG menuId, HWND menu) {
  // Every list line's popup acts on its own line, the phone book entry's
  // too. The action bar and its Edit menu act on the cursored line: a
  // popup dismissed earlier must not leave its line as the target of a
  // later Edit Delete or of the Del key.
  const bool popup = menuId == ID_LISTPOPUP || menuId == ID_LISTPOPUP_PHONECALL || menuId == ID_LISTPOPUP_PHONEBOOK;
  if (popup || menuId == IDM_EDIT_MENU || menuId == FID_MENU) {
    // Set to false as well as to true: opening the action bar or the Edit menu drops a target left
    // by an earlier popup.
    g_data.popupTarget = popup;
    UpdateEditMenuState(GetAnchorBlock(), GetClientWindow(), menu);
  }
  if (menuId == IDM_PRINT_MENU) EnableNoteCommands(menu);  // Print > Entry
  const SummaryKind kind = GetSummaryKind();
  if (menuId == IDM_VIEW_MENU || menuId == IDM_LOOKUP_MENU) {
    WinEnableMenuItem(menu, IDM_FREETIME, kind == 1 || kind == 2 || kind == 4);
  }
  if (menuId == IDM_INCLUDE_MENU) {
    WinEnableMenuItem(menu, IDM_INCLUDE_TYPES, !(kind == 3 || kind == 4 || kind == 9));
  }
  if (menuId == IDM_HELP_MENU) WinEnableMenuItem(menu, IDM_USERSGUIDE, HasOnlineBook());
}

void ReloadMenu(HWND client) {
  const HWND frame = GetClientFrame();
  // The old bar goes first, because the new one takes the same FID_MENU identifier and a lookup by
  // that identifier must find a single window.
  if (HWND old = WinWindowFromID(frame, FID_MENU)) WinDestroyWindow(old);
  HWND menu = IsTrendyMenuStyle() ? WinLoadMenu(frame, 0, ID_MAINMENU) : WinLoadMenu(frame, 0, ID_MAINMENU_ALT);
  // If the alternative menu cannot be loaded, the main one is used, so a missing resource does not
  // leave the frame without an action bar.
  if (!menu) menu = WinLoadMenu(frame, 0, ID_MAINMENU);
  ApplyMenuLook(frame);
  // The subclassing done in WM_CREATE went with the destroyed menu window. Without repeating it,
  // drops, presses and drags on the new bar would no longer be relayed to the client.
  if (menu) SubclassMenu(menu, &MenuSubclassProc);
  // Tells the frame that its menu control was replaced, so that it arranges its controls again.
  WinSendMsg(frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), nullptr);
  (void)client;
}

// A message for the person: a warning, naming the note it speaks of when
// it names one (a change that could not be stored).
void ShowReporterMessage(HWND client, const std::array<uint8_t, kReporterMessageSize>& message) {
  // The text is read bounded by the record, whatever its bytes hold.
  const std::string text(FieldText(reinterpret_cast<const char*>(message.data()) + kNoticeTextOffset,
                                   kNoticeRecordSize - kNoticeTextOffset));
  const LONG id = sys::LoadI16(message.data() + kNoticeMessageIdOffset);
  const uint8_t* noteBytes = message.data() + kNoticeRecordSize;
  // A second record made up wholly of zero bytes means that the message names no note. The decoded
  // note below is then not passed on.
  const bool namesANote = std::any_of(noteBytes, noteBytes + kNoticeRecordSize, [](uint8_t b) { return b != 0; });
  const NoteRecord note = DecodeNoteRecord(noteBytes);
  const std::string said = NotStoredText(text, namesANote ? &note : nullptr, ClientContext().dateFormat);
  // An empty text is passed as null, which leaves the box with the message number alone.
  ShowWarningMessage(GetAnchorBlock(), client, 0, id, said.empty() ? nullptr : said.c_str());
}

// The reporter's notices (the window thread's side of the background
// thread's hand-over). Every path ends with the resume.
MRESULT ReporterNotice(HWND client, ULONG msg, MPARAM mp1) {
  const auto* record = static_cast<const uint8_t*>(mp1);
  // g_data.role is set by UM_INITCLIENT; a notice that arrives earlier finds 0 there and uses the
  // process role instead.
  const int role = g_data.role ? g_data.role : ProcessRole();
  // In the reporter, what the notice opens ends with the service that sent
  // it.
  const NoticeInHand inHand(client, role == 4 && msg != UM_REPORTERRESUME);
  switch (msg) {
    case UM_REMINDERPOST:
      // The record is decoded and the note handled before the resume below, while the background
      // thread still waits. Role 5 or a missing state skips the work but not the resume, since
      // otherwise the thread would stay waiting.
      if (role != 5 && record && g_data.state) {
        g_data.state->note = DecodeNoteRecord(record);
        HandlePostedNote(client, g_data.state);
      }
      ResumeBackgroundThread();
      break;
    case UM_REPORTERSTATE:
      // Here the record only becomes the current note; unlike UM_REMINDERPOST, it opens nothing.
      if (role != 5 && record && g_data.state) g_data.state->note = DecodeNoteRecord(record);
      ResumeBackgroundThread();
      break;
    case UM_REPORTERMESSAGE:
      // Nobody waits for this box (background_thread.h): no resume.
      if (record) ShowReporterMessage(client, TakeReporterMessage(record));
      break;
    case UM_CLIPBOARDTOFILE:
    case UM_FILETOCLIPBOARD:
      if (record) {
        // Only files inside the runtime directory, as the service checks.
        const std::string file = FileNamedByClipboardRequest(record, kNoticeRecordSize);
        if (!IsInsideRuntimeDirectory(file)) {
          LogPair("Clipboard file refused: ", file);
        } else if (msg == UM_CLIPBOARDTOFILE) {
          TransferTextFile(GetAnchorBlock(), client, 1, file);
        } else {
          const uint16_t word2 = sys::LoadU16(record + kNoteGeneralFlagsOffset);
          // For an item only the delete bit counts; for a note, killed status is enough as well. A
          // killed note with the bit clear therefore loses its file, while an item with the bit
          // clear keeps it.
          const bool remove = (word2 & kNoticeIsItem)
                                  ? (word2 & kNoticeDeleteFile) != 0
                                  : (sys::LoadI16(record + kNoteStatusOffset) == kStatusKilled || (word2 & kNoticeDeleteFile));
          TransferTextFile(GetAnchorBlock(), client, 2, file);
          // Comes after the transfer, which has to read the file first.
          if (remove) std::remove(file.c_str());
        }
      }
      ResumeBackgroundThread();
      break;
    case UM_REPORTERRESUME:
      // The same message may reach a client in role 5, where it does nothing.
      if (role == 4) ResumeBackgroundThread();
      break;
  }
  return nullptr;
}

MRESULT OnMinMaxFrame(HWND client, MPARAM mp1, MPARAM mp2) {
  const auto* swp = static_cast<const SWP*>(mp1);
  const ContextRecord context = ClientContext();
  if (swp) {
    // Asked before the default processing at the end, so it gives the state the frame is leaving.
    // That tells a restore from the icon apart from a restore from maximised, which posts none of
    // the messages below.
    const bool wasMinimised = FrameMinimised(client);
    const bool restoring = (swp->fl & (SWP_RESTORE | SWP_MAXIMIZE)) != 0;
    // Brings an open dialog back into view and makes it active once the frame has returned from
    // its icon.
    if (restoring && wasMinimised) WinPostMsg(client, UM_TIMERULEPICK, nullptr, nullptr);
    if (context.flags2 & kContext2DesktopCalendar) {
      if (swp->fl & SWP_MINIMIZE) {
        SetCalendarPlacementMode(client, 0);
        WinPostMsg(client, UM_FRAMEMINIMIZED, nullptr, nullptr);
      } else if (restoring && wasMinimised) {
        WinPostMsg(client, UM_FRAMERESTORED, nullptr, nullptr);
      }
    }
    if (ProcessRole() == 5) {
      // The clock window is released when it must stay up beside a minimised frame, and whenever
      // the frame is maximised. A plain restore ties it to the client again.
      if (((swp->fl & SWP_MINIMIZE) && (context.flags2 & kContext2ClockWhileMinimised)) ||
          (swp->fl & SWP_MAXIMIZE)) {
        SetDesktopTimeOwned(client, false);
      } else if (swp->fl & SWP_RESTORE) {
        SetDesktopTimeOwned(client, true);
      }
    }
  }
  return WinDefWindowProc(client, WM_MINMAXFRAME, mp1, mp2);
}

}  // namespace

ClientWindowData& ClientData() { return g_data; }

// Must be called before the client window is created: WM_CREATE reads the role to decide which
// panes to make.
void SetProcessRole(int role) { g_processRole.store(role); }
int ProcessRole() { return g_processRole.load(); }

// While a dialog has its own record that one is answered, otherwise the client's. The result is
// null until UM_INITCLIENT has supplied a state.
ClientState* ActiveDialogRecord() { return g_data.activeDialog ? g_data.activeDialog : g_data.state; }

// CS_CLIPCHILDREN keeps the background fill in WM_PAINT from drawing over the panes, which are
// child windows. Returns 0 on success and -1 on failure.
int RegisterClientClass(HAB hab) {
  return WinRegisterClass(hab, kClientClass, &ClientWindowProc, CS_CLIPCHILDREN, 0) ? 0 : -1;
}

// Drag messages are taken out first, before the anchor block is needed. Below, a case that breaks
// goes on to WinDefWindowProc, and one that returns keeps the message from it.
MRESULT ClientWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (IsDragLayerMessage(msg)) return HandleDragMessage(hwnd, msg, mp1, mp2);
  const HAB hab = GetAnchorBlock();
  switch (msg) {
    case WM_CREATE: {
      // A new window starts from default data, so this must come before the font sizes are stored
      // and before any pane is created that might lead back here.
      g_data = ClientWindowData{};
      SetClientWindow(hwnd);
      RegisterClientDialogServices();
      HPS hps = WinGetPS(hwnd);
      FONTMETRICS fm{};
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        g_data.charWidth = fm.lAveCharWidth;
        // The line height includes the external leading, so lines placed at this distance do not
        // touch. If no presentation space is obtained, both sizes keep their defaults.
        g_data.lineHeight = fm.lMaxBaselineExt + fm.lExternalLeading;
      }
      if (hps) WinReleasePS(hps);
      if (ProcessRole() == 5) {
        CreateClientPromptWindow(hab, hwnd);
        CreateWidgetWindow(hab, hwnd);
        CreateIconBar(hab, hwnd);
        CreateSummaryPane(hab, hwnd);
        CreateClientTimeWindow(hab, hwnd);
        CreateDesktopTimeWindow(hab, hwnd);
      }
      RegisterTimeRuleClass();
      if (ProcessRole() == 5) {
        // The frame's menus relay drops, presses and drags to the client.
        const HWND frame = WinQueryWindow(hwnd, QW_PARENT);
        for (ULONG id : {FID_MENU, FID_SYSMENU}) {
          if (HWND menu = WinWindowFromID(frame, id)) SubclassMenu(menu, &MenuSubclassProc);
        }
        WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      }
      break;
    }
    case WM_SIZE:
      // The size of a minimised frame is ignored, so g_data keeps the last real width and height.
      if (FrameMinimised(hwnd)) break;
      // Role 4 creates no panes and has nothing to lay out.
      if (ProcessRole() == 4) return nullptr;
      WinSendMsg(hwnd, UM_LAYOUTCLIENT, mp1, mp2);
      break;
    case WM_SHOW: {
      const ContextRecord context = ClientContext();
      if (SHORT1FROMMP(mp1)) {
        // Makes up for a UM_FRAMERESTORED that came while the window was still hidden and could
        // only set this flag.
        if (g_data.restorePending) WinPostMsg(hwnd, UM_FRAMERESTORED, nullptr, nullptr);
        SWP swp{};
        if (WinQueryWindowPos(GetClientFrame(), &swp) && (swp.fl & SWP_MAXIMIZE)) PostCalendarReveal();
        SetCalendarMovesWithOwner(g_data.calendarCovered ? 1 : 0);
        if (context.flags2 & kContext2ClockWhileShown) ShowDesktopTimeWindow(true);
        ShowNotePalette(true);
      } else {
        ShowDesktopTimeWindow(context.flags2 & kContext2ClockWhileMinimised);
        ShowNotePalette(false);
      }
      break;
    }
    case WM_PAINT: {
      RECTL rc;
      HPS hps = WinBeginPaint(hwnd, 0, &rc);
      if (hps) {
        FillColorRect(hps, rc, GetSchemeColor(1, 0));
        WinEndPaint(hps);
      }
      return nullptr;
    }
    case WM_MINMAXFRAME:
      return OnMinMaxFrame(hwnd, mp1, mp2);
    case WM_PRESPARAMCHANGED:
      WinSendMsg(hwnd, UM_PRESPARAMCHANGED, mp1, MPFROMHWND(hwnd));
      return nullptr;
    case WM_SUBSTITUTESTRING: {
      const std::string text = GetSubstitutionText(SHORT1FROMMP(mp1));
      SetFieldText(g_substitution, text);
      return MPFROMP(g_substitution);
    }
    case WM_FOCUSCHANGE: {
      const HWND focused = WinQueryFocus(HWND_DESKTOP);
      const ULONG flag = LONGFROMMP(mp2);
      // Acts only when focus is gained, and only when the window or the flag differs from the last
      // one recorded, so a repeated focus message does not post UM_FOCUSMOVED again.
      if (SHORT1FROMMP(mp2) && (focused != g_data.lastFocusWindow || flag != g_data.lastFocusFlag)) {
        const ULONG id = WinQueryWindowUShort(focused, QWS_ID);
        if (id >= 1 && id <= 9) WinPostMsg(hwnd, UM_FOCUSMOVED, mp1, mp2);
      }
      break;
    }
    case WM_COMMAND:
      return HandleClientCommand(hwnd, SHORT1FROMMP(mp1));
    case WM_INITMENU:
      if (ProcessRole() == 5) InitMenu(SHORT1FROMMP(mp1), HWNDFROMMP(mp2));
      return nullptr;
    case WM_MENUSELECT:
      if (SHORT1FROMMP(mp1) != 0xFFFF && g_data.menuPrompts) {
        WinPostMsg(hwnd, UM_SHOWMENUPROMPT, MPFROMSHORT(SHORT1FROMMP(mp1)), nullptr);
      }
      break;
    case WM_MENUEND: {
      ULONG id = WinQueryWindowUShort(WinQueryFocus(HWND_DESKTOP), QWS_ID);
      if (id != 0 && id != 0xFFFF) {
        // Identifiers in these ranges, and the menu's own, are posted as 0 instead: focus on
        // window 150 posts 0, on window 1050 it posts 1050.
        if ((id >= 100 && id <= 199) || id == FID_MENU || (id >= 1070 && id <= 1089)) id = 0;
        WinPostMsg(hwnd, UM_SHOWPROMPT, MPFROMLONG(id), nullptr);
        SendToSummaryPane(UM_POPUPENDED, mp1, mp2);
      }
      return nullptr;
    }
    case WM_SAVEAPPLICATION:
      // Before UM_STARTUPDONE nothing is saved, since windows still being set up would overwrite
      // the places saved earlier.
      if (ProcessRole() == 5 && g_data.startupDone) {
        SaveWindowState(hab, GetClientFrame(), 0);  // 0: what the profile says to save
        LogMessage("Saved state due to WM_SAVEAPPLICATION...");
      }
      SendCodeToService(kSystemSave);
      break;
    case WM_TIMER:
      if (OnNoticeWatchTimer(hwnd, SHORT1FROMMP(mp1))) return nullptr;
      break;
    case WM_DESTROY: {
      // The reporter ends the organizer with it. One that never connected
      // (it found another reporter's queue, or no service) was nobody's
      // reporter: it tells nothing, or it would stop a service that runs
      // with another reporter.
      const bool reporter = ProcessRole() == 4 && GetServiceConnection().open;
      if (reporter) SendCodeToService(kShutServer);
      EndBackgroundThread();
      StopTimeDisplayThread();
      StopChimePlayer();
      StopDialer();
      // The reporter gives the service time to take its ShutServer in.
      if (reporter) std::this_thread::sleep_for(std::chrono::milliseconds(2000));
      // Cleared after the threads and players have been stopped; from here on, code that asks for
      // the client window finds none to post to.
      SetClientWindow(0);
      break;
    }
    case HM_ERROR:
    case HM_HELPSUBITEM_NOT_FOUND:
    case HM_EXT_HELP_UNDEFINED:
    case HM_INFORM:
      return HandleHelpManagerMessage(hwnd, msg, mp1, mp2);
    case HM_QUERY_KEYS_HELP:
      return MPFROMSHORT(795);

    case UM_SETFOCUS:
      WinSetFocus(HWND_DESKTOP, HWNDFROMMP(mp1));
      return nullptr;
    case UM_SCHEMECHANGED:
      // The hint is 0 for scheme 1 and -1 for any other scheme.
      if (ProcessRole() == 5) SetSummarySchemeHint(GetColorSchemeIndex() == 1 ? 0 : -1);
      WinInvalidateRect(hwnd, nullptr, TRUE);
      // The month stays the same; showing it again redraws the calendar in the new colours.
      if (ProcessRole() == 5) ShowCalendarMonth(GetCalendarMonth());
      PostNotePaletteSchemeChange();
      return nullptr;
    case UM_REFRESHLOOK:
      // Capture is off while the program itself sets the menu's look, so that these changes are
      // not recorded as if the person had made them.
      SetPresParamCapture(false);
      ApplyMenuLook(GetClientFrame());
      SetPresParamCapture(true);
      return nullptr;
    case UM_STARTUPDONE:
      g_data.startupDone = true;
      return nullptr;
    case UM_INITCLIENT:
      if (mp1) InitClient(hwnd, static_cast<ClientState*>(mp1));
      return nullptr;
    case UM_FRAMEMINIMIZED:
      SetCalendarPlacementMode(hwnd, 0);
      // The 0x4000 bit means a hidden calendar. Minimising shows the calendar unless the bit is
      // set, and UM_FRAMERESTORED hides it only if it is set.
      if (!(GetWindowOptions() & 0x4000)) ShowCalendarWindow(true);
      return nullptr;
    case UM_FRAMERESTORED:
      if (WinIsWindowVisible(hwnd)) {
        g_data.restorePending = false;
        SetCalendarPlacementMode(hwnd, 1);
        if (GetWindowOptions() & 0x4000) ShowCalendarWindow(false);
        SetCalendarMovesWithOwner(g_data.calendarCovered ? 1 : 0);
        // The restored frame takes the activation back from a window of
        // its own (the floating calendar, the palette), unless a dialog
        // is up.
        const HWND frame = GetClientFrame();
        const HWND active = WinQueryActiveWindow(HWND_DESKTOP);
        // A record in g_data.activeDialog is not enough: it must also hold the handle of a window
        // that is up.
        const bool dialogUp = g_data.activeDialog && g_data.activeDialog->activeDialog;
        if (active && active != frame && !dialogUp) {
          const HWND owner = WinQueryWindow(active, QW_OWNER);
          if (owner == hwnd || owner == frame) WinSetActiveWindow(HWND_DESKTOP, frame);
        }
      } else {
        g_data.restorePending = true;
      }
      return nullptr;
    case UM_RELOADMENU:
      if (ProcessRole() == 5) ReloadMenu(hwnd);
      return nullptr;
    // A drop on a printer object names its printer in mp2 (a copy this
    // window now owns); the Print commands and the service leave it null.
    case UM_PRINTCALENDAR: {
      // Taken before the state is tested, so the copy is freed even when nothing is printed. The
      // same order holds in the two cases below.
      const std::unique_ptr<DroppedPrinter> printer = TakeDroppedPrinter(mp2);
      if (g_data.state) {
        const uint32_t start = LONGFROMMP(mp1);
        g_data.state->printKind = 3;
        // A start that is not a valid time is handed on as 0.
        g_data.state->printValue = IsValidTime(start) ? start : 0;
        PrintCalendar(hwnd, g_data.state, printer ? printer->Destination() : nullptr);
      }
      return nullptr;
    }
    case UM_PRINTDAY: {
      const std::unique_ptr<DroppedPrinter> printer = TakeDroppedPrinter(mp2);
      if (g_data.state) {
        g_data.state->printKind = 1;
        g_data.state->printValue = LONGFROMMP(mp1);
        PrintView(hwnd, g_data.state, 0, printer ? printer->Destination() : nullptr);
      }
      return nullptr;
    }
    case UM_PRINTVIEW: {
      const std::unique_ptr<DroppedPrinter> printer = TakeDroppedPrinter(mp2);
      if (g_data.state) PrintView(hwnd, g_data.state, LONGFROMMP(mp1), printer ? printer->Destination() : nullptr);
      return nullptr;
    }
    // mp2: low word non-zero asks no question; high word kUndoCut when
    // the erase is the second half of a Cut (its Undo empties the
    // clipboard, so that the note cannot come back twice).
    case UM_ERASENOTE: {
      const uint32_t note = LONGFROMMP(mp1);
      if (!note || !g_data.state) return nullptr;
      // 21 is one of the two answers that go ahead, so when mp2 asks for no question the erase
      // follows at once.
      ULONG answer = 21;
      if (SHORT1FROMMP(mp2) == 0) answer = AskQuestion(hab, hwnd, 0, -751, nullptr);
      if (answer == 21 || answer == 11) {
        const int rc = EraseNote(note, g_data.state);
        if (rc != 0) {
          LogMessage("Kill error (Delete): %d", rc);
        } else {
          // Set only after a successful erase; a failed one leaves the earlier undo kind as it
          // was.
          SetUndoKind(SHORT2FROMMP(mp2) == kUndoCut ? kUndoCut : kUndoDelete);
        }
      }
      return nullptr;
    }
    case UM_ADDNOTE:
      if (g_data.state) {
        // Bit 2 of mp2 asks for a note with the day as its unit. The high word of mp2 is passed
        // through unchanged.
        AddNoteFromView(hwnd, g_data.state, 1, (LONGFROMMP(mp2) & 2) ? kUnitDay : 0, LONGFROMMP(mp1), 0,
                        SHORT2FROMMP(mp2));
      }
      return nullptr;
    case UM_SHOWSCHEDULE:
      if (g_data.state) {
        const ULONG unit = LONGFROMMP(mp1);
        const uint32_t around = LONGFROMMP(mp2);
        // A unit outside 2 to 10 becomes the day: 7 is kept, while 0 and 12 both give kUnitDay. An
        // invalid time is likewise replaced by the present.
        g_data.state->viewUnit = static_cast<uint8_t>(unit >= 2 && unit <= 10 ? unit : kUnitDay);
        OpenSchedule(hwnd, g_data.state, 2, IsValidTime(around) ? around : static_cast<uint32_t>(sys::Now()), 0);
      }
      return nullptr;
    case UM_REVISENOTE:
      if (g_data.state) {
        // Set before the lookup, which receives the same state.
        g_data.state->entryMode = static_cast<int32_t>(LONGFROMMP(mp2));
        int found = 0;
        const int rc = LookUpNote(hwnd, LONGFROMMP(mp1), &found, g_data.state);
        if (rc != 0) LogMessage("Lookup error (revise): %d", rc);
      }
      return nullptr;
    case UM_REMINDERPOST:
    case UM_REPORTERSTATE:
    case UM_REPORTERMESSAGE:
    case UM_CLIPBOARDTOFILE:
    case UM_FILETOCLIPBOARD:
    case UM_REPORTERRESUME:
      // These message numbers also serve for dropped files, told apart by both words of mp2. The
      // test must come first, because ReporterNotice would read the file name in mp1 as a note
      // record.
      if (SHORT1FROMMP(mp2) == 1 &&
          (SHORT2FROMMP(mp2) == kDroppedFileOfSource || SHORT2FROMMP(mp2) == kDroppedFileRendered)) {
        // A file dropped from another program; the drop's copy of its name
        // is ours to free.
        char* name = static_cast<char*>(PVOIDFROMMP(mp1));
        if (name) {
          if (AddNoteFromDroppedFile(hab, name, SHORT2FROMMP(mp2) == kDroppedFileRendered) != 0) {
            ShowErrorMessage(hab, hwnd, 0, -622, nullptr);
          }
          delete[] name;
        }
        return nullptr;
      }
      return ReporterNotice(hwnd, msg, mp1);
    case UM_VIEWTITLE:
      SetTaskListEntry(GetClientFrame(), MakeWindowTitle(1000), GetCurrentGroupName());
      return nullptr;
    case UM_AFTERREQUEST:
      // The date is checked after request 44 or when no request is named, and not before
      // UM_INITCLIENT has set the role.
      if ((SHORT1FROMMP(mp1) == 44 || mp1 == nullptr) && g_data.role != 0) CheckDateRollover(g_data.role);
      if (SHORT1FROMMP(mp1) == 27) SetChooseNoteState(SHORT1FROMMP(mp2));
      return nullptr;
    case UM_CONTEXTAPPLIED:
      // The second half of a call made on another thread; here ApplyContextSettings finds itself
      // on the window thread and applies the settings directly.
      ApplyContextSettings(static_cast<int>(LONGFROMMP(mp1)));
      return nullptr;
    case UM_ASKVIEWAGAIN:
      // The keeper's view of this client was lost (the service that ended
      // took it along) or fell behind (pushes dropped while the process
      // read nothing): the current view is asked for again, and the pane
      // shows what the keeper holds now.
      if (g_data.role == 5) {
        SummaryRequest request;
        SummaryKind kind = 0;
        GetSummaryRequest(&request, &kind);
        const int rc = RequestSummary(request, kind);
        if (rc != 0) LogMessage("Summary request error (view asked again): %d", rc);
      }
      return nullptr;
    case UM_DIALOGOPENED:
    case UM_DIALOGCLOSED:
    case UM_QUERYACTIVEDIALOG:
    case UM_SHOWPROMPT:
    case UM_SHOWMENUPROMPT:
    case UM_DIALOGCONTROL:
    case UM_FOCUSMOVED:
    case UM_FIELDLEFT:
    case UM_TIMETEXT:
      return HandleDialogMessage(hwnd, msg, mp1, mp2);
    case UM_HELPFORID:
      if (!IsHelpEnabled()) {
        ShowErrorMessage(hab, hwnd, 0, -999, nullptr);
      } else if (mp1) {
        DisplayHelpPanel(static_cast<LONG>(LONGFROMMP(mp1)));
      }
      return nullptr;
    case UM_REFRESHALLLOOKS:
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      RefreshClientTimeColors();
      RefreshClientPromptColors();
      RefreshWidgetColors();
      RefreshIconBarColors();
      RefreshSummaryColors();
      RefreshSummaryGraphColors();
      RefreshSummaryMonthColors();
      RefreshCalendarColors();
      RefreshNotePaletteColors();
      return nullptr;
    case UM_LAYOUTCLIENT:
      LayoutClient(hwnd, mp1, mp2);
      return nullptr;
    case UM_PRESPARAMCHANGED: {
      const HWND window = HWNDFROMMP(mp2);
      const bool menu = window && WinQueryWindowUShort(window, QWS_ID) == FID_MENU;
      int colour = 0, font = 0;
      CapturePresParamChange(window, menu ? 4 : 1, -1, LONGFROMMP(mp1), &colour, &font);
      // A change to a menu is captured but needs no refresh of the panes, which do not take their
      // look from it.
      if ((colour || font) && !menu) {
        WinPostMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
        RefreshClientTimeColors();
        RefreshClientPromptColors();
        RefreshWidgetColors();
        RefreshIconBarColors();
      }
      return nullptr;
    }
    case UM_FINDTEXT:
      // The text is remembered, so a later request without one searches for the same text again.
      if (mp2) g_data.findText = static_cast<const char*>(mp2);
      // With nothing to look for, the search still runs if bit 1 of mp1 is set; otherwise the
      // prompt is reset and no search is made.
      if (!g_data.findText.empty() || (LONGFROMMP(mp1) & 1)) {
        if (g_data.state) FindNoteText(hwnd, g_data.state, &g_data.findText, LONGFROMMP(mp1));
      } else {
        WinPostMsg(hwnd, UM_SHOWPROMPT, nullptr, nullptr);
      }
      return nullptr;
    case UM_FINDRESULT:
      if (mp2) SetSubstitutionText(1, static_cast<const char*>(mp2));
      PostPromptHint(mp1 ? 6101 : 6102, 0);
      return nullptr;
    case UM_CLEARPOPUPTARGET:
      g_data.popupTarget = false;
      return nullptr;
    case UM_SUMMARYSHOWN:
      ShowWidgetButtons(GetSummaryKind() == 2);
      return nullptr;
    case UM_CALENDARMOVED: {
      // While the frame is minimised the overlap says nothing about the layout, so the last answer
      // is kept.
      if (FrameMinimised(hwnd)) return nullptr;
      const bool covered = CalendarOverlapsWindow(hab, hwnd);
      // The calendar reports many moves, but the panes are laid out again only when it begins or
      // ceases to overlap the window. The flag is stored first because the layout reads it.
      if (covered != g_data.calendarCovered) {
        g_data.calendarCovered = covered;
        SetCalendarMovesWithOwner(covered ? 1 : 0);
        WinPostMsg(hwnd, UM_LAYOUTPANES, nullptr, nullptr);
      }
      return nullptr;
    }
    case UM_LAYOUTPANES:
      LayoutPanes(hwnd);
      return nullptr;
    case UM_TIMERULEPICK: {
      ClientState* active = g_data.activeDialog;
      if (active && active->activeDialog) {
        SWP swp{};
        // A dialog whose lower left corner lies off the screen to the left or below is moved back
        // near the client window before it is activated.
        if (WinQueryWindowPos(active->activeDialog, &swp) && (swp.x < 0 || swp.y < 0)) {
          PositionWindowNear(active->activeDialog, hwnd, 500, 500);
        }
        // Only a dialog owned by the client or its frame is activated; one that belongs to another
        // window leaves the activation where it is.
        const HWND owner = WinQueryWindow(active->activeDialog, QW_OWNER);
        if (owner == hwnd || owner == GetClientFrame()) WinSetActiveWindow(HWND_DESKTOP, active->activeDialog);
      }
      break;
    }
    case UM_RENDERTOFILE:
      return SendToSummaryPane(msg, mp1, mp2);
    case WM_BEGINDRAG:
    case kRelayedBeginDrag:
    case DM_DRAGOVER:
    case DM_DRAGLEAVE:
    case DM_DROP:
    case DM_DROPHELP:
      // The client window drags the current view and takes drops as a view.
      return RunWindowDrag(hwnd, WindowDragMessage(msg), mp1, kDragView, static_cast<uint32_t>(-1), std::string());
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// Sees the frame's messages before its original procedure does. Cases that break continue to that
// procedure, and those that return end here.
MRESULT ClientFrameSubclassProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  const HWND client = WinWindowFromID(hwnd, FID_CLIENT);
  switch (msg) {
    case WM_ADJUSTWINDOWPOS: {
      const auto* swp = static_cast<const SWP*>(mp1);
      // The new position has not been applied yet when this message comes, so this is the state
      // before the change.
      const bool maximized = IsFrameMaximized();
      // toolsAside survives a minimise in between. Maximise sets it, minimising from there
      // captures nothing, and the restore finds it still set and puts the old places back,
      // although the frame is no longer maximised by then.
      if (swp && (swp->fl & SWP_RESTORE) && (maximized || g_data.toolsAside)) {
        // Back from maximized (also by way of minimized): the tool windows
        // return to the places they had before the maximize; where the
        // maximized window has them is no place to capture.
        g_data.toolsAside = false;
        PutBackCalendarPlacement(client);
        PutBackNotePalettePlacement();
      } else if (swp && (swp->fl & SWP_MAXIMIZE) && !maximized && !g_data.toolsAside) {
        // The places are kept before the maximise takes effect, while the tool windows still stand
        // where the person left them.
        KeepCalendarPlacementAside(client);
        KeepNotePalettePlacementAside();
        g_data.toolsAside = true;
        // Once maximized, the calendar is kept in the client window (the
        // palette is by its next placement, after the layout).
        PostCalendarReveal();
      } else if (swp && (swp->fl & (SWP_SIZE | SWP_MINIMIZE | SWP_MAXIMIZE)) && !maximized && !g_data.toolsAside) {
        // An ordinary resize or minimise records the present places, which are the ones to
        // remember as long as no maximise is in force.
        CaptureCalendarPlacement(client);
        CaptureNotePalettePlacement(1);
      }
      // Posted, not sent, because the overlap with the calendar can be tested only once the frame
      // has really moved.
      if (swp && (swp->fl & (SWP_MOVE | SWP_SIZE))) WinPostMsg(client, UM_CALENDARMOVED, nullptr, nullptr);
      // The calendar stops following its owner while the frame is an icon; UM_FRAMERESTORED sets
      // this again from calendarCovered.
      if (swp && (swp->fl & SWP_MINIMIZE)) SetCalendarMovesWithOwner(0);
      break;
    }
    case WM_PRESPARAMCHANGED:
      // The client gets the frame's handle in mp2, so that it can tell this change from one of its
      // own.
      if (mp1 == nullptr) WinSendMsg(client, UM_PRESPARAMCHANGED, nullptr, MPFROMHWND(hwnd));
      break;
    case WM_MENUSELECT: {
      const USHORT id = SHORT1FROMMP(mp1);
      // Only these identifiers are copied to the client, which shows their prompt; the frame's own
      // procedure still receives the message as well.
      if ((id >= 0x8000 && id <= 0x8004) || id == 0x8007 || id == 0x8008 || id == 0x8011) {
        WinPostMsg(client, msg, mp1, mp2);
      }
      break;
    }
    case WM_MENUEND:
      if (SHORT1FROMMP(mp1) == FID_SYSMENU || SHORT1FROMMP(mp1) == 0x8004) WinPostMsg(client, msg, mp1, mp2);
      break;
    case HM_ERROR:
    case HM_HELPSUBITEM_NOT_FOUND:
    case HM_EXT_HELP_UNDEFINED:
    case HM_INFORM:
      return HandleHelpManagerMessage(hwnd, msg, mp1, mp2);
    case HM_QUERY_KEYS_HELP:
      return MPFROMSHORT(795);
    case UM_PRESPARAMCHANGED: {
      const HWND child = HWNDFROMMP(mp2);
      const ULONG id = child ? WinQueryWindowUShort(child, QWS_ID) : 0;
      // Changes reported for a child other than the two menus end here.
      if (id != FID_MENU && id != FID_SYSMENU) return nullptr;
      break;
    }
    case UM_DRAGCHILD:
      g_dragFromSystemMenu = SHORT1FROMMP(mp2) == FID_SYSMENU;
      return nullptr;
    case kRelayedBeginDrag:
      // A drag begun on the system menu goes on to the original procedure; one begun on another
      // child is dropped.
      if (!g_dragFromSystemMenu) return nullptr;
      break;
    default:
      break;
  }
  // Until SubclassClientFrame has stored the original procedure, for instance for a message that
  // arrives during the subclassing itself, the default one answers.
  return g_frameProc ? g_frameProc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// One static holds the original procedure, so this serves a single frame per process and must be
// called once: a second call would store this procedure as its own predecessor and make it call
// itself without end.
void SubclassClientFrame(HWND frame) { g_frameProc = WinSubclassWindow(frame, &ClientFrameSubclassProc); }

}  // namespace olm
