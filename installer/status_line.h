// The installer's status line: the prompt-line window (class
// "Zorvel.ClientPrompt", child 1022) along the bottom of the main window.
// It shows the run's status texts and, for the focused control, the
// installer's own prompt help (GetPromptHelpText). Unlike the client's
// prompt line it takes no colour refresh and passes no presentation
// parameters on; it lies at x 0, y 0 over the parent's full width, one and
// a half text lines high, without a border.
//
// Promises: PostStatusText may be called from any thread; the text is
// copied, so the caller may rewrite its buffer at once.
#ifndef INSTALLER_STATUS_LINE_H_
#define INSTALLER_STATUS_LINE_H_

#include <string>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr ULONG ID_STATUSLINE = 1022;

// The prompt help of a control or system-menu command; empty for others.
std::string GetPromptHelpText(ULONG id);

MRESULT PromptWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

HWND CreateStatusLine(HAB hab, HWND parent);
void PostStatusLinePlace(HWND parent);
void PostStatusHint(ULONG id);
void PostStatusText(const std::string& text);
// The text shown now (tests).
std::string StatusLineText();

}  // namespace olm

#endif  // INSTALLER_STATUS_LINE_H_
