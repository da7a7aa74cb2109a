// Reading the type and rendering-mechanism lists of a drag item.
#include "platform/gui/services/drag_rmf.h"

namespace gui {
namespace {

// Strips blanks and tabs only, and returns a view into the caller's characters, so the result is
// good only while that text lives.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Splits at commas that are not inside <...> or (...).
std::vector<std::string_view> SplitTopLevel(std::string_view s, bool* balanced) {
  std::vector<std::string_view> parts;
  // One counter serves both bracket kinds, since it only has to tell nested commas from separating
  // ones; ParseRenderList checks the shape of each part.
  int depth = 0;
  size_t start = 0;
  *balanced = true;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '<' || c == '(') {
      ++depth;
    } else if (c == '>' || c == ')') {
      // Noted at once, because a later opening bracket could bring the count back to 0: "a)(b"
      // ends at depth 0.
      if (--depth < 0) *balanced = false;
    } else if (c == ',' && depth == 0) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0) *balanced = false;
  // The tail is pushed even when empty, so an empty list or a trailing comma yields an empty part,
  // which ParseRenderList refuses.
  parts.push_back(s.substr(start));
  return parts;
}

// "a, b ,c" -> {"a","b","c"}; false when a name is empty.
bool SplitNames(std::string_view s, std::vector<std::string>* out) {
  size_t start = 0;
  // Running one past the last character lets the end of the text close the final name like a
  // comma; the size test comes first, so s[i] is not read there.
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == ',') {
      const std::string_view name = Trim(s.substr(start, i - start));
      if (name.empty()) return false;
      out->emplace_back(name);
      start = i + 1;
    }
  }
  return true;
}

}  // namespace

// Unlike SplitNames, skips empty names instead of failing: ",a,,b" gives "a" and "b", and an empty
// list gives no types.
std::vector<std::string> SplitDragTypes(std::string_view list) {
  std::vector<std::string> types;
  size_t start = 0;
  for (size_t i = 0; i <= list.size(); ++i) {
    if (i == list.size() || list[i] == ',') {
      const std::string_view name = Trim(list.substr(start, i - start));
      if (!name.empty()) types.emplace_back(name);
      start = i + 1;
    }
  }
  return types;
}

// Takes each top-level part as a pair or a cross product: "<M,F>,(A,B)x(C,D)" gives M/F, A/C, A/D,
// B/C, B/D. A bad part clears the pairs gathered from the parts before it.
bool ParseRenderList(std::string_view list, std::vector<RenderPair>* pairs) {
  pairs->clear();
  bool balanced = true;
  const std::vector<std::string_view> parts = SplitTopLevel(list, &balanced);
  if (!balanced) return false;
  for (std::string_view raw : parts) {
    const std::string_view part = Trim(raw);
    if (part.size() >= 2 && part.front() == '<' && part.back() == '>') {
      std::vector<std::string> names;
      if (!SplitNames(part.substr(1, part.size() - 2), &names) || names.size() != 2) {
        pairs->clear();
        return false;
      }
      pairs->emplace_back(names[0], names[1]);
      continue;
    }
    // (m1,m2)x(f1,f2)
    const size_t close = part.find(')');
    if (part.empty() || part.front() != '(' || close == std::string_view::npos) {
      pairs->clear();
      return false;
    }
    std::string_view rest = Trim(part.substr(close + 1));
    if (rest.empty() || (rest.front() != 'x' && rest.front() != 'X')) {
      pairs->clear();
      return false;
    }
    rest = Trim(rest.substr(1));
    if (rest.size() < 2 || rest.front() != '(' || rest.back() != ')') {
      pairs->clear();
      return false;
    }
    std::vector<std::string> mechs, formats;
    if (!SplitNames(part.substr(1, close - 1), &mechs) || !SplitNames(rest.substr(1, rest.size() - 2), &formats)) {
      pairs->clear();
      return false;
    }
    // Mechanisms run in the outer loop, so the first mechanism with the first format comes first
    // and is the native pair when this part leads the list.
    for (const auto& m : mechs) {
      for (const auto& f : formats) pairs->emplace_back(m, f);
    }
  }
  // Success means at least one pair, which lets callers use front() without a test.
  return !pairs->empty();
}

}  // namespace gui
