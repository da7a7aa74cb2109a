// String-table texts of the client by message id.
//
// A positive id is a string-table id; a negative id n stands for string
// 65536 + n (-999 is string 64537). The text lands in one shared buffer of
// 128 bytes that every call overwrites: callers copy it when they need it
// past the next call. Window thread only.
#ifndef CLIENT_TOOLKIT_STRING_LOADING_H_
#define CLIENT_TOOLKIT_STRING_LOADING_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

inline constexpr int kStringBufferSize = 128;

// The text of `id` from the program's resources (at most 127 characters),
// empty when there is none. A non-null anchor is remembered; a null one
// means the one remembered (no anchor yet: empty text).
const char* LoadStringById(HAB hab, int32_t id);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_STRING_LOADING_H_
