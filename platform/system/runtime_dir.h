// The runtime directory: where the named objects of one user live.
//
// Queues, named semaphores, markers and process-id files are files in one
// directory: $ZORVEL_RUNTIME, else $XDG_RUNTIME_DIR/zorvel, else
// /tmp/zorvel-<uid>. Children inherit the environment, so one process tree
// shares one runtime directory and each test can have its own.
//
// Promises:
//  - The directory is created with mode 0700 when missing (its parent must
//    exist), and it is refused with kErrorAccessDenied when it is not a
//    directory, is a symbolic link, belongs to another user, or is open to
//    group or others: what lives in it is trusted by every program.
//  - The environment is read on every call, so a process (or a test) that
//    changes ZORVEL_RUNTIME uses the new directory for objects it creates or
//    opens afterwards.
//  - A directory that passed the checks is remembered: finding the path of
//    an object in it (to open or to create it) touches the file system no
//    more, so a process checks its directory once. Only its owner can
//    remove or replace a directory that is 0700 in a parent of the user's
//    own or a sticky /tmp. GetRuntimeDirectory always checks afresh; the
//    layer calls it again after an object could not be made because the
//    directory was gone, so a directory removed under running programs is
//    made again as before, and one that failed a check is forgotten.
//  - Object names keep the design's spelling (`\QUEUES\OLMSERVE`); each is
//    flattened into one file name by dropping the leading backslash and
//    turning the other backslashes into dots. Names containing '.', '/',
//    control characters or empty components are refused (kErrorInvalidName),
//    so two different names never share a file: `\QUEUES\OLMSERVE` and
//    `\QUEUES\OLMSERVE\NET` stay apart.
#ifndef PLATFORM_SYSTEM_RUNTIME_DIR_H_
#define PLATFORM_SYSTEM_RUNTIME_DIR_H_

#include <string>

namespace sys {

// Finds, creates when missing and checks the runtime directory, every call
// afresh. On failure returns a result code and, when `problem` is given, a
// sentence saying what is wrong (for the caller's log or message).
int GetRuntimeDirectory(std::string* path, std::string* problem = nullptr);

// The directory as remembered (see above): checked only when none passed
// the checks yet or the environment names another one.
int KnownRuntimeDirectory(std::string* path);

// For the layer's creators, after making an object's file in the
// directory failed with `rc`: when the directory itself may be the cause
// (missing, or no longer acceptable), checks it afresh, making it again
// when missing. True when it passed, so that the caller tries once more.
bool RecheckRuntimeDirectoryAfter(int rc);

// The directory the environment names now, neither created nor checked;
// for callers that only need to notice that it changed.
std::string RuntimeDirectoryChoice();

// Whether `directory` is RuntimeDirectoryChoice() now. Builds no name in
// the usual cases (it runs for every queue element).
bool IsRuntimeDirectoryChoice(const std::string& directory);

// `\QUEUES\OLMSERVE\NET` -> "QUEUES.OLMSERVE.NET". Result 0 or
// kErrorInvalidName.
int FlattenObjectName(const std::string& name, std::string* fileName);

// Full path of the runtime file of a named object: the runtime directory
// (as remembered, see above; checked first when the environment names
// another one), the flattened name and `suffix` (for example ".queue").
// Fails as the two calls above do.
int RuntimeObjectPath(const std::string& name, const char* suffix, std::string* path);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_RUNTIME_DIR_H_
