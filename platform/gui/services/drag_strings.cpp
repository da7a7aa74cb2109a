// String handles of the drag calls, and the checks of an item's types and
// rendering mechanisms that read them.
#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/gui/services/drag.h"
#include "platform/gui/services/drag_internal.h"
#include "platform/gui/services/drag_rmf.h"
#include "platform/gui/core/pm_error.h"

namespace gui {
namespace {

// Longest string a handle holds; longer ones are refused.
constexpr size_t kMaxHandleString = 65535;

// `mu` guards both the map and the counter. Handle 0 is not given out, so it can mean failure or
// no string.
struct StringTable {
  std::mutex mu;
  std::map<HSTR, std::string> strings;
  HSTR next = 1;  // handles are never reused (2^32 of them outlast any run)
};

// The table is created on first use and never destroyed, so calls made while the process shuts
// down still find it.
StringTable& Strings() {
  static auto* t = new StringTable;
  return *t;
}

// An unknown handle reads as empty text, so the type checks then find no types and the mechanism
// checks a list that does not parse.
std::string TextOf(HSTR hstr) {
  std::string s;
  StringOfHandle(hstr, &s);
  return s;
}

// Cuts the text to fit and always terminates it, returning the length without the terminator:
// "ABCDE" into 4 bytes gives "ABC" and 3. The zero test also keeps cbBuffer - 1 from wrapping.
ULONG CopyOut(const std::string& s, ULONG cbBuffer, char* buffer) {
  if (!buffer || cbBuffer == 0) return 0;
  const size_t n = std::min<size_t>(s.size(), cbBuffer - 1);
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return static_cast<ULONG>(n);
}

// Only a missing item sets the error here; callers that also refuse a null string or buffer return
// without setting one.
bool ValidItem(const DRAGITEM* pditem) {
  if (pditem) return true;
  SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
  return false;
}

}  // namespace

// Copies the text while the lock is held, so the caller's string stays good if another thread
// deletes the handle right after.
bool StringOfHandle(HSTR hstr, std::string* out) {
  StringTable& t = Strings();
  std::lock_guard<std::mutex> lk(t.mu);
  auto it = t.strings.find(hstr);
  if (it == t.strings.end()) {
    out->clear();
    return false;
  }
  *out = it->second;
  return true;
}

size_t LiveStringHandleCount() {
  StringTable& t = Strings();
  std::lock_guard<std::mutex> lk(t.mu);
  return t.strings.size();
}

}  // namespace gui

// Each call makes a new handle, even for text already in the table, so every handle needs its own
// DrgDeleteStrHandle.
HSTR DrgAddStrHandle(PCSZ psz) {
  if (!psz || std::strlen(psz) > gui::kMaxHandleString) {
    gui::SetLastError(PMERR_INVALID_STRING_PARM);
    return 0;
  }
  gui::StringTable& t = gui::Strings();
  std::lock_guard<std::mutex> lk(t.mu);
  // The counter reaches 0 only by wrapping after the last handle value; from then on every call is
  // refused rather than reusing a number.
  if (t.next == 0) {
    gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
    return 0;
  }
  const HSTR h = t.next++;
  t.strings.emplace(h, psz);
  return h;
}

BOOL DrgDeleteStrHandle(HSTR hstr) {
  gui::StringTable& t = gui::Strings();
  std::lock_guard<std::mutex> lk(t.mu);
  if (t.strings.erase(hstr) == 0) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  return TRUE;
}

// An unknown handle leaves an empty string in the buffer and returns 0, the same answer as for a
// handle of empty text.
ULONG DrgQueryStrName(HSTR hstr, ULONG cbBuffer, PSZ pBuffer) {
  std::string s;
  if (!gui::StringOfHandle(hstr, &s)) {
    if (pBuffer && cbBuffer) pBuffer[0] = 0;
    return 0;
  }
  return gui::CopyOut(s, cbBuffer, pBuffer);
}

ULONG DrgQueryStrNameLen(HSTR hstr) {
  std::string s;
  gui::StringOfHandle(hstr, &s);
  return static_cast<ULONG>(s.size());
}

// The true type is the first non-empty name of the item's list, and the comparison is exact,
// including case.
BOOL DrgVerifyTrueType(const DRAGITEM* pditem, PCSZ pszType) {
  if (!gui::ValidItem(pditem) || !pszType) return FALSE;
  const auto types = gui::SplitDragTypes(gui::TextOf(pditem->hstrType));
  return !types.empty() && types.front() == pszType ? TRUE : FALSE;
}

BOOL DrgVerifyType(const DRAGITEM* pditem, PCSZ pszType) {
  if (!gui::ValidItem(pditem) || !pszType) return FALSE;
  for (const auto& t : gui::SplitDragTypes(gui::TextOf(pditem->hstrType))) {
    if (t == pszType) return TRUE;
  }
  return FALSE;
}

// The item's order decides which match is reported, not the order asked: an item of "Text,Bitmap"
// asked for "Bitmap,Text" reports "Text". A short buffer cuts the name but the result is still
// TRUE.
BOOL DrgVerifyTypeSet(const DRAGITEM* pditem, PCSZ pszType, ULONG cbMatch, PSZ pszMatch) {
  if (!gui::ValidItem(pditem) || !pszType) return FALSE;
  const auto wanted = gui::SplitDragTypes(pszType);
  for (const auto& t : gui::SplitDragTypes(gui::TextOf(pditem->hstrType))) {
    for (const auto& w : wanted) {
      if (t == w) {
        gui::CopyOut(t, cbMatch, pszMatch);
        return TRUE;
      }
    }
  }
  return FALSE;
}

// A null mechanism or format matches anything, but both must match within one pair: "<A,B>,<C,D>"
// does not satisfy A with D.
BOOL DrgVerifyRMF(const DRAGITEM* pditem, PCSZ pszMech, PCSZ pszFmt) {
  if (!gui::ValidItem(pditem)) return FALSE;
  std::vector<gui::RenderPair> pairs;
  if (!gui::ParseRenderList(gui::TextOf(pditem->hstrRMF), &pairs)) return FALSE;
  for (const auto& [m, f] : pairs) {
    if ((!pszMech || m == pszMech) && (!pszFmt || f == pszFmt)) return TRUE;
  }
  return FALSE;
}

BOOL DrgVerifyNativeRMF(const DRAGITEM* pditem, PCSZ pszRMF) {
  if (!gui::ValidItem(pditem) || !pszRMF) return FALSE;
  std::vector<gui::RenderPair> mine, asked;
  if (!gui::ParseRenderList(gui::TextOf(pditem->hstrRMF), &mine)) return FALSE;
  // The text asked for must come to exactly one pair; "(A)x(B)" qualifies, as it parses to the
  // same pair as "<A,B>".
  if (!gui::ParseRenderList(pszRMF, &asked) || asked.size() != 1) return FALSE;
  return mine.front() == asked.front() ? TRUE : FALSE;
}

BOOL DrgQueryTrueType(const DRAGITEM* pditem, ULONG cbBuffer, PSZ pszBuffer) {
  if (!gui::ValidItem(pditem) || !pszBuffer || cbBuffer == 0) return FALSE;
  const auto types = gui::SplitDragTypes(gui::TextOf(pditem->hstrType));
  const std::string t = types.empty() ? std::string() : types.front();
  // CopyOut would cut the name silently, so a buffer without room for the terminator is refused
  // first: a 4-character type needs 5 bytes. An item without types yields an empty string and
  // TRUE.
  if (t.size() + 1 > cbBuffer) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  gui::CopyOut(t, cbBuffer, pszBuffer);
  return TRUE;
}

ULONG DrgQueryTrueTypeLen(const DRAGITEM* pditem) {
  if (!gui::ValidItem(pditem)) return 0;
  const auto types = gui::SplitDragTypes(gui::TextOf(pditem->hstrType));
  return types.empty() ? 0 : static_cast<ULONG>(types.front().size());
}

BOOL DrgQueryNativeRMF(const DRAGITEM* pditem, ULONG cbBuffer, PCHAR pBuffer) {
  if (!gui::ValidItem(pditem) || !pBuffer || cbBuffer == 0) return FALSE;
  std::vector<gui::RenderPair> pairs;
  if (!gui::ParseRenderList(gui::TextOf(pditem->hstrRMF), &pairs)) return FALSE;
  // The pair is rebuilt from its parsed names, so blanks vanish and a cross product shows only its
  // first pair: "(A, B)x(C)" gives "<A,C>".
  const std::string native = "<" + pairs.front().first + "," + pairs.front().second + ">";
  if (native.size() + 1 > cbBuffer) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  gui::CopyOut(native, cbBuffer, pBuffer);
  return TRUE;
}

ULONG DrgQueryNativeRMFLen(const DRAGITEM* pditem) {
  if (!gui::ValidItem(pditem)) return 0;
  std::vector<gui::RenderPair> pairs;
  if (!gui::ParseRenderList(gui::TextOf(pditem->hstrRMF), &pairs)) return 0;
  // The 3 counts the two angle brackets and the comma that DrgQueryNativeRMF adds: "<AB,CDE>" is 2
  // + 3 + 3 = 8, and its buffer needs one byte more for the terminator.
  return static_cast<ULONG>(pairs.front().first.size() + pairs.front().second.size() + 3);
}
