// The dialer against a fake Hayes modem on a pseudo-terminal: the exact
// commands sent, the result codes, the ports it refuses.
#include "client/dialogs/dialer.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "client/dialogs/modem_dialogue.h"
#include "client/toolkit/context_copy.h"
#include "platform/system/result_codes.h"
#include "platform/system/tests/scratch_directory.h"
#include "tests/support/fake_modem.h"
#include "tests/support/polling.h"

namespace olm {
namespace {

using Commands = std::vector<std::string>;

class DialerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModemTimings fast;
    fast.afterReset = 0;
    fast.afterSetup = 0;
    fast.echoLimit = 2000;
    fast.replyLimit = 300;
    fast.pollInterval = 5;
    SetModemTimings(fast);
  }
  void TearDown() override {
    CloseModemPort();
    SetModemTimings(ModemTimings{});
  }
  // Points the context's dialer at `port` (the named-port choice), tone.
  void UsePort(const std::string& port) {
    ContextRecord context = ClientContext();
    context.dialerPort = 1;
    std::memset(context.dialerPortName, 0, sizeof context.dialerPortName);
    ASSERT_LT(port.size(), sizeof context.dialerPortName);
    std::memcpy(context.dialerPortName, port.data(), port.size());
    context.dialerFlags = 0x0001;
    uint8_t bytes[480];
    EncodeContextRecord(context, bytes);
    ReplaceClientContext(bytes);
  }
};

TEST_F(DialerTest, SuccessfulDialSendsTheHayesDialogueAndHangsUpWithoutADialog) {
  testing::FakeModem modem("\r\n0\r");
  ASSERT_FALSE(modem.path().empty());
  UsePort(modem.path());
  EXPECT_EQ(DialNumber("9-555-1234", kHandshakeNone), kDialOk);
  // Nobody waits for the result: the dialer puts the line down itself.
  EXPECT_EQ(modem.Commands(), (Commands{"AT Z\r", "AT E1 V0 M1\r", "ATDT9-555-1234;\r", "ATH0 Z\r"}));
  EXPECT_FALSE(IsModemPortOpen());
}

TEST_F(DialerTest, ErrorReplyIsHungUpAndFails) {
  testing::FakeModem modem("4\r");
  ASSERT_FALSE(modem.path().empty());
  UsePort(modem.path());
  EXPECT_EQ(DialNumber("555-1234", kHandshakeNone), kDialFailed);
  EXPECT_EQ(modem.Commands(), (Commands{"AT Z\r", "AT E1 V0 M1\r", "ATDT555-1234;\r", "ATH0 Z\r"}));
  EXPECT_FALSE(IsModemPortOpen());
}

TEST_F(DialerTest, SilenceAfterTheDialTimesOutHangsUpAndFails) {
  testing::FakeModem modem("");
  ASSERT_FALSE(modem.path().empty());
  UsePort(modem.path());
  EXPECT_EQ(DialNumber("555-1234", kHandshakeNone), kDialFailed);
  Commands sent = modem.Commands();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent.back(), "ATH0 Z\r");
}

TEST_F(DialerTest, PulseDiallingWhenToneIsOff) {
  testing::FakeModem modem("0\r");
  ASSERT_FALSE(modem.path().empty());
  UsePort(modem.path());
  ContextRecord context = ClientContext();
  context.dialerFlags = 0;
  uint8_t bytes[480];
  EncodeContextRecord(context, bytes);
  ReplaceClientContext(bytes);
  EXPECT_EQ(DialNumber("555-1234", kHandshakeNone), kDialOk);
  ASSERT_GE(modem.Commands().size(), 3u);
  EXPECT_EQ(modem.Commands()[2], "ATDP555-1234;\r");
}

// A dial string is refused whole, before anything reaches the modem, when
// it is too long for the dial command or carries anything that would end
// it and start another command.
TEST_F(DialerTest, UnsafeOrOverlongDialStringsNeverReachTheModem) {
  testing::FakeModem modem("0\r");
  ASSERT_FALSE(modem.path().empty());
  UsePort(modem.path());
  const std::string refused[] = {
      "555-1234;\rATH1",
      "555\r\nAT&F",
      std::string(kMaxDialStringLength + 1, '5'),
  };
  for (const std::string& dial : refused) EXPECT_EQ(DialNumber(dial, kHandshakeNone), kDialFailed) << dial;
  EXPECT_TRUE(modem.Commands().empty());
  EXPECT_EQ(QueueDialRequest(std::string(kMaxDialStringLength + 1, '5'), 1, kHandshakeNone, 0, 0), kDialFailed);
  // The longest that fits goes out whole.
  std::string longest(kMaxDialStringLength, '5');
  EXPECT_EQ(DialNumber(longest, kHandshakeNone), kDialOk);
  ASSERT_GE(modem.Commands().size(), 3u);
  EXPECT_EQ(modem.Commands()[2], "ATDT" + longest + ";\r");
}

TEST_F(DialerTest, MissingPortAndPlainFileAreNotSetUp) {
  UsePort("/nonexistent/tty");
  EXPECT_EQ(DialNumber("555-1234", kHandshakeNone), kDialNotSetUp);
  // A file that is no terminal is neither taken as a port nor written.
  sys::testing::ScratchDirectory dir;
  std::string file = dir / "plain";
  { std::ofstream(file) << "keep"; }
  EXPECT_EQ(OpenModemPortPlain(file), sys::kErrorInvalidName);
  EXPECT_FALSE(IsModemPortOpen());
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "keep");
}

TEST_F(DialerTest, PortHeldByAnotherProcessIsInUse) {
  testing::FakeModem modem("0\r");
  ASSERT_FALSE(modem.path().empty());
  UsePort(modem.path());
  int ready[2];
  int release[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(release), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only system calls here: the child of a threaded process.
    int fd = open(modem.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    char ok = (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    char c;
    if (read(release[0], &c, 1) < 0) _exit(1);
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  EXPECT_EQ(DialNumber("555-1234", kHandshakeNone), kDialPortInUse);
  EXPECT_TRUE(modem.Commands().empty());
  char c = 'x';
  ASSERT_EQ(write(release[1], &c, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
  // Free again once the holder has gone.
  EXPECT_EQ(DialNumber("555-1234", kHandshakeNone), kDialOk);
}

TEST(PortHandshakeTest, FifthFieldOfThePortSettings) {
  EXPECT_EQ(HandshakeFromPortSettings("9600;0;8;1;1"), uint32_t(kHandshakeHardware));
  EXPECT_EQ(HandshakeFromPortSettings("9600;0;8;1;0"), uint32_t(kHandshakeNone));
  EXPECT_EQ(HandshakeFromPortSettings("9600;0;8"), uint32_t(kHandshakeNone));
  EXPECT_EQ(HandshakeFromPortSettings("1"), uint32_t(kHandshakeNone));
  ContextRecord context{};
  context.dialerPort = 4;
  EXPECT_EQ(DialerPortName(context), "COM1");
  context.dialerPort = 5;
  EXPECT_EQ(DialerPortName(context), "COM2");
}

}  // namespace
}  // namespace olm
