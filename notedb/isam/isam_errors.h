// Error numbers of the keyed-file engine, its two error words and its fatal
// stop.
//
// The engine never throws and never prints for an ordinary failure: every
// low-level operation clears EngineError on entry and sets it on failure;
// the record operations and the database open and close clear IsamError on
// entry and, when a step fails, copy the step's number into it together
// with the number of the file concerned (IsamErrorFile). Both words share
// one set of numbers; 100 and above belong to the record level and the
// parameter file. Damage that the engine cannot work around ends the
// process at once with EngineFatalError.
#ifndef NOTEDB_ISAM_ISAM_ERRORS_H_
#define NOTEDB_ISAM_ISAM_ERRORS_H_

namespace isam {

enum ErrorNumber : int {
  kNoError = 0,
  kKeyPresent = 2,             // ADDKEY: key already there (duplicates: same position)
  kKeyPositionDiffers = 3,     // DeleteKey: key present with another position
  kKeyNotPresent = 4,          // DeleteKey, DeleteUniqueKey
  kUniqueDeleteRefused = 5,    // DeleteUniqueKey on a duplicates index
  kNoEngineMemory = 10,        // INMORVANE
  kBadEngineArguments = 11,    // INMORVANE: buffers < 3, sectors < 1 or > 511, files < 0
  kCannotOpenFile = 12,        // OpenIsamFile; also a parameter-file name that leaves its directory
  kBadFileType = 13,
  kFileCorrupt = 14,           // UpdateFlag nonzero (255: left being changed)
  kIndexesMustBeRebuilt = 15,  // UpdateFlag 99
  kCannotCreateIndexFile = 16,
  kCannotCreateDataFile = 17,
  kIndexFileExists = 18,
  kDataFileExists = 19,
  KMIN_ERR = 20,               // a non-leaf node cannot hold three keys
  kRecordLengthTooSmall = 21,
  kBadFileNumber = 22,
  kBadMember = 23,
  kCannotCloseFile = 24,
  kFileNotOpen = 26,
  kKeyPositionZero = 28,
  kRecordPositionZero = 29,
  kRecordPositionBeyondEnd = 30,
  kDeletedChainBroken = 31,
  kRecordReleasedTwice = 32,
  kNoRecordBuffer = 33,
  kLeafChainBroken = 34,
  kSeekFailed = 35,
  kReadFailed = 36,
  kWriteFailed = 37,
  kReopenFailed = 38,
  kFileTooLarge = 39,
  kNodeTooLarge = 40,          // NodeSize or node capacities that do not fit the engine's nodes
  kBadVersion = 43,
  kKeyTooLong = 45,
  kSlotInUse = 46,
  kWrongFileKind = 48,
  kCommitFailed = 49,
  kBadKeyType = 52,

  kNoCurrentRecord = 100,
  kEndOfFile = 101,            // end of file, or no such key
  kNoParameterFile = 102,
  kShortHeaderLine = 103,
  kTooManyFileSlots = 104,
  kNameGivenTwice = 105,       // two files of the parameter file have one name
  kShortDataFileLine = 106,
  kTooManyIndexNumbers = 107,  // also member lines beyond the data file's index list
  kUnexpectedMemberNumber = 108,
  kTooManySegments = 109,
  kShortSegmentLine = 110,
  kShortIndexLine = 111,
  kLockModeRefused = 112,
  kLockTableFull = 113,
  kDeletedRecord = 114,
  kKeyLengthMismatch = 115,    // segments (+4 with duplicates) differ from the key length
  kSegmentOutsideRecord = 116, // a key segment outside the record
  kShortMemberLine = 117,
  kRecordLengthMismatch = 118, // parameter file and data file header disagree on the record length
  kUnknownSegmentMode = 119,   // a key segment of a mode key building does not know
  kBadSlotMark = 123,
  kEngineAlreadyInitialised = 125,
  kRecordTooLong = 140,
  kFreeSpaceIndexFailed = 146,
  kFreeSlotNotFree = 147,
  kSlotTooSmall = 148,
  kRecordShorterThanFixedPart = 149,
  kBufferTooSmall = 153,
  kZeroLengthRecord = 154,
  kNotAnActiveRecord = 158,
  kVariablePositionZero = 159,
};

// Numbers of the fatal stop.
enum FatalNumber : int {
  kFatalChangedNodeAtClose = 206,
  kFatalSearchOutOfBounds = 207,
  kFatalNoChildPointer = 209,
  kFatalBadKeyType = 210,
  kFatalNegativeEntryCount = 211,
  kFatalFirstLeafZero = 212,
  kFatalLastLeafZero = 213,
  kFatalSearchNoEntry = 214,
  kFatalSearchZero = 215,
  kFatalWriteNegativeCount = 216,
  kFatalInsertNoEntry = 218,
  kFatalInsertZero = 219,
  kFatalDeleteNoEntry = 220,
  kFatalDeleteZero = 221,
  kFatalBadFileState = 222,
  kFatalBadSegmentMode = 226,
  kFatalFreeSlotNotFree = 228,
  kFatalWrongMemberWrite = 230,
  kFatalWrongMemberRead = 231,
  kFatalEntryOutsideNode = 232,
  kFatalCompressedTooLong = 233,
  kFatalInsertOutOfOrder = 235,
  kFatalRecompressShrink = 236,
  kFatalNodePositionZero = 237,
  kFatalRemoveLeavesNothing = 238,
  kFatalTreeTooDeep = 240,
};

// The error words (read them right after a failed call).
int EngineError();
int IsamError();
int IsamErrorFile();

// Stores the number in EngineError and returns it.
int SetEngineError(int number);
// Stores the number in IsamError and the file in IsamErrorFile; returns the number.
int SetIsamError(int number, int file);
void ClearEngineError();
void ClearIsamError();

// Writes "\nmorvane fatal error #<n>." on standard output and ends the
// process with exit status 1 at once: nothing is closed or flushed, so the
// builder's next check finds what was left mid-change.
[[noreturn]] void EngineFatalError(int number);

// Runs instead of the message and the end of the process: the fuzz targets
// leave the fatal stop by throwing, to carry on with the next input. A hook
// that returns gets the ordinary stop after all. Null restores it; returns
// the hook that was in force.
using FatalStopHook = void (*)(int number);
FatalStopHook SetFatalStopHook(FatalStopHook hook);

// While one lives, a fatal stop throws FatalStop instead: for checks that
// only read, and take a node that fails the engine's checks for damage
// found rather than the end of the process. A node that failed its checks
// is left in no buffer, so the engine stays usable for reads.
struct FatalStop {
  int number;
};
class FatalStopsThrow {
 public:
  FatalStopsThrow();
  ~FatalStopsThrow();
  FatalStopsThrow(const FatalStopsThrow&) = delete;
  FatalStopsThrow& operator=(const FatalStopsThrow&) = delete;

 private:
  FatalStopHook previous_;
};

}  // namespace isam

#endif  // NOTEDB_ISAM_ISAM_ERRORS_H_
