// The default parameter file "OLM.DEF": the note database of a fresh
// installation, written when the file is missing; and why a parameter file
// was refused, in words.
#ifndef BUILDER_DEFINITION_FILE_H_
#define BUILDER_DEFINITION_FILE_H_

#include <string>

namespace builder {

constexpr const char* kDefinitionFileName = "OLM.DEF";

// Writes "OLM.DEF" in the current directory with the default text. The
// file is written beside its place, made durable and renamed into place,
// so that it is either whole or missing. 0, or -1 (logged "Can't create
// database definition file\n") when it cannot be written.
int CreateDefinitionFile();

// Why the parameter file was refused, in words naming the file number
// concerned: the ISAM error `error` of its reading with IsamErrorFile
// `file` ("file 2 has a key type no index can have"), or the
// DatabaseLayoutFault that CheckDatabaseLayout found in it.
std::string DefinitionFileFault(int error, int file);

}  // namespace builder

#endif  // BUILDER_DEFINITION_FILE_H_
