// Print jobs: what the client sends the printing program (a program of the
// same family outside this system, role 10, reached through the service).
//
// A job is request 29 with two or three 480-byte records: the print
// options, the view template (a note record that selects the notes and the
// period), and, for a desktop printer object, a header item describing that
// printer. Request 107 with the ids of the notes in the summary list, and
// request 106 with the printer's driver data, may go before it.
//
// Promises: a job never carries more than its records hold: the header
// text is cut to its 459 characters, driver data is sent only as far as it
// really reaches (whatever its length word claims), and an empty id list
// sends no 107 (the options then say no list comes).
#ifndef CLIENT_DIALOGS_PRINT_JOBS_H_
#define CLIENT_DIALOGS_PRINT_JOBS_H_

#include <cstdint>
#include <string>
#include <vector>

#include "client/dialogs/print_options.h"
#include "foundation/note_record.h"

namespace olm {

// What a print kind prints: the summary kind and granularity of its view,
// its dialog and the dialog's title string.
struct PrintKindInfo {
  int kind;
  uint8_t summaryKind;
  uint8_t granularity;
  uint32_t dialogId;
  uint32_t titleId;
};
// The row of a print kind; none (kind 0) for a kind not in the table.
PrintKindInfo PrintKindOf(int kind);

// contents bit: a list of note ids goes before the job (request 107).
inline constexpr uint16_t kPrintContentsIdList = 0x0100;
// The header item's text room: 459 characters and the zero byte.
inline constexpr size_t kPrintHeaderTextSize = 460;

struct PrintJob {
  PrintOptionsRecord options{};
  NoteRecord view;
  bool hasHeader = false;
  std::string headerText;  // the printer's description, fields ended by 0x01
};

// The header item (itemId 14) of a job: the text cut to its room.
std::vector<uint8_t> BuildPrintHeaderItem(const std::string& text);

// Sends the job: 107 when its options ask for the id list (an empty list
// clears the bit instead), 106 with the driver data when there is any, then
// 29. 0, or the failure of the job itself, logged "Print forward error: %d\n".
int SendPrintJobRequests(PrintJob* job, const std::vector<uint32_t>& noteIds, const std::vector<uint8_t>& driverData);

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_JOBS_H_
