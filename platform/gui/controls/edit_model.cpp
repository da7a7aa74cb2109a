/*
 * Edits a plain string with an anchor and a cursor, kept as byte offsets. Insertions and deletions
 * go through Replace, which asks Room how much fits, and text crossing the clipboard is converted
 * between LF and CR LF on the way.
 */
#include "platform/gui/controls/edit_model.h"

#include <algorithm>

#include "platform/gui/services/clipboard.h"

namespace gui {

std::string LinesFromCrLf(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\r') {
      // The CR of a CR LF is skipped and the LF copied next time round: "a\r\nb\rc" becomes
      // "a\nb\nc".
      if (i + 1 < in.size() && in[i + 1] == '\n') continue;
      out.push_back('\n');
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

namespace {

std::string ToCrLf(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

int EditModel::Room(int lo, int hi) const {
  lo = std::clamp(lo, 0, Size());
  hi = std::clamp(hi, lo, Size());
  // With limit 32, 30 characters and [5, 10) replaced, 25 stay and 7 fit. Text already over the
  // limit gives 0, not a negative room.
  return std::max(0, limit - (Size() - (hi - lo)));
}

EditModel::Edit EditModel::Replace(int lo, int hi, std::string in, Fit fit,
                                   const std::function<void()>& before_change) {
  Edit e;
  const int room = Room(lo, hi);
  lo = std::clamp(lo, 0, Size());
  hi = std::clamp(hi, lo, Size());
  if (static_cast<int>(in.size()) > room) {
    e.overflow = true;
    if (fit == Fit::kWhole) {
      e.refused = true;
      return e;
    }
    in.resize(room);
  }
  // Returning before before_change keeps an edit that does nothing out of the undo.
  if (lo == hi && in.empty()) return e;
  if (before_change) before_change();
  text.replace(lo, hi - lo, in);
  anchor = cursor = lo + static_cast<int>(in.size());
  e.changed = true;
  e.inserted = static_cast<int>(in.size());
  return e;
}

void EditModel::MoveTo(int pos, bool extend) {
  cursor = std::clamp(pos, 0, Size());
  if (!extend) anchor = cursor;
}

void EditModel::Select(int new_anchor, int new_cursor) {
  anchor = std::clamp(new_anchor, 0, Size());
  cursor = std::clamp(new_cursor, 0, Size());
}

void EditModel::SetLimit(int new_limit) {
  limit = std::max(0, new_limit);
  if (Size() > limit) text.resize(limit);
  // The limit is bound enough here: uncut text is no longer than it, and cut text is exactly that
  // long.
  anchor = std::min(anchor, limit);
  cursor = std::min(cursor, limit);
}

bool EditModel::Copy() const {
  if (!HasSelection()) return false;
  const std::string selected = Selected();
  return SetClipboardText(lines_ == Lines::kMulti ? ToCrLf(selected) : selected);
}

bool EditModel::ClipboardText(std::string* out) const {
  std::string t;
  if (!QueryClipboardText(&t)) return false;
  if (lines_ == Lines::kSingle) {
    // One line: the text up to the first line end.
    const size_t end = t.find_first_of("\r\n");
    if (end != std::string::npos) t.resize(end);
    *out = std::move(t);
  } else {
    *out = LinesFromCrLf(t);
  }
  return true;
}

}  // namespace gui
