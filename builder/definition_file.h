// The default parameter file "OLM.DEF": the note database of a fresh
// installation, written when the file is missing.
#ifndef BUILDER_DEFINITION_FILE_H_
#define BUILDER_DEFINITION_FILE_H_

namespace builder {

constexpr const char* kDefinitionFileName = "OLM.DEF";

// Writes "OLM.DEF" in the current directory with the default text. The
// file is written beside its place, made durable and renamed into place,
// so that it is either whole or missing. 0, or -1 (logged "Can't create
// database definition file\n") when it cannot be written.
int CreateDefinitionFile();

}  // namespace builder

#endif  // BUILDER_DEFINITION_FILE_H_
