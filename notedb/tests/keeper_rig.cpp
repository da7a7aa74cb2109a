#include "notedb/tests/keeper_rig.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/transport.h"
#include "platform/system/process_id.h"
#include "platform/system/queue.h"
#include "platform/system/shared_buffer.h"
#include "tests/support/log_entries.h"
#include "tests/support/polling.h"
#include "tests/support/probe_records.h"
#include "tests/support/test_timeout.h"

namespace notedb::testing {
namespace {

constexpr char kKeeperQueue[] = "\\QUEUES\\OLMKEEP";
constexpr char kServiceQueue[] = "\\QUEUES\\OLMSERVE";
constexpr char kNetServiceQueue[] = "\\QUEUES\\OLMSERVE\\NET";

// The search resumes one character after each hit, so overlapping matches count: "aa" is found
// twice in "aaa".
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Reads two digits per byte, so "0aff" gives 10 and 255. A trailing odd digit is dropped, and a
// pair that does not start with a hex digit makes std::stoi throw.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return bytes;
}

// Takes a line of key=value words in whatever order they come. Words without '=' (the leading
// "element" among them) are skipped, and unknown keys are ignored provided their value is a
// number, since std::stoll throws on other text.
ServiceElement ParseElement(const std::string& line) {
  ServiceElement e;
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    const size_t eq = word.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = word.substr(0, eq);
    const std::string value = word.substr(eq + 1);
    // The payload is hex, so it has to be taken out before the decimal conversion below.
    if (key == "payload") {
      e.payload = FromHex(value);
      continue;
    }
    // An empty value leaves the field at its default instead of making std::stoll throw.
    if (value.empty()) continue;
    const long long v = std::stoll(value);
    if (key == "id") e.id = static_cast<int>(v);
    if (key == "from") e.from = static_cast<int>(v);
    if (key == "len") e.length = static_cast<size_t>(v);
    // Only the presence of a version counts here; its number is not kept.
    if (key == "version") e.hasHeader = true;
    if (key == "count") e.count = static_cast<int>(v);
    if (key == "spare") e.spare = static_cast<int>(v);
    if (key == "senderPid") e.senderPid = static_cast<int>(v);
    if (key == "returneePid") e.returneePid = static_cast<int>(v);
    if (key == "returneeRole") e.returneeRole = static_cast<int>(v);
    if (key == "requestParam") e.requestParam = static_cast<int>(v);
    if (key == "requestValue") e.requestValue = static_cast<uint32_t>(v);
  }
  return e;
}

bool QueueExists(const char* name) {
  sys::QueueHandle handle = sys::kNoQueue;
  sys::ProcessId owner = 0;
  if (sys::OpenQueue(name, &handle, &owner) != 0) return false;
  sys::CloseQueue(handle);
  return true;
}

// `tag` goes in the element's word beside the request id, as the
// transport writes it.
void WriteToQueue(const char* name, olm::RequestId id, void* buffer, size_t length, uint32_t tag = 0) {
  sys::QueueHandle handle = sys::kNoQueue;
  sys::ProcessId owner = 0;
  // A failed ASSERT returns from this helper only. Callers run on, so they still free their
  // buffer.
  ASSERT_EQ(sys::OpenQueue(name, &handle, &owner), 0) << name;
  // The id takes the low eight bits and the tag the bits above: id 5 with tag 3 gives 0x305. An id
  // over 255 would run into the tag.
  const uint32_t word = id | (tag & olm::kMaxElementTag) << 8;
  EXPECT_EQ(sys::WriteQueue(handle, word, static_cast<uint32_t>(length), buffer, buffer != nullptr ? 0 : 15), 0);
  sys::CloseQueue(handle);
}

// Delivers a request to the keeper as the service would: through the
// stand-in service, which passes on what this process writes.
void Deliver(olm::RequestId id, void* buffer, size_t length, uint32_t tag = 0) {
  // The queue is looked up at each delivery, so callers need not know which kind of service was
  // started. The network queue wins if both exist.
  WriteToQueue(QueueExists(kNetServiceQueue) ? kNetServiceQueue : kServiceQueue, id, buffer, length, tag);
}

}  // namespace

olm::NoteRecord ServiceElement::Note() const {
  uint8_t bytes[olm::kNoteRecordSize] = {};
  // A short payload leaves the rest of the record zero, and a longer one is cut to its first
  // record.
  std::copy(payload.begin(), payload.begin() + std::min(payload.size(), sizeof bytes), bytes);
  return olm::DecodeNoteRecord(bytes);
}

std::vector<olm::NoteRecord> ServiceElement::Notes() const {
  std::vector<olm::NoteRecord> notes;
  // A count of zero or less is read as one. With count 3 and a payload of two whole records the
  // loop stops at two, and a partial record at the end is left out.
  const size_t counted = static_cast<size_t>(std::max(count, 1));
  for (size_t i = 0; i < counted && (i + 1) * olm::kNoteRecordSize <= payload.size(); ++i) {
    notes.push_back(olm::DecodeNoteRecord(payload.data() + i * olm::kNoteRecordSize));
  }
  return notes;
}

void KeeperRig::SetUp() {
  for (const char* dir : {"run", "prog", "db", "log", "rec"}) std::filesystem::create_directory(root_ / dir);
  chmod((root_ / "run").c_str(), 0700);
  setenv("ZORVEL_RUNTIME", (root_ / "run").c_str(), 1);
  setenv("ZORVEL_LOGDIR", (root_ / "log").c_str(), 1);
  setenv("ZORVELDB", (root_ / "db").c_str(), 1);
  setenv("OLMPROBE_RECORD", (root_ / "rec").c_str(), 1);
  // As long as a test may run (the crash test runs long under load, and
  // every test several times longer in the sanitizer build).
  setenv("OLMPROBE_LIFETIME", std::to_string(olm::testing::TestTimeoutSeconds()).c_str(), 1);
  // The keeper takes requests from the service only: the stand-in service
  // passes on what this process writes to it (see Deliver).
  setenv("OLMPROBE_RELAY_FROM", std::to_string(sys::OwnProcessId()).c_str(), 1);
  // Values inherited from the shell that runs the tests would otherwise change how long the
  // programs wait.
  for (const char* name : {"ZorvelStartupWait", "ZORVELSTARTUPWAIT", "zorvelstartupwait", "ZorvelResponseWait",
                           "ZORVELRESPONSEWAIT", "zorvelresponsewait", "ZORVEL_KEEPER_WAITS"}) {
    unsetenv(name);
  }
  const auto copy = [&](const std::string& from, const std::string& name) {
    std::filesystem::copy_file(from, ProgramDir() + "/" + name, std::filesystem::copy_options::overwrite_existing);
  };
  copy(OLMKEEP_PATH, "olmkeep");
  // The probe takes the service's program name. StartService launches it under that name, and
  // ReadNewElements looks for record files that begin with it.
  copy(OLMPROBE_PATH, "olmserve");
  copy(std::string(OLM_PROGRAM_BINARY_DIR) + "/olmbuild", "olmbuild");
}

void KeeperRig::TearDown() {
  // Each is given time to end by itself (more in the sanitizer build, whose
  // leak check at exit takes a while) before it is killed.
  const int factor = olm::testing::TestTimeFactor();
  // The keeper goes first because its ShutServer travels through the service's queue, which has to
  // be there still.
  if (KeeperRunning()) {
    SendCode(olm::kShutServer);
    int code = 0;
    if (keeper_.Wait(&code, 10000 * factor) != 0) keeper_.Kill();
    // After a Kill this waits for the process to be gone before the test's directories are.
    keeper_.Wait(&code, 5000);
  }
  if (service_.valid() && !service_.HasEnded()) {
    // The rig does not remember whether the service was started with `network`, so both names are
    // tried.
    for (const char* queue : {kServiceQueue, kNetServiceQueue}) {
      if (QueueExists(queue)) WriteToQueue(queue, olm::kShutServer, nullptr, 0);
    }
    int code = 0;
    if (service_.Wait(&code, 5000 * factor) != 0) service_.Kill();
    service_.Wait(&code, 5000);
  }
  for (const char* name : {"ZORVEL_RUNTIME", "ZORVEL_LOGDIR", "ZORVELDB", "OLMPROBE_RECORD", "OLMPROBE_LIFETIME",
                           "OLMPROBE_RELAY_FROM", "ZORVEL_KEEPER_WAITS"}) {
    unsetenv(name);
  }
}

void KeeperRig::StartService(bool network) {
  std::vector<std::string> args = {"--stand-in"};
  if (network) args.push_back("-net");
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmserve", args, &service_), 0);
  // The process exists before its queue does. Returning earlier would let a first Deliver fail to
  // open the queue.
  ASSERT_TRUE(PollUntil([&] { return QueueExists(network ? kNetServiceQueue : kServiceQueue); }));
}

void KeeperRig::StartKeeper(const std::vector<std::string>& args) {
  // This has to come before the removal, or the last run's log would be lost. KeeperLog already
  // includes the earlier runs, so plain assignment accumulates them.
  earlierLogs_ = KeeperLog();
  std::filesystem::remove(root_ / "log/OLMKeep.LOG");
  // The earlier runs' lines are still in KeeperLog, so the wait is for one more than these. On a
  // second start after one good run `before` is 1 and the wait ends at 2.
  const size_t before = Occurrences(KeeperLog(), "Waiting for requests...");
  ASSERT_EQ(sys::StartProgram(ProgramDir() + "/olmkeep", args, &keeper_), 0);
  // A keeper that ends during startup also stops the wait, so the failure shows at once and not
  // after the full timeout; the check below tells the two outcomes apart.
  ASSERT_TRUE(PollUntil([&] {
    return Occurrences(KeeperLog(), "Waiting for requests...") > before || keeper_.HasEnded();
  })) << KeeperLog().substr(KeeperLog().size() > 3000 ? KeeperLog().size() - 3000 : 0);
  ASSERT_FALSE(keeper_.HasEnded()) << KeeperLog();
}

int KeeperRig::StopKeeper() {
  SendCode(olm::kShutServer);
  int code = -100;
  // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value.
  EXPECT_EQ(keeper_.Wait(&code, olm::testing::kWaitMilliseconds), 0);
  return code;
}

void KeeperRig::KillKeeper() {
  keeper_.Kill();
  int code = 0;
  keeper_.Wait(&code, olm::testing::kWaitMilliseconds);
}

// valid() is asked first to cover a test that has not started a keeper.
bool KeeperRig::KeeperRunning() const { return keeper_.valid() && !keeper_.HasEnded(); }

void KeeperRig::Send(olm::RequestId id, const std::vector<uint8_t>& payload, const RequestHeader& fields,
                     size_t bufferSize) {
  // An empty payload still gets room for one record. A given bufferSize is taken as it is, even
  // when too small for the payload, and must be at least the header's size because the subtraction
  // below is unsigned.
  const size_t size =
      bufferSize != 0 ? bufferSize : olm::kServiceBufferHeaderSize + std::max(payload.size(), olm::kBufferRecordSize);
  void* buffer = nullptr;
  ASSERT_EQ(sys::AllocateSharedBuffer(size, &buffer), 0);
  olm::ServiceBufferHeader h = olm::MakeFreshServiceBufferHeader(1, olm::kBufferTypeNotes, static_cast<uint32_t>(size),
                                                                 fields.count);
  // The header field has 16 bits, so a larger process id keeps only its low part: 70000 becomes
  // 4464.
  h.senderPid = static_cast<uint16_t>(sys::OwnProcessId());
  h.senderRole = 1;
  h.returneePid = fields.returneePid;
  h.returneeRole = fields.returneeRole;
  h.requestParam = fields.requestParam;
  h.requestValue = fields.requestValue;
  olm::WriteServiceBufferHeader(buffer, h);
  if (!payload.empty()) {
    // With an explicit bufferSize the payload is cut to what fits behind the header.
    olm::CopyToPayload(buffer, 0, payload.data(), std::min(payload.size(), size - olm::kServiceBufferHeaderSize));
  }
  Deliver(id, buffer, size);
  sys::FreeSharedBuffer(buffer);
}

// The header's count is not taken from notes.size(). It stays 1 unless the caller sets it, so a
// test sending three notes has to pass a count of 3, or can send a count that disagrees on
// purpose.
void KeeperRig::SendNotes(olm::RequestId id, const std::vector<olm::NoteRecord>& notes, const RequestHeader& header) {
  std::vector<uint8_t> payload(notes.size() * olm::kNoteRecordSize);
  for (size_t i = 0; i < notes.size(); ++i) olm::EncodeNoteRecord(notes[i], payload.data() + i * olm::kNoteRecordSize);
  Send(id, payload, header);
}

void KeeperRig::SendNote(olm::RequestId id, const olm::NoteRecord& note, const RequestHeader& header) {
  SendNotes(id, {note}, header);
}

void KeeperRig::SendCode(olm::RequestId id, uint32_t tag) { Deliver(id, nullptr, 0, tag); }

void KeeperRig::SendDirectly(olm::RequestId id, const olm::NoteRecord& note) {
  void* buffer = nullptr;
  ASSERT_EQ(sys::AllocateSharedBuffer(olm::kOneNoteBufferSize, &buffer), 0);
  // Unlike in Send, the sender and returnee fields stay as the fresh header has them.
  olm::WriteServiceBufferHeader(buffer, olm::MakeFreshServiceBufferHeader(1, olm::kBufferTypeNote,
                                                                          olm::kOneNoteBufferSize, 1));
  uint8_t bytes[olm::kNoteRecordSize];
  olm::EncodeNoteRecord(note, bytes);
  olm::CopyToPayload(buffer, 0, bytes, sizeof bytes);
  WriteToQueue(kKeeperQueue, id, buffer, olm::kOneNoteBufferSize);
  sys::FreeSharedBuffer(buffer);
}

// Const so that the const getters can call it; records_ is mutable for that reason. Each file's
// `read` position is handed to NewRecordLines by pointer, so a later call goes on from there.
void KeeperRig::ReadNewElements() const {
  for (const auto& entry : std::filesystem::directory_iterator(root_ / "rec")) {
    if (entry.path().filename().string().rfind("olmserve.", 0) != 0) continue;
    const std::string path = entry.path().string();
    auto file = std::find_if(records_.begin(), records_.end(), [&](const RecordFile& f) { return f.path == path; });
    if (file == records_.end()) {
      records_.push_back(RecordFile{path, 0, {}});
      // push_back may move the vector's storage, so the iterator is taken anew.
      file = records_.end() - 1;
    }
    for (const std::string& line : olm::testing::NewRecordLines(path, &file->read)) {
      if (line.rfind("element ", 0) == 0) file->elements.push_back(ParseElement(line));
    }
  }
}

std::vector<ServiceElement> KeeperRig::Received() const {
  ReadNewElements();
  std::vector<ServiceElement> all;
  for (const RecordFile& file : records_) all.insert(all.end(), file.elements.begin(), file.elements.end());
  return all;
}

std::vector<ServiceElement> KeeperRig::ReceivedWith(int id) const {
  ReadNewElements();
  std::vector<ServiceElement> some;
  for (const RecordFile& file : records_) {
    for (const ServiceElement& e : file.elements) {
      if (e.id == id) some.push_back(e);
    }
  }
  return some;
}

// `n` is a total since the test began, not a number of new arrivals, so callers wanting one more
// pass the earlier count plus one. On a timeout the result holds fewer than `n`, and the caller
// has to check.
std::vector<ServiceElement> KeeperRig::WaitFor(int id, size_t n, int seconds) {
  std::vector<ServiceElement> some;
  PollUntil([&] { return (some = ReceivedWith(id)).size() >= n; }, seconds);
  return some;
}

bool KeeperRig::WaitForReturns(size_t n, int seconds) {
  return PollUntil([&] { return ReceivedWith(olm::kReturnBuffer).size() >= n; }, seconds);
}

void KeeperRig::Schedule(const olm::NoteRecord& note) {
  // Counted before sending. A buffer returned quickly would otherwise be in the count already, and
  // the wait would be for one that does not come.
  const size_t before = ReceivedWith(olm::kReturnBuffer).size();
  SendNote(olm::kScheduleNote, note);
  ASSERT_TRUE(WaitForReturns(before + 1));
}

// The newest reply is taken as the answer, so fetches must not overlap. `note` is overwritten even
// when the result is false because the reply counts no notes; it stays untouched only when no
// reply came.
bool KeeperRig::Fetch(uint32_t controlNumber, olm::NoteRecord* note) {
  const size_t before = ReceivedWith(olm::kNoteReply).size();
  olm::NoteRecord probe;
  olm::InitNoteRecord(&probe);
  probe.controlNumber = controlNumber;
  SendNote(olm::kFetchNote, probe);
  const std::vector<ServiceElement> replies = WaitFor(olm::kNoteReply, before + 1);
  if (replies.size() <= before) {
    ADD_FAILURE() << "no reply to FetchNote " << controlNumber;
    return false;
  }
  *note = replies.back().Note();
  return replies.back().count > 0;
}

std::string KeeperRig::KeeperLog() const {
  return earlierLogs_ + olm::testing::ReadWholeFile(root_ / "log/OLMKeep.LOG");
}

size_t KeeperRig::KeeperLogCount(const std::string& text) const { return Occurrences(KeeperLog(), text); }

// The search covers earlier runs too, so text that a previous keeper logged satisfies it at once.
// After a restart, compare KeeperLogCount instead.
bool KeeperRig::WaitForLog(const std::string& text, int seconds) const {
  return PollUntil([&] { return KeeperLog().find(text) != std::string::npos; }, seconds);
}

}  // namespace notedb::testing
