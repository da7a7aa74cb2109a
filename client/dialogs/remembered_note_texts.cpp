// The texts of the last note entered, kept as the defaults of the next one
// (the Default key of the who, what, where and comment fields shows them).
// Window thread only.
#include <string>

#include "client/dialogs/client_dialogs.h"
#include "foundation/field_text.h"

namespace olm {

namespace {
std::string g_texts[4];
}  // namespace

int RememberNoteTexts(const NoteRecord& note) {
  const std::string_view texts[4] = {FieldText(note.who), FieldText(note.what), FieldText(note.where),
                                     FieldText(note.comment)};
  for (int i = 0; i < 4; ++i) {
    if (!texts[i].empty()) g_texts[i] = std::string(texts[i]);
  }
  return 0;
}

std::string RememberedNoteText(int index) { return index >= 0 && index < 4 ? g_texts[index] : std::string(); }

}  // namespace olm
