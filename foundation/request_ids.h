// Request ids: the byte that names a request, reply or notice in a queue
// element.
//
// This is the one list of ids the programs exchange; what each one means
// at the service, who sends it and what answers it is documented with the
// service's request loop. Several ids share a name in the logs (6 and 7
// are both GetBuffer, 30 and 31 both MonitorNotes); they get distinct
// constants here so that code says which one it means.
#ifndef FOUNDATION_REQUEST_IDS_H_
#define FOUNDATION_REQUEST_IDS_H_

#include <cstdint>

namespace olm {

// Only the low byte of a queue element's data word is meaningful.
using RequestId = uint8_t;

constexpr RequestId kDumpBufferList = 1;
constexpr RequestId kDumpNoteList = 2;
constexpr RequestId kDumpNoteBase = 3;
constexpr RequestId kShutServer = 4;
constexpr RequestId kClientDisconnect = 5;
constexpr RequestId kGetBuffer = 6;        // a one-note buffer
constexpr RequestId kGetBufferToo = 7;     // answered as 6
constexpr RequestId kGetNoteBufferType1 = 8;
constexpr RequestId kGetNoteBuffer = 9;    // a buffer for n notes
constexpr RequestId kReturnBuffer = 10;
constexpr RequestId kScheduleNote = 11;
constexpr RequestId kPostNote = 12;
constexpr RequestId kCloseNote = 13;
constexpr RequestId kDeferNote = 14;
constexpr RequestId kResetNote = 15;
constexpr RequestId kKillNote = 16;
constexpr RequestId kKillNoteRange = 17;
constexpr RequestId kGetContext = 18;
constexpr RequestId kSetContext = 19;
constexpr RequestId kForceContext = 20;
constexpr RequestId kFetchNote = 21;
constexpr RequestId kChangeNoteRange = 22;
constexpr RequestId kRetrieveNotes = 23;
constexpr RequestId kNoteReply = 24;
constexpr RequestId kActivateNote = 25;
constexpr RequestId kGetActiveNotes = 26;
// Set by the keeper in the generalFlags of the GetActiveNotes page it
// gives back when a buffer of the page's notes could not be sent: the walk
// stopped after the last note sent (its absolute), and the page is asked
// again from there, whatever count it activated.
constexpr uint16_t kActivationPageCutShort = 0x4000;
constexpr RequestId kRegisterMonitor = 27;
constexpr RequestId kDeRegisterMonitor = 28;
constexpr RequestId kPrintJob = 29;
constexpr RequestId kMonitorNotes = 30;      // first piece
constexpr RequestId kMonitorNotesMore = 31;  // further pieces
constexpr RequestId kAddItem = 32;
constexpr RequestId kUpdateItem = 33;
constexpr RequestId kDeleteItem = 34;
constexpr RequestId kReadItem = 35;
constexpr RequestId kMatchItem = 36;
constexpr RequestId kReporterMessage = 39;
constexpr RequestId kLargeBuffer = 41;
constexpr RequestId kItemReply = 42;
constexpr RequestId kItemReplyMarked = 43;
constexpr RequestId kRefreshReminders = 44;
constexpr RequestId kFileToClipboard = 45;
constexpr RequestId kClipboardToFile = 46;
constexpr RequestId kReporterState = 47;
constexpr RequestId kCancelPostNote = 48;
constexpr RequestId kDeactivateNote = 49;
constexpr RequestId kSystemSave = 50;
constexpr RequestId kKeeperFailed = 51;
constexpr RequestId kPrinterDisconnect = 52;
constexpr RequestId kReporterDisconnect = 53;
constexpr RequestId kClientConnect = 55;
constexpr RequestId kKeeperConnect = 56;
constexpr RequestId kPrinterConnect = 57;
constexpr RequestId kReporterConnect = 58;
constexpr RequestId kIpcTimeoutOkOld = 59;  // accepted by clients like 108
constexpr RequestId kServerInfo = 60;
constexpr RequestId kReporterResume = 61;
constexpr RequestId kSetMonitorList = 62;
constexpr RequestId kHoldEnded = 63;
constexpr RequestId kHoldStarted = 64;
constexpr RequestId kGetTwoNoteBuffer = 65;    // answered as 9
constexpr RequestId kGetThreeNoteBuffer = 66;  // answered as 9
constexpr RequestId kStopBackgroundThread = 67;
constexpr RequestId kAgentConnect = 68;
constexpr RequestId kAgentDisconnect = 69;
constexpr RequestId kSetNameList = 95;
constexpr RequestId kSetReminderLock = 98;
constexpr RequestId kClearReminderLock = 99;
constexpr RequestId kRefreshServerInfo = 102;
constexpr RequestId kAgentServerInfo = 103;
constexpr RequestId kPrintJobPart106 = 106;
constexpr RequestId kPrintJobPart107 = 107;
constexpr RequestId kIpcTimeoutOk = 108;
constexpr RequestId kPrintJobPart109 = 109;
constexpr RequestId kNotifyListed = 110;
constexpr RequestId kConfigParam = 112;
constexpr RequestId kServiceInterlock = 114;
// Service to client, internal, a bare code: pushes of the client's view
// could not be lent to it while it read nothing; it asks for its view
// again.
constexpr RequestId kAskViewAgain = 239;
// Keeper to service, internal: a change could not be stored; the payload
// is a reporter message record (message id at offset 58, text at 144).
constexpr RequestId kChangeNotStored = 241;
// Service to keeper, internal: the keeper writes the highest control
// numbers stored into the payload (foundation/stored_numbers.h) and gives
// the buffer back.
constexpr RequestId kStoredNumbers = 242;
// Service to keeper, internal, bare codes whose element tag names a
// process: pieces of the keeper's view pushes to it wait at the service
// for it, as it lags behind (kHoldPushes), or no longer (kResumePushes;
// tag 0: no process waits). Between the two the keeper sends that process
// no piece, goes on with the pushes to every other, and answers every
// request as ever: a push goes at its own reader's pace without the
// keeper ever waiting for it.
constexpr RequestId kHoldPushes = 243;
constexpr RequestId kResumePushes = 244;
constexpr RequestId kStartLogging = 250;
constexpr RequestId kStopLogging = 251;
constexpr RequestId kLogStatus = 255;

}  // namespace olm

#endif  // FOUNDATION_REQUEST_IDS_H_
