#include "builder/build_report.h"

#include <algorithm>
#include <map>

#include "builder/database_layout.h"
#include "builder/note_words.h"

namespace builder {
namespace {

// What was taken out of one data file and what could not be read of it.
struct Dropped {
  long records = 0;
  std::string aside;  // where their bytes are kept
  std::vector<std::string> named;  // the first few notes, in words
  uint64_t damagedBytes = 0;
};

struct MendNoted {
  std::string file;
  Mend mend;
  std::string kept;
};

struct Report {
  std::map<std::string, int> numbers;  // data file -> its number
  std::vector<MendNoted> mends;
  std::map<std::string, Dropped> dropped;  // by the data file's name
  Census census;
  std::string failedFile;
  std::string failure;
};

Report& TheReport() {
  static Report report;
  return report;
}

// A file of the database directory by its name ("./NOTE.OLM" as "NOTE.OLM").
std::string Named(const std::string& file) { return file.rfind("./", 0) == 0 ? file.substr(2) : file; }

int NumberOf(const std::string& file) {
  const auto found = TheReport().numbers.find(file);
  return found == TheReport().numbers.end() ? -1 : found->second;
}

// "the file of the notes (NOTE.OLM)", or the name of a file the person
// knows no other way.
std::string FileWords(const std::string& file) {
  switch (NumberOf(file)) {
    case kNoteFileNumber: return "the file of the notes (" + file + ")";
    case kItemFileNumber: return "the file of the memos (" + file + ")";
    default: return file;
  }
}

std::string Capital(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// "1 note", "2 notes".
std::string Count(long n, const char* thing) { return std::to_string(n) + " " + thing + (n == 1 ? "" : "s"); }

// "N things are in it", and ", L are <gone>" when L > 0.
std::string KeptAndGone(long kept, long gone, const char* thing, const char* how) {
  std::string text = Count(kept, thing) + (kept == 1 ? " is" : " are") + " in it";
  if (gone > 0) text += ", " + std::to_string(gone) + (gone == 1 ? " is " : " are ") + how;
  return text;
}

std::string KeptAndLost(long kept, long lost, const char* thing) { return KeptAndGone(kept, lost, thing, "lost"); }

std::string MendWords(const MendNoted& m) {
  switch (m.mend) {
    case Mend::kLeftInAChange:
      return Capital(FileWords(m.file)) +
             " was being changed when the organizer or the computer stopped; it has been put in order";
    case Mend::kHeaderMended: return "The header of " + FileWords(m.file) + " was damaged and has been mended";
    case Mend::kCutShort: return Capital(FileWords(m.file)) + " was cut short: its end is missing";
    case Mend::kDefinitionRemade: return "The damaged definition file is kept as " + m.kept;
  }
  return "";
}

long NotesDropped() {
  const Report& r = TheReport();
  long n = 0;
  for (const auto& [file, d] : r.dropped) {
    if (NumberOf(file) == kNoteFileNumber) n += d.records;
  }
  return n;
}

// The notes lost: those taken out, or more when the note file's control
// index held more before the run than the note file holds after it.
long NotesLost() {
  const Census& c = TheReport().census;
  const long counted = c.notesBefore >= 0 && c.notes >= 0 ? std::max(0L, c.notesBefore - c.notes) : 0;
  return std::max(counted, NotesDropped());
}

long MemosLost() {
  const Census& c = TheReport().census;
  return c.memosNamed > 0 && c.memos >= 0 ? std::max(0L, c.memosNamed - c.memos) : 0;
}

bool AnythingTakenOut() {
  for (const auto& [file, d] : TheReport().dropped) {
    if (d.records > 0 || d.damagedBytes > 0 || !d.aside.empty()) return true;
  }
  return false;
}

// Whether the run found the files of the notes and memos damaged.
bool DataDamaged() {
  if (AnythingTakenOut() || NotesLost() > 0) return true;
  for (const MendNoted& m : TheReport().mends) {
    if (m.mend != Mend::kDefinitionRemade) return true;
  }
  return false;
}

bool DefinitionRemade() {
  for (const MendNoted& m : TheReport().mends) {
    if (m.mend == Mend::kDefinitionRemade) return true;
  }
  return false;
}

// Memos the notes name that are not there are lost when this run found
// damage (its own doing, as far as it can tell); else they were lost
// before it (an earlier run told them lost, or a program took them out)
// and are missing: a later run never calls the database damaged for them.
const char* MemosGone() { return DataDamaged() ? "lost" : "missing"; }

olm::RepairScope Scope() {
  if (DataDamaged()) return olm::RepairScope::kDatabase;
  if (DefinitionRemade()) return olm::RepairScope::kDefinitionFile;
  return MemosLost() > 0 ? olm::RepairScope::kMemosMissing : olm::RepairScope::kNothing;
}

std::string CensusText() {
  const Census& c = TheReport().census;
  std::string text;
  if (c.notes >= 0) text = KeptAndLost(c.notes, NotesLost(), "note");
  if (c.memosNamed > 0 && c.memos >= 0) {
    text += (text.empty() ? "" : "; ") + KeptAndGone(c.memos, MemosLost(), "memo", MemosGone());
  }
  return text;
}

// The sentences after the census: what was mended, what was lost and
// where its bytes are kept, and what to do.
std::vector<std::string> Lines() {
  const Report& r = TheReport();
  std::vector<std::string> lines;
  auto add = [&lines](const std::string& line) {
    if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  };
  for (const MendNoted& m : r.mends) add(MendWords(m));
  for (const auto& [file, d] : r.dropped) {
    if (d.damagedBytes > 0) add("Part of " + FileWords(file) + " could not be read");
  }
  const long notesDropped = NotesDropped();
  for (const auto& [file, d] : r.dropped) {
    if (NumberOf(file) != kNoteFileNumber) continue;
    for (const std::string& note : d.named) add("Lost: " + note);
  }
  const long named = std::min<long>(notesDropped, static_cast<long>(kNamedAtMost));
  if (notesDropped > named) add("And " + std::to_string(notesDropped - named) + " more notes are lost");
  const long unread = NotesLost() - notesDropped;
  if (unread > 0) {
    add(notesDropped == 0 ? (unread == 1 ? "The lost note could not be read" : "The lost notes could not be read")
                          : Count(unread, "more lost note") + " could not be read");
  }
  const std::string gone = MemosGone();
  const std::string gonePrefix = DataDamaged() ? "Lost" : "Missing";
  for (const std::string& note : r.census.memosLost) add(gonePrefix + ": the memo of " + note);
  const long memosLost = MemosLost();
  const long memosNamed = static_cast<long>(r.census.memosLost.size());
  if (memosLost > memosNamed) add("And " + std::to_string(memosLost - memosNamed) + " more memos are " + gone);
  for (const auto& [file, d] : r.dropped) {
    if (d.aside.empty()) continue;
    switch (NumberOf(file)) {
      case kNoteFileNumber:
        add(std::string("What the lost ") + (d.records == 1 ? "note" : "notes") + " held is kept in " + d.aside);
        break;
      case kItemFileNumber: add("What could not be read of the memos is kept in " + d.aside); break;
      default: add("What could not be read of " + file + " is kept in " + d.aside); break;
    }
  }
  // Without damage nothing was taken out and no note lost (DataDamaged).
  if (DataDamaged() && (NotesLost() > 0 || MemosLost() > 0 || AnythingTakenOut())) {
    add("Enter again what is lost");
  } else if (MemosLost() > 0) {
    add("Enter again what is missing");
  } else if (r.census.notes >= 0 && r.census.notesBefore >= 0) {
    add("Nothing was lost");
  }
  return lines;
}

}  // namespace

void NoteDataFile(const std::string& file, int number) { TheReport().numbers[Named(file)] = number; }

void NoteMend(const std::string& file, Mend mend, const std::string& kept) {
  TheReport().mends.push_back(MendNoted{Named(file), mend, Named(kept)});
}

void NoteFailure(const std::string& file, const std::string& cause) {
  Report& r = TheReport();
  if (!r.failure.empty()) return;
  r.failedFile = Named(file);
  r.failure = cause;
}

void NoteRecordDropped(const std::string& file, const uint8_t* record, size_t length, const std::string& aside) {
  Dropped& d = TheReport().dropped[Named(file)];
  ++d.records;
  if (!aside.empty()) d.aside = Named(aside);
  if (NumberOf(Named(file)) == kNoteFileNumber && d.named.size() < kNamedAtMost) {
    d.named.push_back(NoteWords(record, length));
  }
}

void NoteDamagedStretch(const std::string& file, uint64_t bytes) {
  TheReport().dropped[Named(file)].damagedBytes += bytes;
}

void NoteStretchKept(const std::string& file, const std::string& aside) {
  TheReport().dropped[Named(file)].aside = Named(aside);
}

void NoteCensus(const Census& census) { TheReport().census = census; }

olm::BuilderSummary Summary(int result) {
  olm::BuilderSummary summary;
  if (result != 0) {
    summary.failure = FailureCause(result);
  } else {
    summary.census = CensusText();
    summary.scope = Scope();
  }
  summary.lines = Lines();
  return summary;
}

std::string FailureCause(int result) {
  const Report& r = TheReport();
  std::string cause = r.failure.empty() ? std::string() : r.failedFile + " " + r.failure + " ";
  return cause + "(error " + std::to_string(result) + ")";
}

std::string BuildSummary(int result, const std::string& directory) {
  const olm::BuilderSummary summary = Summary(result);
  std::string text;
  if (result != 0) {
    text = "olmbuild: the database in \"" + directory + "\" could not be repaired: " + summary.failure + "\n";
  } else {
    text = "olmbuild: " + olm::RepairHeadline(directory, summary.scope, summary.census) + ".\n";
  }
  for (const std::string& line : summary.lines) {
    // A sound database needs no word on what was lost.
    if (result == 0 && summary.scope == olm::RepairScope::kNothing && line == "Nothing was lost") continue;
    text += "olmbuild: " + line + ".\n";
  }
  return text;
}

void ResetBuildReport() { TheReport() = Report{}; }

}  // namespace builder
