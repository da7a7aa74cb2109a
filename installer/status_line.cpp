/*
 * Runs a one-line text window whose content is changed by posted messages. The Post functions read
 * g_line and queue a message; PromptWndProc then stores the text through SetText, and the next
 * WM_PAINT draws it. g_line is zero before CreateStatusLine and after WM_DESTROY, and the Post
 * functions do nothing then. Hints and status texts share one string, so the later one replaces
 * the earlier.
 */
#include "installer/status_line.h"

#include <atomic>
#include <mutex>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"

namespace olm {

namespace {

// Atomic because PostStatusText may read it on another thread while the window is being destroyed.
std::atomic<HWND> g_line{0};
std::mutex g_textLock;
std::string g_text;  // guarded by g_textLock
LONG g_lineHeight = 0;

struct HelpText {
  ULONG id;
  const char* text;
};

constexpr HelpText kHelpTexts[] = {
    {1, "  Complete the current dialog."},
    {9, "  Complete the current dialog."},
    {11, "  Complete the current dialog."},
    {2, "  Cancel the current dialog."},
    {12, "  Cancel the current dialog."},
    {6, "  Confirm that the requested action should be performed."},
    {7, "  Do not perform the requested action."},
    {22, "  Do not perform the requested action."},
    {14, "  Display help information about the current field."},
    {81, "  Display help information about the current field."},
    {43, "  Use \x18\x19 to select help topic (then press Enter)."},
    {44, "  Cancel the display of help information."},
    {45, "  Display the highlighted help topic."},
    {871, "  Continue with installation process."},
    {872, "  Exit program without installing Zorvel."},
    {881, "  Drive which contains Zorvel Installation Disk."},
    {882, "  Drive and path where Zorvel will be installed."},
    {891, "  Start OLM Service Process when you log in."},
    {892, "  Do not start OLM Service Process when you log in."},
    {921, "  Please Wait..."},
    {0x8000, "  Change window size."},
    {0x8001, "  Change window position."},
    {0x8002, "  Reduce window to icon."},
    {0x8003, "  Enlarge window to full size."},
    {0x8004, "  Close window (or cancel dialog)."},
    {0x8007, "  Move, size, or close window."},
    {0x8008, "  Restore window to normal size."},
    {0x8011, "  Switch to another running program."},
};

// The lock is let go before the invalidation, because WM_PAINT takes the same mutex and one thread
// cannot lock it twice.
void SetText(HWND hwnd, const std::string& text) {
  {
    std::lock_guard<std::mutex> lock(g_textLock);
    g_text = text;
  }
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

}  // namespace

// An unknown id yields an empty text, so a hint for a control without help blanks the line.
std::string GetPromptHelpText(ULONG id) {
  for (const HelpText& entry : kHelpTexts) {
    if (entry.id == id) return entry.text;
  }
  return std::string();
}

MRESULT PromptWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  switch (msg) {
    case WM_CREATE: {
      HPS hps = WinGetPS(hwnd);
      FONTMETRICS fm{};
      if (hps) {
        GpiQueryFontMetrics(hps, sizeof(fm), &fm);
        WinReleasePS(hps);
      }
      // Integer halves: a font 15 high gives 15 + 7 = 22. Without a presentation space the zeroed
      // metrics give 0.
      g_lineHeight = fm.lMaxBaselineExt + fm.lMaxBaselineExt / 2;
      break;
    }
    case WM_PAINT: {
      RECTL update;
      HPS hps = WinBeginPaint(hwnd, 0, &update);
      if (hps) {
        RECTL all;
        WinQueryWindowRect(hwnd, &all);
        // Copied so that the lock is not held while drawing.
        std::string text;
        {
          std::lock_guard<std::mutex> lock(g_textLock);
          text = g_text;
        }
        // DT_ERASERECT fills the rectangle first, so nothing of a longer earlier text remains.
        DrawColorText(hps, -1, text.c_str(), &all, GetSchemeColor(1, 2), GetSchemeColor(1, 0),
                      DT_LEFT | DT_VCENTER | DT_ERASERECT | DT_WORDBREAK | DT_MNEMONIC);
        WinEndPaint(hps);
      }
      return nullptr;
    }
    case UM_PROMPT_SHOWHINT:
      SetText(hwnd, GetPromptHelpText(SHORT1FROMMP(mp1)));
      return nullptr;
    case UM_PROMPT_SETTEXT: {
      // The text travels as a copy of its own, which the line now owns.
      std::string* text = static_cast<std::string*>(PVOIDFROMMP(mp1));
      SetText(hwnd, text ? *text : std::string());
      delete text;
      return nullptr;
    }
    case UM_PROMPT_LAYOUT: {
      HWND parent = HWNDFROMMP(mp1);
      RECTL r{};
      WinQueryWindowRect(parent, &r);
      // The origin is the lower left corner, so y 0 is the parent's bottom edge. The width is
      // taken from the parent at this moment, so the message must be posted again after a resize.
      WinSetWindowPos(hwnd, HWND_BOTTOM, 0, 0, r.xRight - r.xLeft, g_lineHeight, SWP_MOVE | SWP_SIZE | SWP_ZORDER);
      return nullptr;
    }
    case WM_DESTROY:
      g_line = 0;
      break;
    default:
      break;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// The window starts with no size. g_line must be set before PostStatusLinePlace, which reads it to
// post the message that gives the line its place. If creation fails, nothing is posted.
HWND CreateStatusLine(HAB hab, HWND parent) {
  WinRegisterClass(hab, kClientPromptClass, &PromptWndProc, CS_SIZEREDRAW, 4);
  HWND line = WinCreateWindow(parent, kClientPromptClass, "", WS_VISIBLE, 0, 0, 0, 0, parent, HWND_BOTTOM,
                              ID_STATUSLINE, nullptr, nullptr);
  g_line = line;
  PostStatusLinePlace(parent);
  return line;
}

void PostStatusLinePlace(HWND parent) {
  HWND line = g_line;
  if (line) WinPostMsg(line, UM_PROMPT_LAYOUT, MPFROMHWND(parent), nullptr);
}

void PostStatusHint(ULONG id) {
  HWND line = g_line;
  if (line) WinPostMsg(line, UM_PROMPT_SHOWHINT, MPFROMLONG(id), nullptr);
}

void PostStatusText(const std::string& text) {
  HWND line = g_line;
  if (!line) return;
  // The copy belongs to this function until the post succeeds; after that PromptWndProc deletes
  // it.
  auto* copy = new std::string(text);
  if (!WinPostMsg(line, UM_PROMPT_SETTEXT, MPFROMP(copy), nullptr)) delete copy;
}

// A posted text appears here once its message is handled, even if it is not painted yet.
std::string StatusLineText() {
  std::lock_guard<std::mutex> lock(g_textLock);
  return g_text;
}

}  // namespace olm
