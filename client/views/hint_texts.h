// The one-line hints of controls and commands (the prompt line of the main
// window, the reporter's reminder dialog) and the ten substitution texts
// that hints and other strings name as "%0" to "%9".
//
// Hints come from built-in tables (texts that depend on the note type of
// the dialog) or from the client's string table. The substitution slots
// are guarded by a lock; a hint text lives in a buffer that the next call
// overwrites (window thread).
#ifndef CLIENT_VIEWS_HINT_TEXTS_H_
#define CLIENT_VIEWS_HINT_TEXTS_H_

#include <cstdint>

namespace olm {

// The export variant of the import and export controls' hints.
constexpr int kHintExport = 2051;

// The hint of control or command `id` in a dialog for notes of `type` (2
// appointment, 3 meeting, 4 phone call, 5 program, 7 to do, other values
// notes in general; kHintExport for export). Empty when there is none (the
// miss is logged).
const char* GetControlHintText(uint32_t id, int type);

}  // namespace olm

#endif  // CLIENT_VIEWS_HINT_TEXTS_H_
