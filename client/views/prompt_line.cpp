// The prompt line ("Zorvel.ClientPrompt", child 1022 of the client
// window): one line at the bottom of the main window showing the hint of
// the focused control or the selected menu item, or a given text. The
// installer uses the same class for its step texts.
//
// A text posted with PostPromptText is copied (bounded) when it is posted:
// the poster may reuse or free its buffer at once, and the window thread
// reads the copy under the module's lock.
#include <cstring>
#include <mutex>
#include <string>

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/color_drawing.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/presparam_capture.h"
#include "client/toolkit/string_loading.h"
#include "client/views/client_views.h"
#include "client/views/hint_texts.h"
#include "client/views/pane_geometry.h"
#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

constexpr int kPromptArea = 1;
constexpr int kFontWindowKind = 1;
constexpr int kFontElement = 2;
constexpr size_t kPromptTextLimit = 255;

// The mutex guards all the other members. A posted text waits in `posted` and reaches `text`, the
// one that is painted, when its message is handled.
struct PromptState {
  std::mutex mu;
  HWND window = 0;
  std::string text = "  ";
  std::string posted;  // the last posted text, waiting for its message
  PaneLayout layout;
};

PromptState& Prompt() {
  static PromptState s;
  return s;
}

// Null gives an empty string. strnlen reads at most 255 characters, so a longer buffer needs no
// terminator within that range.
std::string Bounded(const char* text) {
  if (!text) return std::string();
  return std::string(text, strnlen(text, kPromptTextLimit));
}

// Capture is off while the font is set and then returns to its earlier state, so a refresh made
// with capture already off leaves it off.
void RefreshLook(HWND hwnd) {
  const bool capture = IsPresParamCaptureOn();
  SetPresParamCapture(false);
  SetWindowFont(hwnd, kFontWindowKind, kFontElement);
  SetPresParamCapture(capture);
  WinInvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd) {
  HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  RECTL rc{};
  WinQueryWindowRect(hwnd, &rc);
  std::string text;
  {
    // The text is copied out so that drawing runs without the lock and does not hold up a thread
    // that posts a text.
    std::lock_guard<std::mutex> lock(Prompt().mu);
    text = Prompt().text;
  }
  DrawColorText(hps, -1, text.c_str(), &rc, GetSchemeColor(kPromptArea, 2), GetSchemeColor(kPromptArea, 0),
                DT_LEFT | DT_VCENTER | DT_ERASERECT | DT_WORDBREAK | DT_MNEMONIC);
  WinEndPaint(hps);
}

MRESULT ClientPromptWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  PromptState& s = Prompt();
  switch (msg) {
    case WM_CREATE: {
      // The font is set first, by a synchronous send, so that the metrics read below belong to it.
      WinSendMsg(hwnd, UM_REFRESHLOOK, nullptr, nullptr);
      FONTMETRICS fm{};
      HPS hps = WinGetPS(hwnd);
      if (hps && GpiQueryFontMetrics(hps, sizeof fm, &fm)) {
        std::lock_guard<std::mutex> lock(s.mu);
        // The default height is one and a half lines: a line of 16 gives 24. With the other
        // defaults (x 0, y 0, cx -1) this makes a strip across the parent's full width at its
        // bottom, until a set-layout message replaces the whole layout.
        s.layout.cy = static_cast<SHORT>(fm.lMaxBaselineExt + fm.lMaxBaselineExt / 2);
      }
      if (hps) WinReleasePS(hps);
      break;
    }
    case WM_PAINT:
      Paint(hwnd);
      return nullptr;
    case UM_PROMPT_SHOWHINT: {
      // The hint is fetched before the lock is taken, so only the assignment happens under it.
      const std::string hint = GetControlHintText(SHORT1FROMMP(mp1), static_cast<int>(SHORT1FROMMP(mp2)));
      {
        std::lock_guard<std::mutex> lock(s.mu);
        s.text = hint;
      }
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    }
    case UM_PROMPT_SETTEXT: {
      {
        std::lock_guard<std::mutex> lock(s.mu);
        // There is one slot for posted texts. When two are posted before the first message is
        // handled, both messages show the later one.
        s.text = s.posted;
      }
      WinInvalidateRect(hwnd, nullptr, FALSE);
      return nullptr;
    }
    case UM_PROMPT_SETLAYOUT: {
      std::lock_guard<std::mutex> lock(s.mu);
      s.layout = PaneLayoutFromParams(mp1, mp2);
      return nullptr;
    }
    case UM_PROMPT_LAYOUT: {
      PaneLayout layout;
      {
        // The layout is copied and the lock released before the window moves. WinSetWindowPos can
        // send messages back into this procedure, and a handler that locks the same non-recursive
        // mutex would then hang.
        std::lock_guard<std::mutex> lock(s.mu);
        layout = s.layout;
      }
      // With sizeOnly set the default width and height are not used, so zeros are passed.
      ApplyPaneLayout(hwnd, HWNDFROMMP(mp1), layout, 0, 0, true, false);
      return nullptr;
    }
    case UM_REFRESHLOOK:
      RefreshLook(hwnd);
      return nullptr;
    case WM_PRESPARAMCHANGED:
      WinSendMsg(WinQueryWindow(hwnd, QW_PARENT), UM_PRESPARAMCHANGED, mp1, MPFROMHWND(hwnd));
      break;
    case WM_DESTROY: {
      std::lock_guard<std::mutex> lock(s.mu);
      // The comparison keeps the destruction of one prompt window from clearing the handle of
      // another created since.
      if (s.window == hwnd) s.window = 0;
      break;
    }
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

HWND PromptWindow() {
  std::lock_guard<std::mutex> lock(Prompt().mu);
  return Prompt().window;
}

}  // namespace

HWND CreateClientPromptWindow(HAB hab, HWND client) {
  WinRegisterClass(hab, kClientPromptClass, &ClientPromptWindowProc, CS_CLIPSIBLINGS, 0);
  // The window starts with zero size and gets its place from the layout message posted below. The
  // handle is stored before that post, because PostClientPromptPlace looks it up and does nothing
  // while it is 0.
  const HWND w = WinCreateWindow(client, kClientPromptClass, "", WS_VISIBLE, 0, 0, 0, 0, client, HWND_TOP,
                                 ID_CLIENTPROMPT, nullptr, nullptr);
  if (!w) return 0;
  {
    std::lock_guard<std::mutex> lock(Prompt().mu);
    Prompt().window = w;
  }
  PostClientPromptPlace(client);
  return w;
}

void PostClientPromptPlace(HWND client) {
  if (const HWND w = PromptWindow()) WinPostMsg(w, UM_PROMPT_LAYOUT, MPFROMHWND(client), nullptr);
}

void PostClientPromptGeometry(HWND client, LONG x, LONG y, LONG cx, LONG cy) {
  PostPaneGeometry(client, PromptWindow(), UM_PROMPT_SETLAYOUT, UM_PROMPT_LAYOUT, x, y, cx, cy);
}

void ShowClientPromptWindow(bool show) {
  if (const HWND w = PromptWindow()) WinShowWindow(w, show);
}

void RefreshClientPromptColors() {
  // Sent, not posted, so the new look is in effect when this returns.
  if (const HWND w = PromptWindow()) WinSendMsg(w, UM_REFRESHLOOK, nullptr, nullptr);
}

void PostPromptHint(ULONG id, ULONG hintType) {
  if (const HWND w = PromptWindow()) WinPostMsg(w, UM_PROMPT_SHOWHINT, MPFROMLONG(id), MPFROMLONG(hintType));
}

void PostPromptText(const char* text) {
  PromptState& s = Prompt();
  HWND w = 0;
  {
    // The text is stored before its message is posted, so the handler finds it there. The post
    // itself is made after the lock is released.
    std::lock_guard<std::mutex> lock(s.mu);
    w = s.window;
    s.posted = Bounded(text);
  }
  if (w) WinPostMsg(w, UM_PROMPT_SETTEXT, nullptr, nullptr);
}

// Returns the text being shown; one that is posted but not yet handled is not seen here.
std::string QueryPromptText() {
  std::lock_guard<std::mutex> lock(Prompt().mu);
  return Prompt().text;
}

}  // namespace olm
