// The table of the window system's messages (messages.def): number, name,
// whether it may be posted, which parameter carries a pointer. The message
// trace names messages through it; the constants of messages.h and the
// resource compiler's symbols come from the same file.
#ifndef PLATFORM_GUI_CORE_MESSAGE_TABLE_H_
#define PLATFORM_GUI_CORE_MESSAGE_TABLE_H_

#include <cstddef>
#include <string>

#include "platform/gui/core/pm_types.h"

namespace gui {

enum class MessagePosting { kPostable, kSentOnly };
enum class MessagePointers { kNoPointer, kPointerMp1, kPointerMp2, kPointerBoth };

struct MessageInfo {
  ULONG number;
  const char* name;
  MessagePosting posting;
  MessagePointers pointers;
};

// Every message of messages.def, in number order.
inline constexpr MessageInfo kWindowMessages[] = {
#define WM_MESSAGE(name, number, posting, pointers) \
  {number, #name, MessagePosting::posting, MessagePointers::pointers},
#include "platform/gui/core/messages.def"
#undef WM_MESSAGE
};

namespace internal {
constexpr bool StrictlyAscending() {
  for (size_t i = 1; i < std::size(kWindowMessages); ++i) {
    if (kWindowMessages[i].number <= kWindowMessages[i - 1].number) return false;
  }
  return true;
}
}  // namespace internal
static_assert(internal::StrictlyAscending(), "messages.def lists each number once, in order");

// The table's entry for `msg`; null for numbers it does not hold (a
// control's messages, a program's WM_USER range).
const MessageInfo* FindMessageInfo(ULONG msg);

// "WM_CREATE"; "WM_USER+5" in the program's range; else "0x0123".
std::string MessageName(ULONG msg);

// Whether parameter 1 or 2 of `msg` carries a pointer.
bool MessageCarriesPointer(ULONG msg, int param);

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_MESSAGE_TABLE_H_
