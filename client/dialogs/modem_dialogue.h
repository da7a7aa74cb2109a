// The Hayes dialogue with a voice modem on a serial port: open and set up
// the port, send a command and read its echo, dial, read the numeric
// reply, hang up.
//
// One modem port per process (the dialer thread dials, and after a
// successful dial the window thread hangs up). The caller serialises use:
// the dialer holds the dial mutex while it dials, and after a success only
// the window thread touches the port.
//
// Promises: a failed set-up leaves no port open; CloseModemPort always puts
// back the line settings the port had before; a dial string that is too
// long for the dial command or holds anything but dial characters is
// refused before anything is sent (a number is never cut, and no command
// can ride in on a note's text).
#ifndef CLIENT_DIALOGS_MODEM_DIALOGUE_H_
#define CLIENT_DIALOGS_MODEM_DIALOGUE_H_

#include <string>

namespace olm {

// The modem's waits, replaceable so that tests need not wait them out.
struct ModemTimings {
  int afterReset = 1700;      // ms after "AT Z"
  int afterSetup = 500;       // ms after "AT E1 V0 M1"
  int echoLimit = 1000;       // ms for the echo of a command
  int replyLimit = 30000;     // ms for each character of the reply to the dial
  int pollInterval = 100;     // ms between looks at the input queue
  int writeTimeout = 6000;    // ms for a command to go out
};
void SetModemTimings(const ModemTimings& timings);
ModemTimings GetModemTimings();

// The longest dial string the 80-byte dial command holds ("ATDT", ";\r"
// and the terminating zero around it).
inline constexpr size_t kMaxDialStringLength = 73;

// Port handshake bits.
inline constexpr int kHandshakeHardware = 1;
inline constexpr int kHandshakeNone = 2;

// Opens and sets up the port. 0 or the platform error (logged "Modem won't
// open: %d\n", ... "Modem won't set DCB: %d\n").
int OpenModemPort(const std::string& portName, int handshake);
int OpenModemPortPlain(const std::string& portName);
// Puts back the saved line settings and closes the port; 0 when none is open.
int CloseModemPort();
bool IsModemPortOpen();

int FlushModemInput();
// Reads exactly `count` characters within `limitMs`. 0, the platform
// error, or -1 on time-out (what had come is logged and dropped).
int ReadModem(std::string* out, int count, int limitMs);
// Sends a command and reads its echo. 0, the write error, -1 when nothing
// went out, -99 when the echo did not come back.
int SendModemCommand(const std::string& command);
// The first reply character that is neither CR nor LF (waits
// replyLimit for each), or a negative / platform error.
int ReadModemReply(char* reply);
// Resets the modem, sets it up and dials; 0 when the modem answers "0"
// (OK) to the dial command; else the failure (the modem is hung up after a
// missing or wrong reply).
int ModemDial(const std::string& dialString, bool pulse);
// Sends "ATH0 Z\r".
int ModemHangUp();

}  // namespace olm

#endif  // CLIENT_DIALOGS_MODEM_DIALOGUE_H_
