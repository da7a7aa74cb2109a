/*
 * Looks messages up in the sorted table by binary search; the name and pointer queries build on
 * that lookup and fall back to a formatted number and to false when there is no entry.
 */
#include "platform/gui/core/message_table.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "platform/gui/core/messages.h"

namespace gui {

const MessageInfo* FindMessageInfo(ULONG msg) {
  auto end = std::end(kWindowMessages);
  // Needs the ascending order the header asserts. The search stops at the first number not below
  // msg, so the equality test rejects gaps.
  auto it = std::lower_bound(std::begin(kWindowMessages), end, msg,
                             [](const MessageInfo& m, ULONG n) { return m.number < n; });
  return it != end && it->number == msg ? it : nullptr;
}

std::string MessageName(ULONG msg) {
  if (const MessageInfo* m = FindMessageInfo(msg)) return m->name;
  char buf[32];
  if (msg >= WM_USER) {
    // The offset is decimal: 0x1010 gives "WM_USER+16".
    std::snprintf(buf, sizeof(buf), "WM_USER+%lu", static_cast<unsigned long>(msg - WM_USER));
  } else {
    std::snprintf(buf, sizeof(buf), "0x%04lx", static_cast<unsigned long>(msg));
  }
  return buf;
}

bool MessageCarriesPointer(ULONG msg, int param) {
  const MessageInfo* m = FindMessageInfo(msg);
  if (!m) return false;
  switch (m->pointers) {
    case MessagePointers::kNoPointer:
      return false;
    case MessagePointers::kPointerMp1:
      return param == 1;
    case MessagePointers::kPointerMp2:
      return param == 2;
    case MessagePointers::kPointerBoth:
      return true;
  }
  return false;
}

}  // namespace gui
