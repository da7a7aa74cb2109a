/*
 * Turns notes into display entries and, for a sorted list, into a parallel vector of sort keys
 * with the same indexes. BuildSummaryEntries can run once for each piece of a list, continuing at
 * `first`; SortSummaryEntries then reorders the entries by their keys and frees the keys.
 * MarkSummaryOverlaps pairs entries by their position, so its result depends on the order the list
 * has when it runs. A name key holds the part to sort by, a separator and the whole name, so equal
 * first or last names are ordered by the rest.
 */
#include "client/views/summary_entries.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <numeric>

#include "client/views/busy_histogram.h"
#include "client/core/list_line_format.h"
#include "client/core/note_lines.h"
#include "foundation/time_arithmetic.h"

namespace olm {

namespace {

constexpr char kKeySeparator = '\x07';  // sorts below every printable character

// A field may fill its array without a terminator; strnlen then stops at the array's size.
std::string FieldText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

// Upper-cased, one trailing period removed, one blank appended.
std::string TitleProbe(const std::string& word) {
  std::string w = Upper(word);
  if (!w.empty() && w.back() == '.') w.pop_back();
  return w + " ";
}

// Position of the first `c` outside double quotes; npos when none.
size_t FindOutsideQuotes(const std::string& w, char c) {
  bool quoted = false;
  // The quote state changes before the test, so a character right after an opening quote already
  // counts as quoted. A quote that is not closed hides the rest of the text.
  for (size_t i = 0; i < w.size(); ++i) {
    if (w[i] == '"') quoted = !quoted;
    if (!quoted && w[i] == c) return i;
  }
  return std::string::npos;
}

// Takes what follows the comma, or the whole name without one, and drops leading titles. "Smith,
// Dr. Ann" leaves "Dr. Ann", the probe "DR " is found among the titles, and the key is "Ann", the
// separator and the full name.
std::string FirstNameKey(const std::string& w) {
  const size_t comma = FindOutsideQuotes(w, ',');
  std::string rest = comma == std::string::npos ? w : w.substr(comma + 1);
  size_t p = rest.find_first_not_of(' ');
  rest = p == std::string::npos ? std::string() : rest.substr(p);
  static const std::string kTitles = "MR MS MISS MRS DR REV HON ";
  for (;;) {
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos) break;  // the last word is never a title
    if (kTitles.find(TitleProbe(rest.substr(0, blank))) == std::string::npos) break;
    rest = rest.substr(blank + 1);
  }
  // Nothing is left after the comma in a name such as "Smith,", so the name itself is the key.
  if (rest.empty()) return w;
  return rest + kKeySeparator + w;
}

// Without a comma the last word that is not a suffix leads the key. "Ann Smith Jr." splits into
// three words, "JR " is found among the suffixes, and the key is "Smith", the separator and the
// full name.
std::string LastNameKey(const std::string& w) {
  auto lessComma = [](std::string s) {
    if (!s.empty() && s.back() == ',') s.pop_back();
    return s;
  };
  // A comma outside quotes means the name already starts with the last name, so the whole text
  // leads the key.
  if (FindOutsideQuotes(w, ',') != std::string::npos) return lessComma(w) + kKeySeparator + w;
  // Words end at blanks outside quotes.
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  for (char c : w) {
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(word);
  if (words.empty()) return w;
  static const std::string kSuffixes = "JR SR II III IV MD M.D JD J.D PHD PH.D ";
  // The search goes backwards but stops at the first word, so a name made up only of suffixes
  // still gets a key.
  size_t taken = words.size() - 1;
  while (taken > 0 && kSuffixes.find(TitleProbe(words[taken])) != std::string::npos) --taken;
  return lessComma(words[taken]) + kKeySeparator + w;
}

}  // namespace

std::string FormatPersonName(const NoteRecord& note, uint16_t options) {
  std::string key;
  // The first matching bit decides: comment wins over what, what over where, and a name is used
  // only when none of the three is set.
  if (options & kSortComment) {
    key = FieldText(note.comment, sizeof note.comment);
  } else if (options & kSortWhat) {
    key = FieldText(note.what, sizeof note.what);
  } else if (options & kSortWhere) {
    key = FieldText(note.where, sizeof note.where);
  } else {
    const std::string w = FieldText(note.who, sizeof note.who);
    // A name with an asterisk outside quotes is kept as written, whatever name order is asked for.
    if (FindOutsideQuotes(w, '*') != std::string::npos) {
      key = w;
    } else if (options & kSortFirstName) {
      key = FirstNameKey(w);
    } else if (options & kSortLastName) {
      key = LastNameKey(w);
    } else {
      key = w;
    }
  }
  if (key.size() > kSortKeySize - 1) key.resize(kSortKeySize - 1);
  return key;
}

int CompareSummaryKeys(const std::string& a, const std::string& b, uint16_t options) {
  const size_t n = std::min(a.size(), b.size());
  int result = 0;
  for (size_t i = 0; i < n && result == 0; ++i) {
    const int ca = toupper(static_cast<unsigned char>(a[i]));
    const int cb = toupper(static_cast<unsigned char>(b[i]));
    result = ca < cb ? -1 : ca > cb ? 1 : 0;
  }
  // When one key is the start of the other, the shorter comes first: "Ann" before "Anna". The sign
  // is turned only after this, so descending order reverses it too.
  if (result == 0 && a.size() != b.size()) result = a.size() < b.size() ? -1 : 1;
  return (options & kSortDescending) ? -result : result;
}

void SortSummaryEntries(SummaryListBuild* list, uint16_t options) {
  // Only entries that have a key survive the swap below, so the keys must be complete; a list
  // without keys ends up empty.
  const size_t n = std::min(list->entries.size(), list->keys.size());
  std::vector<uint32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Indexes are sorted because entries and keys live in separate vectors. The sort is stable, so
  // entries with equal keys keep their order, in descending lists as well.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    return CompareSummaryKeys(list->keys[a], list->keys[b], options) < 0;
  });
  std::vector<SummaryEntry> sorted;
  sorted.reserve(list->entries.size());
  for (size_t rank = 0; rank < n; ++rank) {
    sorted.push_back(list->entries[order[rank]]);
    sorted.back().rank = static_cast<uint16_t>(rank);
  }
  list->entries.swap(sorted);
  list->keys.clear();
  list->keys.shrink_to_fit();
}

int CountSummaryOverlapsBruteForce(const SummaryEntry* e, int count) {
  int pairs = 0;
  for (int i = 0; i < count; ++i) {
    if (!(e[i].end > e[i].start && e[i].end >= kFirstValidTime && !(e[i].flags & kEntryMarked))) continue;
    for (int j = i + 1; j < count; ++j) {
      if ((e[j].flags & kEntryMarked) || e[j].start < kFirstValidTime) continue;
      if (e[j].start < e[i].end) ++pairs;
    }
  }
  return pairs;
}

int MarkSummaryOverlaps(SummaryEntry* e, int count) {
  if (count <= 0) return 0;
  // The two roles have separate tests. An entry whose end equals its start fails this one but can
  // pass startsQualify, so an earlier entry can overlap it while it overlaps no later one.
  auto endsQualify = [&](int i) {
    return e[i].end > e[i].start && e[i].end >= kFirstValidTime && !(e[i].flags & kEntryMarked);
  };
  auto startsQualify = [&](int j) { return !(e[j].flags & kEntryMarked) && e[j].start >= kFirstValidTime; };
  // A j overlaps an earlier i when the latest end before it lies after its
  // start; an i overlaps a later j when the earliest start after it lies
  // before its end.
  std::vector<uint32_t> minStartAfter(count + 1, UINT32_MAX);
  // Filled from the back, so slot j + 1 covers just the entries after j. The extra last slot stays
  // at UINT32_MAX, and the last entry finds no later start.
  for (int j = count - 1; j >= 0; --j) {
    minStartAfter[j] = std::min(minStartAfter[j + 1], startsQualify(j) ? e[j].start : UINT32_MAX);
  }
  // The pair count: for each j, the earlier qualifying ends after its start,
  // counted in a Fenwick tree over the sorted distinct ends.
  std::vector<uint32_t> ends;
  for (int i = 0; i < count; ++i) {
    if (endsQualify(i)) ends.push_back(e[i].end);
  }
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  // The tree counts from 1 and leaves slot 0 unused. The expression k & (~k + 1) in the helpers
  // below is the lowest set bit of k, the usual step of such a tree.
  std::vector<int> tree(ends.size() + 1, 0);
  int inserted = 0;
  auto add = [&](size_t pos) {
    for (size_t k = pos + 1; k < tree.size(); k += k & (~k + 1)) ++tree[k];
  };
  auto prefix = [&](size_t n) {  // ends among the first n distinct values
    int sum = 0;
    for (size_t k = n; k > 0; k -= k & (~k + 1)) sum += tree[k];
    return sum;
  };
  long long pairs = 0;
  bool anyBefore = false;
  for (int j = 0; j < count; ++j) {
    if (startsQualify(j) && anyBefore) {
      // upper_bound puts an end equal to the start at or below it, so entries that merely touch do
      // not overlap. With ends 600 and 900 inserted and a start of 600, one end is at or below,
      // and 2 - 1 = 1 pair counts.
      const size_t atOrBelow = std::upper_bound(ends.begin(), ends.end(), e[j].start) - ends.begin();
      const int later = inserted - prefix(atOrBelow);
      if (later > 0) {
        pairs += later;
        e[j].flags |= kEntryOverlaps;
      }
    }
    // An entry's end is inserted after its own start was tested, so it is not paired with itself.
    if (endsQualify(j)) {
      if (minStartAfter[j + 1] < e[j].end) e[j].flags |= kEntryOverlaps;
      add(std::lower_bound(ends.begin(), ends.end(), e[j].end) - ends.begin());
      ++inserted;
      anyBefore = true;
    }
  }
  return static_cast<int>(std::min<long long>(pairs, INT32_MAX));
}

int BuildSummaryEntries(const NoteRecord* notes, int count, SummaryListBuild* list, int first, int kind, int unit,
                        uint32_t periodStart, uint32_t periodEnd, const SummaryLineSettings& settings) {
  if (kind == 2) BuildBusyHistogram(notes, count, first, kind, unit, periodStart, periodEnd);
  // The first piece resets the finest unit and later pieces can only lower it. Lines already built
  // keep the format they were given.
  if (first == 0) list->finestUnit = 10;
  const int room = kMaxSummaryEntries - first;
  if (count > room) count = std::max(room, 0);
  for (int n = 0; n < count; ++n) {
    // Units 1 and 7 count as 4 here. A note without a valid start counts as 10, the reset value,
    // so it cannot make the format finer.
    int g = notes[n].granularity;
    if (g == 1 || g == 7) g = 4;
    if (!IsValidTime(notes[n].startTime)) g = 10;
    list->finestUnit = std::min(list->finestUnit, g);
  }
  uint16_t fmt = 0, flags = 0, flags2 = 0;
  int width = 0;
  GetListLineFormat(kind, unit, list->finestUnit, settings.dateFormat, settings.contextFlags, 0, &fmt, &flags, &flags2,
                    &width);
  flags2 |= 0x3000;
  if (!(settings.displayFlags & 0x0002)) flags2 |= 0x0080;
  if (settings.displayFlags & 0x0800) flags2 |= 0x8000;
  if ((kind == 9 || (kind == 4 && periodStart == kPhoneBookStartTime)) && !(settings.displayFlags & 0x0008)) {
    flags2 |= 0x0240;
  }
  const bool holding = settings.holdUntil > settings.now;
  // Cuts off whatever lies at `first` and beyond, so building the same piece again replaces its
  // entries instead of adding them twice. The keys are cut alike to keep the indexes matched.
  list->entries.resize(static_cast<size_t>(first));
  if (list->sorted) list->keys.resize(static_cast<size_t>(first));
  for (int n = 0; n < count; ++n) {
    const NoteRecord& note = notes[n];
    SummaryEntry entry;
    entry.controlNumber = note.controlNumber;
    entry.start = note.startTime;
    entry.end = note.endTime;
    entry.unit = static_cast<uint8_t>(note.granularity);
    entry.type = static_cast<uint8_t>(note.type);
    const bool held = holding && note.absolute < settings.holdUntil && note.postType != 5 &&
                      (note.status == 3 || note.status == 5 || note.status == 7);
    if (held) entry.flags |= kEntryHeld;
    if (note.specialFlags & 0x0010) entry.flags |= kEntryMarked;
    // The changed status goes into a copy used for the line text alone; the caller's note stays as
    // it is.
    NoteRecord shown = note;
    if (held) shown.status = 512;
    FormatNoteListLine(shown, entry.text, kSummaryLineLength + 1, flags, flags2, 0, width, fmt, periodStart, periodEnd);
    list->entries.push_back(entry);
    if (list->sorted) list->keys.push_back(FormatPersonName(note, settings.sortOptions));
  }
  return 0;
}

}  // namespace olm
