// The message trace: a line for every message posted to, sent to or
// dispatched to the windows being watched, to debug a window.
//
// Switched on from the environment: ZORVEL_GUI_TRACE holds "all" (every
// window) or a comma-separated list of window class names (a program's
// class, or "#1" for frames, "#3" for buttons, ...); WinInitialize reads
// it. Lines go to standard error, "gui-trace: " first, unless a test sets
// a sink. A line reads
//   post|send|dispatch CLASS:ID MESSAGE mp1 mp2
// with the message by name (message_table.h), the parameters in hex and
// "ptr" for a parameter that carries a pointer (its value differs from run
// to run); a post of a sent-only message ends in " (sent-only)".
//
// Off, the trace costs one atomic load per message.
#ifndef PLATFORM_GUI_CORE_MESSAGE_TRACE_H_
#define PLATFORM_GUI_CORE_MESSAGE_TRACE_H_

#include <functional>
#include <string>

#include "platform/gui/core/pm_types.h"

namespace gui {

inline constexpr const char* kMessageTraceVariable = "ZORVEL_GUI_TRACE";

// Watches what `spec` names (the variable's syntax); null or "" stops the
// trace.
void ConfigureMessageTrace(const char* spec);
// ConfigureMessageTrace with the environment's value.
void ConfigureMessageTraceFromEnvironment();

// Where lines go; an empty function restores standard error.
void SetMessageTraceSink(std::function<void(const std::string&)> sink);

enum class TraceKind { kPost, kSend, kDispatch };
// Called by the queue at each post, send and dispatch (not holding the
// tree lock).
void TraceMessage(TraceKind kind, HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_MESSAGE_TRACE_H_
