/*
 * Turns a note record into a running program, with the who text passed on as the first argument of
 * the start. Mapping and starting run only while the result is still 0, so the single log line at
 * the end covers a failure of either.
 */
#include "service/run_program_note.h"

#include "foundation/diagnostic_log.h"
#include "foundation/field_text.h"
#include "foundation/port_paths.h"
#include "foundation/spawn_by_role.h"
#include "foundation/spawn_role_table.h"
#include "platform/system/result_codes.h"

namespace olm {

std::vector<std::string> SplitProgramArguments(std::string_view text) {
  std::vector<std::string> arguments;
  std::string current;
  bool inWord = false;
  bool quoted = false;
  for (char c : text) {
    // Quotes only switch blank splitting off and on; they don't end a word. So a "b c"d "" gives
    // three arguments: a, then b cd, then an empty one.
    if (c == '"') {
      quoted = !quoted;
      inWord = true;  // "" is an empty argument
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (inWord) arguments.push_back(current);
      current.clear();
      inWord = false;
    } else {
      current += c;
      inWord = true;
    }
  }
  if (inWord) arguments.push_back(current);
  return arguments;
}

int StartRunProgramNote(const NoteRecord& note) {
  std::string program(FieldText(note.where));
  // Surrounding blanks are not part of a program's name.
  while (!program.empty() && program.back() == ' ') program.pop_back();
  while (!program.empty() && program.front() == ' ') program.erase(program.begin());
  // Stays the result when the where text is empty or only blanks: nothing is started, but the
  // failure is still logged.
  int rc = sys::kErrorFileNotFound;
  if (!program.empty()) {
    rc = 0;
    if (IsDrivePath(program)) {
      std::string mapped;
      rc = MapDrivePath(program, &mapped);
      if (rc == 0) program = mapped;
    }
    if (rc == 0) {
      rc = StartProgramFile(std::string(FieldText(note.who)), program, SplitProgramArguments(FieldText(note.what)),
                            kExecAsynchronous, 0);
    }
  }
  if (rc != 0) LogWithValue("Can't execute RunProgram note: %d", rc);
  return rc;
}

}  // namespace olm
