// The anchor block calls, and the layer's start on the first thread that
// initialises: the backend, the root windows, the classes of the libraries
// above and the message trace, once per process.
#include <atomic>
#include <mutex>

#include "platform/gui/core/backend_internal.h"
#include "platform/gui/core/hooks.h"
#include "platform/gui/core/input_internal.h"
#include "platform/gui/core/message_trace.h"
#include "platform/gui/core/system_classes.h"
#include "platform/gui/core/thread_queue.h"
#include "platform/gui/core/window.h"

namespace gui {
namespace {

std::mutex g_init_mu;
std::atomic<HAB> g_next_hab{1};

// A second thread that initialises meanwhile waits here until the root
// windows and the classes exist.
void StartLayerOnce() {
  std::lock_guard<std::mutex> lk(g_init_mu);
  if (!StartBackendOnce()) return;
  SetKeyTargetQuery(&KeyboardTarget);
  CreateRootWindows();
  RunClassRegistrars();
  ConfigureMessageTraceFromEnvironment();
}

}  // namespace
}  // namespace gui

HAB WinInitialize(ULONG) {
  gui::ThreadState& t = gui::CurrentThread();
  if (t.hab) return t.hab;
  gui::StartLayerOnce();
  t.hab = gui::g_next_hab.fetch_add(1);
  return t.hab;
}

BOOL WinTerminate(HAB hab) {
  gui::ThreadState& t = gui::CurrentThread();
  if (!t.hab || t.hab != hab) return FALSE;
  if (t.queue) {
    gui::ShutDownQueue(t.queue);
    t.queue.reset();
  }
  t.hab = 0;
  return TRUE;
}
