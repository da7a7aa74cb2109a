// The texts of the last note entered, kept as the defaults of the next one
// (the Default key of the who, what, where and comment fields shows them).
// Window thread only.
#include <string>

#include "client/dialogs/client_dialogs.h"
#include "foundation/field_text.h"

namespace olm {

namespace {
// who, what, where, comment (80 characters each) and the chime tone (40).
constexpr int kRememberedCount = 5;
std::string g_texts[kRememberedCount];
}  // namespace

int RememberNoteTexts(const NoteRecord& note) {
  const std::string_view texts[kRememberedCount] = {FieldText(note.who), FieldText(note.what), FieldText(note.where),
                                                    FieldText(note.comment), FieldText(note.chimeTone)};
  for (int i = 0; i < kRememberedCount; ++i) {
    if (!texts[i].empty()) g_texts[i] = std::string(texts[i]);
  }
  return 0;
}

std::string RememberedNoteText(int index) {
  return index >= 0 && index < kRememberedCount ? g_texts[index] : std::string();
}

}  // namespace olm
