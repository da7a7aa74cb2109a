/*
 * Marks certain tunes starting with "@" as multimedia files before queueing them.
 */
#include "editor/editor_tunes.h"

#include "client/core/tune_language.h"
#include "client/dialogs/chime_player.h"

namespace olm {

std::string EditorTuneText(const std::string& tune) {
  if (tune.empty() || tune[0] != '@' || IsSystemSoundTune(tune) || IsMultimediaTune(tune)) return tune;
  // "@bell.wav" becomes "@FILE:bell.wav"; a lone "@" becomes "@FILE:@".
  return "@FILE:" + (tune.size() > 1 ? tune.substr(1) : tune);
}

int QueueEditorTune(const char* tune, uint32_t flags) {
  return QueueTune(EditorTuneText(tune ? tune : ""), flags);
}

}  // namespace olm
