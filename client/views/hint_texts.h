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

#include "client/views/client_views.h"

namespace olm {

// The export variant of the import and export controls' hints.
constexpr int kHintExport = 2051;
// The phone book's variant of the lookup fields' hints (Lookup Phone Book).
constexpr int kHintPhoneBook = 2401;

// GetControlHintText is declared with the views' interface.

}  // namespace olm

#endif  // CLIENT_VIEWS_HINT_TEXTS_H_
