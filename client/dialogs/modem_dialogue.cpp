// The modem port and the Hayes commands sent on it.
#include "client/dialogs/modem_dialogue.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "client/core/phone_numbers.h"
#include "foundation/diagnostic_log.h"
#include "platform/system/serial_port.h"

namespace olm {
namespace {

// Guards g_timings, which is handed in and out by copy, so a caller works with one consistent set
// even if another thread replaces it.
std::mutex g_timingsMutex;
ModemTimings g_timings;

// The one modem port of the process.
sys::SerialPort g_port;

// The echo buffer's size: a command's echo longer than this is not read.
constexpr int kEchoBufferSize = 80;

void SleepMs(int ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

void SetModemTimings(const ModemTimings& timings) {
  std::lock_guard<std::mutex> lock(g_timingsMutex);
  g_timings = timings;
}

ModemTimings GetModemTimings() {
  std::lock_guard<std::mutex> lock(g_timingsMutex);
  return g_timings;
}

int OpenModemPort(const std::string& portName, int handshake) {
  int rc = g_port.Open(portName);
  if (rc != 0) {
    LogMessage("Modem won't open: %d\n", rc);
    return rc;
  }
  int queued = 0;
  // The count is not used; a port that cannot answer the query is turned down here, as ReadModem
  // depends on it.
  rc = g_port.QueuedInput(&queued);
  if (rc != 0) {
    LogMessage("Modem won't return GETCOMMSTATUS: %d\n", rc);
    // The close result is dropped so that the caller gets the error that caused it.
    CloseModemPort();
    return rc;
  }
  // Configure saves the line's settings before it changes them.
  rc = g_port.Configure((handshake & kHandshakeHardware) != 0, GetModemTimings().writeTimeout);
  if (rc != 0) {
    LogMessage("Modem won't set DCB: %d\n", rc);
    CloseModemPort();
    return rc;
  }
  return 0;
}

int OpenModemPortPlain(const std::string& portName) { return OpenModemPort(portName, kHandshakeNone); }

int CloseModemPort() { return g_port.Close(); }

bool IsModemPortOpen() { return g_port.IsOpen(); }

int FlushModemInput() { return g_port.FlushInput(); }

// Polls until enough characters are queued, then reads them in one go. The time is the sum of the
// sleeps, not a clock: with a limit of 1000 and a step of 100 the queue is looked at up to 11
// times, the last time after the full wait. A limit of 0 looks once.
int ReadModem(std::string* out, int count, int limitMs) {
  out->clear();
  ModemTimings timings = GetModemTimings();
  int waited = 0;
  int queued = 0;
  for (;;) {
    int rc = g_port.QueuedInput(&queued);
    if (rc != 0) {
      LogMessage("Modem won't return queue count: %d\n", rc);
      return rc;
    }
    if (queued >= count || waited >= limitMs) break;
    // A poll interval of 0 still has to advance waited, or the loop would never reach its limit.
    int step = timings.pollInterval > 0 ? timings.pollInterval : 1;
    SleepMs(step);
    waited += step;
  }
  if (queued < count) {
    LogMessage("Modem read timeout; count: %d\n", queued);
    // Takes what did arrive, at most 80 characters, off the queue for the log; out stays empty.
    char buffer[kEchoBufferSize];
    size_t got = 0;
    g_port.Read(buffer, queued < kEchoBufferSize ? queued : kEchoBufferSize, &got);
    LogMessage(std::string(buffer, got), 0);
    LogMessage("\n", 0);
    return -1;
  }
  // Only a warning: the surplus stays queued for the next read, or until a flush.
  if (queued > count) LogMessage("Warning: extra char(s) in modem queue: %d\n", queued - count);
  std::string text(static_cast<size_t>(count), '\0');
  size_t got = 0;
  int rc = g_port.Read(text.data(), text.size(), &got);
  if (rc != 0) {
    LogMessage("Modem read error: %d\n", rc);
    return rc;
  }
  // The read may return fewer characters than asked for, and the text must not keep the zero
  // filling.
  text.resize(got);
  *out = text;
  return 0;
}

int SendModemCommand(const std::string& command) {
  // Drops leftovers such as the reply to the command before, which would otherwise be taken for
  // this command's echo. A failed flush is logged and the command is still sent.
  int rc = FlushModemInput();
  if (rc != 0) LogMessage("Modem clear error: %d\n", rc);
  LogMessage("Sending %d bytes...\n", static_cast<int32_t>(command.size()));
  size_t written = 0;
  rc = g_port.Write(command.data(), command.size(), &written);
  if (rc != 0) {
    LogMessage("Modem write error: %d\n", rc);
    return rc;
  }
  if (written == 0 && !command.empty()) {
    LogMessage("Modem write timeout!\n", 0);
    return -1;
  }
  // The longest dial command is 4 + 73 + 2 = 79 characters and its echo is read whole; at 80 or
  // more only 79 are waited for.
  int echoCount = static_cast<int>(written) < kEchoBufferSize ? static_cast<int>(written) : kEchoBufferSize - 1;
  std::string echo;
  rc = ReadModem(&echo, echoCount, GetModemTimings().echoLimit);
  if (rc != 0) {
    LogMessage("Modem echo read error!\n", rc);
    // A code of its own, so that ModemDial can tell a command that went out unheard from one that
    // was not sent.
    return -99;
  }
  return 0;
}

int ReadModemReply(char* reply) {
  *reply = 0;
  int limit = GetModemTimings().replyLimit;
  for (;;) {
    std::string one;
    // The limit starts anew for each character, so line ends before the reply extend the total
    // wait.
    int rc = ReadModem(&one, 1, limit);
    if (rc != 0) {
      LogMessage("Modem reply read error: %d\n", rc);
      return rc;
    }
    if (one[0] != '\r' && one[0] != '\n') {
      *reply = one[0];
      return 0;
    }
  }
}

int ModemDial(const std::string& dialString, bool pulse) {
  // Refused before the modem is touched: a longer string does not fit the
  // dial command, and anything but dial characters (";", a line end) would
  // end the dial command and give the modem a command of the note's making.
  if (dialString.size() > kMaxDialStringLength) {
    LogMessage("Dial string too long: %d\n", static_cast<int32_t>(dialString.size()));
    return -1;
  }
  for (char c : dialString) {
    if (!IsDialCharacter(c)) {
      LogMessage("Dial string holds a character that is no dial character: %d\n",
                 static_cast<unsigned char>(c));
      return -1;
    }
  }
  ModemTimings timings = GetModemTimings();
  int rc = SendModemCommand("AT Z\r");
  // The missing echo (-99) is accepted for the two set-up commands, because echo may be off until
  // E1 has taken effect.
  if (rc != 0 && rc != -99) return rc;
  // The modem needs time to restart after the reset before it takes another command.
  SleepMs(timings.afterReset);
  rc = SendModemCommand("AT E1 V0 M1\r");
  if (rc != 0 && rc != -99) return rc;
  SleepMs(timings.afterSetup);
  // The semicolon brings the modem back to command state after dialling, so it answers at once and
  // ModemHangUp can still reach it. With pulse false and "123" the command is "ATDT123;".
  std::string dial = std::string("ATD") + (pulse ? "P" : "T") + dialString + ";\r";
  rc = SendModemCommand(dial);
  // Echo was switched on by E1, so here even -99 ends the attempt.
  if (rc != 0) return rc;
  char reply = 0;
  rc = ReadModemReply(&reply);
  if (rc != 0) {
    LogMessage("No modem response after dial: %d\n", rc);
    ModemHangUp();
    return rc;
  }
  // V0 asks for numeric replies, where 0 means OK; the letter also accepts the first character of
  // a worded "OK".
  if (reply != '0' && reply != 'O') {
    LogMessage("Unexpected modem response after dial: %d\n", static_cast<unsigned char>(reply));
    ModemHangUp();
    return -1;
  }
  return 0;
}

int ModemHangUp() { return SendModemCommand("ATH0 Z\r"); }

}  // namespace olm
