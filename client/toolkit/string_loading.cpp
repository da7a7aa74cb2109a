/*
 * Loads resource strings into one static buffer, remembering the last non-null anchor.
 */
#include "client/toolkit/string_loading.h"

namespace olm {
namespace {
char g_buffer[kStringBufferSize];
HAB g_anchor = 0;
}  // namespace

const char* LoadStringById(HAB hab, int32_t id) {
  if (hab != 0) g_anchor = hab;
  g_buffer[0] = '\0';
  if (g_anchor == 0 || id == 0) return g_buffer;
  WinLoadString(g_anchor, 0, static_cast<ULONG>(id), kStringBufferSize, g_buffer);
  if (g_buffer[0] == '\0' && id < 0) {
    // A negative id that loaded nothing is retried by its low 16 bits.
    WinLoadString(g_anchor, 0, static_cast<ULONG>(id) & 0xFFFFu, kStringBufferSize, g_buffer);
  }
  return g_buffer;
}

}  // namespace olm
