// The view and options of a print job, composed from the current summary,
// the user's saved print options and the context: which notes and which
// period a job prints, how its list lines look and what it is titled.
//
// Promises: the composed period always has its end after its start (a day,
// week or month job ends where the next unit begins; lists run over the
// whole valid range); the options' kind is the job's print kind and their
// subtitle its view title. Window thread (it reads the current summary
// and the saved options).
#ifndef CLIENT_DIALOGS_PRINT_PERIOD_H_
#define CLIENT_DIALOGS_PRINT_PERIOD_H_

#include <cstdint>
#include <string>

#include "client/toolkit/print_options_profile.h"
#include "foundation/note_record.h"

namespace olm {

// The title of a job whose view has no group.
inline constexpr const char* kDefaultPrintTitle = "Zorvel Time and Information Organizer";

// Composes a job of print kind `kind` for note `id` (0 or -1: none) and the
// date `date` (not a valid time: the current summary's period, or now) into
// *view and *options (a copy of the saved options); *headerText, when
// given, becomes the options' file name (the header item's text). 0.
int ComputePrintPeriod(uint32_t id, uint32_t date, int kind, NoteRecord* view, PrintOptionsRecord* options,
                       std::string* headerText);

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_PERIOD_H_
