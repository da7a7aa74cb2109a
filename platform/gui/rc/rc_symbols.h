// Names the resource compiler knows without being told: the window system's
// styles, flags, keys, colours and presentation-parameter ids that resource
// files use, with the window system's values.
#ifndef PLATFORM_GUI_RC_RC_SYMBOLS_H_
#define PLATFORM_GUI_RC_RC_SYMBOLS_H_

#include <cstdint>
#include <string>
#include <unordered_map>

namespace rc {

using SymbolTable = std::unordered_map<std::string, int64_t>;

// A fresh table holding the built-in names.
SymbolTable BuiltinSymbols();

// Public window classes are numbers 0xFFFF0000 + n, written "#n" in templates.
constexpr int64_t kPublicClassBase = 0xFFFF0000LL;

}  // namespace rc

#endif  // PLATFORM_GUI_RC_RC_SYMBOLS_H_
