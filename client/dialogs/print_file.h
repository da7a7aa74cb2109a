// The output file of a print job to a file: checked by the print dialogs
// before the job goes, and named to the printing program by an absolute
// path (the printing program runs in its own directory, so a relative
// name would be read there, not where the user meant it).
#ifndef CLIENT_DIALOGS_PRINT_FILE_H_
#define CLIENT_DIALOGS_PRINT_FILE_H_

#include <string>

namespace olm {

// -212 "Sorry, name of file must be specified." and -211 "Sorry, file cannot
// be opened." as the print dialogs report them.
inline constexpr int kPrintFileNameMissing = -212;
inline constexpr int kPrintFileCannotOpen = -211;

// Checks that `fileName` can be written and gives its absolute path in
// *absolute. The file system is left as it was: an existing file keeps
// what it holds, and a missing one is still missing afterwards.
// 0, kPrintFileNameMissing for an empty name, kPrintFileCannotOpen when it
// cannot be opened for writing or its absolute path does not fit `limit`
// characters (the record's file name field).
int CheckPrintFile(const std::string& fileName, size_t limit, std::string* absolute);

}  // namespace olm

#endif  // CLIENT_DIALOGS_PRINT_FILE_H_
