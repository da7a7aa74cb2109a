// Standard controls inside the client's windows, made part of its look and
// behaviour: push buttons, static texts, containers, value sets and menus
// get window procedures of the client's own that relay dropped fonts and
// colours, mouse presses, context-menu requests and drag messages to their
// parent (as the private messages of client_vocabulary.h), paint static
// texts and container backgrounds in the colour scheme, and give containers
// a type-ahead search.
//
// All controls of a class share their class's procedure, so one stored
// previous procedure per class serves them all. Window word 0 of buttons,
// statics and containers holds a 16-bit value given when subclassing: the
// colour area for statics and containers, a logical control id (for help
// and hints) for buttons. Everything runs on the window thread.
#ifndef CLIENT_TOOLKIT_CONTROL_SUBCLASS_H_
#define CLIENT_TOOLKIT_CONTROL_SUBCLASS_H_

#include "platform/gui/pm.h"

namespace olm {

// Installing: replaces the window's procedure with `procedure` (the
// class's procedure below, or a caller's own that passes on to it), keeps
// the previous one (for menus only the first ever given), and, for
// buttons, statics and containers, sets window word 0 to `value` (also
// when the replacement failed). 0, or -1 when it failed (logged).
int SubclassButton(HWND window, PFNWP procedure, USHORT value);
int SubclassStatic(HWND window, PFNWP procedure, USHORT value);
int SubclassContainer(HWND window, PFNWP procedure, USHORT value);
int SubclassValueSet(HWND window, PFNWP procedure);
int SubclassMenu(HWND window, PFNWP procedure);

// Passing on: calls the class's stored previous procedure.
MRESULT SubclassButton(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SubclassStatic(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SubclassContainer(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SubclassValueSet(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT SubclassMenu(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);

// The classes' procedures.
MRESULT ButtonSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT StaticSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ContainerSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT ValueSetSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT MenuSubclassProc(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2);

// Option 1 is the containers' type-ahead search (on at start): typed
// characters within 2 seconds of each other build a text (at most 98
// characters; Backspace shortens it) that is posted to the container's
// owner as UM_FINDTEXT (0, text). Other option numbers give -1.
int QueryTypeAheadOption(int option, int* value);
int SetTypeAheadOption(int option, int value);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_CONTROL_SUBCLASS_H_
