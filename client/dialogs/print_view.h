// Printing what the user sees: the jobs of the Print commands and of drops
// on a desktop printer object, the print dialog shown on the way, and the
// description of a printer object for the dialog's printer line.
//
// PrintView and PrintCalendar (client_dialogs.h) compose a job and hand it
// to SendPrintJob, which shows the dialog of the job's print kind and sends
// the job. A printer object's header text is a run of fields each ended by
// 0x01 (a missing text written as 0x02); the first field names the queue.
// Window thread only.
#ifndef CLIENT_DIALOGS_PRINT_VIEW_H_
#define CLIENT_DIALOGS_PRINT_VIEW_H_

#include <cstdint>
#include <string>
#include <vector>

#include "client/toolkit/client_state.h"
#include "client/toolkit/print_options_profile.h"
#include "foundation/note_record.h"
#include "platform/gui/pm.h"

namespace olm {

inline constexpr char kHeaderFieldEnd = '\x01';
inline constexpr char kHeaderFieldMissing = '\x02';
// Calendars cannot go to a text-only printer.
inline constexpr int kCalendarNeedsGraphics = -624;

// Sends a print job. With `view` and `options` the job is theirs (and the
// header's, when given); otherwise it is composed from the record's
// printKind and printValue. With `showDialog` the print dialog of the kind
// runs first, and Cancel sends nothing (result 0). `driverData` (its first
// 32-bit word its length) goes before the job. 0 or the send's failure.
int SendPrintJob(HWND owner, ClientState* state, bool showDialog, const NoteRecord* view,
                 const PrintOptionsRecord* options, const std::string* headerText,
                 const std::vector<uint8_t>* driverData);

// The header text that describes the printer of a drop: the queue name,
// the count of device fields, the driver name, data type, comment, queue
// processor, its parameters, the spooler and network parameters (each only
// when the count covers it), the destination type and the printer's name.
// A drop without device data names its queue by the printer's name.
std::string PrinterHeaderText(const PRINTDEST& dest);
// The printer's driver data (empty when the drop has none), at most
// kMaxDriverData bytes (the views' dropped printer, client_views.h).
std::vector<uint8_t> PrinterDriverData(const PRINTDEST& dest);

// The queue's comment, or its name when it has none, cut to `length` - 1
// characters with line ends and tabs made blanks, in *text. 0; -1 for an
// empty name; the spooler's failure (logged), *text then empty.
int DescribePrintQueue(const std::string& queueName, std::string* text, size_t length);

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_VIEW_H_
