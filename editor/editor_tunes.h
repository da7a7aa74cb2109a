// The memo editor's reading of the tunes its message boxes ring: as in the
// client, except that a tune beginning with "@" that is no system-sounds
// tune names a multimedia file, the text after the "@" (the "@" itself
// when nothing follows it). The editor registers QueueEditorTune as the
// toolkit's tune hook after the chime player has started.
#ifndef EDITOR_EDITOR_TUNES_H_
#define EDITOR_EDITOR_TUNES_H_

#include <cstdint>
#include <string>

namespace olm {

// The tune as the chime player is to read it.
std::string EditorTuneText(const std::string& tune);
// Queues the tune on the chime player; its result.
int QueueEditorTune(const char* tune, uint32_t flags);

}  // namespace olm

#endif  // EDITOR_EDITOR_TUNES_H_
