/*
 * Puts the engine's default parameter text on disk as the database's definition file, and turns
 * the error number of a refused one into a phrase for people. The two halves share no state:
 * FullDatabaseCheck calls DefinitionFileFault when the present file does not read, and
 * CreateDefinitionFile when there is none or the damaged one was set aside. Neither looks into the
 * file itself.
 */
#include "builder/definition_file.h"

#include <cstring>

#include "builder/database_layout.h"
#include "foundation/diagnostic_log.h"
#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "notedb/isam/isam_errors.h"
#include "notedb/isam/default_parameter_file.h"
#include "platform/system/file.h"

namespace builder {

int CreateDefinitionFile() {
  const char* text = isam::kDefaultParameterFileText;
  // The length leaves out the terminating zero, so the file holds the text alone. Any result but 0
  // counts as failure.
  if (sys::ReplaceFileAtomically(kDefinitionFileName, text, std::strlen(text)) != 0) {
    olm::LogMessage("Can't create database definition file\n");
    return -1;
  }
  return 0;
}

// Picks the phrase by the code alone; the file number is only put into the text, unchecked. The
// phrases have no capital or full stop because the caller embeds them: code 46 for file 2 becomes
// "file number 2 is given twice, error 46".
std::string DefinitionFileFault(int error, int file) {
  const std::string n = std::to_string(file);
  switch (error) {
    case isam::kShortHeaderLine: return "its first line does not hold four numbers";
    case isam::kTooManyFileSlots: return "it counts more than 40 files";
    case isam::kBadEngineArguments: return "its node buffers or node sectors are out of range";
    case isam::kShortDataFileLine: return "the line of data file " + n + " is cut short";
    case isam::kTooManyIndexNumbers: return "data file " + n + " has more indexes than its line counts, or more than 10";
    case isam::kUnexpectedMemberNumber: return "the member line of file " + n + " gives another number";
    case isam::kTooManySegments: return "file " + n + " has more than three key segments";
    case isam::kShortSegmentLine: return "a key segment line of file " + n + " is cut short";
    case isam::kShortIndexLine: return "an index line is cut short";
    case isam::kKeyLengthMismatch: return "the key length of file " + n + " is not that of its segments";
    case isam::kSegmentOutsideRecord: return "a key segment of file " + n + " lies outside the record";
    case isam::kUnknownSegmentMode: return "a key segment of file " + n + " has a mode no key segment can have";
    case isam::kRecordLengthTooSmall: return "data file " + n + " has a record length no data file can have";
    case isam::KMIN_ERR: return "a node cannot hold three keys of file " + n;
    case isam::kNameGivenTwice: return "the name of file " + n + " is given to another file too";
    case isam::kBadMember: return "index " + n + " has fewer than 0 or more than 31 members";
    case isam::kShortMemberLine: return "the member line of file " + n + " is cut short";
    case isam::kBadFileNumber: return "file number " + n + " lies outside the files it counts";
    case isam::kSlotInUse: return "file number " + n + " is given twice";
    case isam::kKeyTooLong:
      return "the key of file " + n + " is empty, longer than 64 bytes, or too short to hold a record position";
    case isam::kCannotOpenFile:
      return "the name of file " + n + " leads out of the database directory or holds a zero byte";
    case isam::kBadKeyType: return "file " + n + " has a key type no index can have";
    // This and the next two cases are layout faults, not engine errors. Both kinds share one
    // switch, so their values must stay distinct or it will not compile.
    case kNotTheNoteFile:
      return "data file " + n + " is not the note file the organizer keeps: fixed-length records of " +
             std::to_string(olm::kNoteRecordSize) + " bytes";
    case kNotTheItemFile:
      return "data file " + n + " is not the item file the organizer keeps: variable-length records behind a " +
             std::to_string(olm::kItemFixedPartSize) + "-byte part";
    case kNotTheKeeperIndex: return "index " + n + " is not the index the organizer finds its notes and items by";
    // Keeps a code without a phrase of its own traceable by its number.
    default: return "error " + std::to_string(error) + " at file " + n;
  }
}

}  // namespace builder
