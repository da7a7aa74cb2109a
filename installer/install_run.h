// The installation run, on the worker thread: stop a running service,
// check the target (same directory as the source, drive, free space),
// create it, handle an existing copy, copy the files of the list file, and
// then as the option bits say build the database, put the start tool into
// the user's start-up script, start the service with the installed start
// tool, create the desktop entry and run the desktop-object program.
//
// It talks to the user only through the main window's messages; in
// unattended mode it asks nothing and ends a failed run with the exit code
// of its step (install_config.h). Nothing copied is removed when a later
// step fails.
#ifndef INSTALLER_INSTALL_RUN_H_
#define INSTALLER_INSTALL_RUN_H_

#include <string>

namespace olm {

struct WorkerBlock;

// What the wizard and the unattended start give the run.
struct RunValues {
  std::string source;
  std::string target;
  bool skipStartupUpdate = false;
  std::string existingInstallation;
  std::string completionPath;  // the target as typed, upper case (completion page)
};
RunValues& WizardValues();

// Notes of the last run for the completion.
struct RunNotes {
  bool succeeded = false;
};
RunNotes& LastRunNotes();

// The run. 0, the failing step's result, or -1 when abandoned or refused.
int RunInstallation(WorkerBlock* block);

// The directory as the run uses it: a drive path mapped, a relative path
// made absolute from the current directory ("Adding drive to
// ToPathName."), one trailing separator removed (a root keeps it).
std::string CompleteDirectory(const std::string& directory);

// The weight of converting an existing database of `noteFileBytes` bytes.
int32_t ExistingDatabaseWeight(uint64_t noteFileBytes);

}  // namespace olm

#endif  // INSTALLER_INSTALL_RUN_H_
