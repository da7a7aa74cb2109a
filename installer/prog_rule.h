// The progress ruler: a horizontal control of class `Zorvel.ProgRule` that
// shows a percent scale with ticks and labels, a caption above it and an
// inverted bar for the part of the work that is done. Between reports the
// bar advances once a second from an estimate of the work's length; each
// report corrects the bar and the estimate (prog_rule_state.h holds the
// arithmetic).
//
// The holder's operations take the parent and the ruler's id (negative:
// 2057) and do nothing when no such ruler exists. The posting ones may be
// called from any thread; the ruler handles the posts in their order.
#ifndef INSTALLER_PROG_RULE_H_
#define INSTALLER_PROG_RULE_H_

#include "platform/gui/pm.h"

namespace olm {

inline constexpr const char* kProgRuleClass = "Zorvel.ProgRule";
inline constexpr ULONG ID_PROGRULE = 2057;
inline constexpr ULONG kProgRuleTimerId = 207;

inline constexpr ULONG UM_PR_SETRANGE = 4176;
inline constexpr ULONG UM_PR_SETCOLORAREA = 4178;
inline constexpr ULONG UM_PR_SETOPTIONS = 4180;
inline constexpr ULONG UM_PR_SETCAPTION = 4181;
inline constexpr ULONG UM_PR_QUERYOPTIONS = 4190;
inline constexpr ULONG UM_PR_STARTTIMED = 4286;
inline constexpr ULONG UM_PR_STOPTIMED = 4287;
inline constexpr ULONG UM_PR_TIMEDSTEP = 4288;
inline constexpr ULONG UM_PR_FLAGON = 4289;
inline constexpr ULONG UM_PR_FLAGOFF = 4290;
inline constexpr ULONG UM_PR_SETPOSITION = 4796;
inline constexpr ULONG UM_PR_LAYOUT = 4797;
inline constexpr ULONG UM_PR_SETLAYOUT = 4799;
inline constexpr ULONG UM_PR_RESCALE = 4800;

MRESULT ProgRuleWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

BOOL RegisterProgRuleClass(HAB hab);
// Creates a hidden ruler of size 0 as child 2057 of `parent` and places it.
HWND CreateProgRule(HAB hab, HWND parent);
int PlaceProgRule(HWND parent, LONG id);
int SetProgRuleGeometry(HWND parent, LONG id, LONG x, LONG y, LONG cx, LONG cy);
BOOL ShowProgRule(HWND parent, LONG id, BOOL show);
int SetupProgRule(HWND parent, LONG id, ULONG rangeStart, ULONG rangeEnd, LONG colorArea);
int SetProgRuleBar(HWND parent, LONG id, ULONG start, ULONG end);
int StartProgRule(HAB hab, HWND parent, LONG id, ULONG start, ULONG estimatedSeconds);
// -1 for the position or the estimate leaves that value out.
int SetProgRulePosition(HAB hab, HWND parent, LONG id, LONG position, LONG estimatedSeconds);
int HoldProgRule(HAB hab, HWND parent, LONG id);
int ResumeProgRule(HAB hab, HWND parent, LONG id);
// -1 keeps the bar's end.
int StopProgRule(HAB hab, HWND parent, LONG id, LONG end);

}  // namespace olm

#endif  // INSTALLER_PROG_RULE_H_
