// olmprobe: a test double for any program of the organizer.
//
// Copied into a program directory under a program's file name ("olmserve",
// "olmkeep", "zorvel", "olmprint", "olmbuild", ...), it takes that
// program's role from its name and arguments, opens its service connection
// as that role (which starts missing partners exactly as the real program
// would), records every element it receives, and answers as a small script
// says. Run as "olmprobe" it takes its role from --role. Tests use it to
// stand in for the service, the keeper, the reporter, the client or the
// printing program before those programs exist.
//
// Settings come from the command line or, for probes started by role with
// fixed arguments, from the environment; a variable with the program's
// name appended (OLMPROBE_MODE_OLMSERVE) wins over the plain one:
//   --role N           OLMPROBE_ROLE        role when the name does not say
//   --mode M           OLMPROBE_MODE        serve (default), connect-close,
//                                           send, idle, exit
//   --code N                                for mode send: the bare code
//                                           sent to the service between
//                                           connecting and closing
//   --stand-in         OLMPROBE_STAND_IN=1  create the own queues only: no
//                                           partners, no connect code
//   --record DIR       OLMPROBE_RECORD      directory of the record files
//   --script FILE      OLMPROBE_SCRIPT      answers (see below)
//   --exit-code N      OLMPROBE_EXIT_CODE   for mode exit; "signal" ends the
//                                           probe by SIGTERM
//   --lifetime S       OLMPROBE_LIFETIME    the probe ends itself after S
//                                           seconds (default 120), so no
//                                           probe outlives a test run
//   --relay-from P     OLMPROBE_RELAY_FROM  in a service role: every element
//                                           written by process P is passed
//                                           on to the keeper unchanged and
//                                           not recorded (the keeper takes
//                                           requests from the service only)
//
// Record file: DIR/<name>.<role>.<real pid>.rec, one line per event:
//   start role=R pid=P realpid=Q args=A B C
//   connect rc=N
//   element id=I from=P len=L [version=V count=C senderPid= senderRole=
//     returneePid= returneeRole= spare= requestParam= requestValue=
//     largeSize= payload=HEX (at most three records; an ActivateNote's all)]
//   close rc=N
//   exit code=N
//
// Script: one rule per line, "# ..." comments:
//   ID reply RID [count N] [bogus-count N] [what TEXT] [item LENGTH]
//                [claim N]
//       answers on the sender's response queue with id RID: the received
//       buffer (or a new one when more room is needed), the header count
//       set to N (default 1), N notes copied from the received one, the
//       what text set, or a text item of stored length LENGTH (with the
//       control number and kind of the item asked for);
//       bogus-count claims N records without making room for them, claim
//       makes the item a typed one whose header claims N value bytes
//   ID send RID [what TEXT]
//       sends the received buffer to the service with id RID
//   ID ignore          gives the buffer back (or drops it) and answers nothing
// Any rule may end with "nth N": it then applies to the N-th element of its
// id only (counted from 1), and the others are handled as without a rule.
//   ID exit N          ends the probe with exit code N
// Without a rule, a probe in a service role answers buffer requests (6, 7,
// 8, 9, 41, 65, 66), server information (60) and connect codes (55 to 58)
// as the service does, frees returned buffers (10), and on ShutServer (4)
// passes it on to the keeper and the reporter and ends; any other probe
// gives buffers back to the service and ends on ShutServer.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/item_record.h"
#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "foundation/roles.h"
#include "foundation/server_info.h"
#include "foundation/service_buffer.h"
#include "foundation/service_buffer_header.h"
#include "foundation/service_connection.h"
#include "foundation/transport.h"
#include "platform/system/byte_codec.h"
#include "platform/system/file.h"
#include "platform/system/process_id.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace olm {
namespace {

struct Rule {
  std::string action;
  int reply_id = 0;
  int count = 1;
  int bogus_count = -1;
  bool set_what = false;
  std::string what;
  int item_length = -1;
  int claim = -1;
  int exit_code = 0;
  int nth = 0;  // 0: every element of the id
};

struct Probe {
  std::string name;  // lower-case file name
  Role role = kRoleClient;
  std::string mode = "serve";
  bool stand_in = false;
  std::string record_path;
  std::map<int, Rule> rules;
  std::map<int, int> received;  // elements so far, by id
  int exit_code = 0;
  bool exit_by_signal = false;
  int lifetime = 120;
  int code = 0;
  std::vector<std::string> args;
  uint32_t next_note = 1000;
  uint32_t next_item = 5000;
  int relay_from = 0;
};

std::string Upper(std::string s) {
  for (char& c : s) c = c == '-' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// OLMPROBE_<KEY>_<NAME>, else OLMPROBE_<KEY>; null when neither is set.
const char* Setting(const Probe& p, const std::string& key) {
  std::string specific = "OLMPROBE_" + key + "_" + Upper(p.name);
  if (const char* v = std::getenv(specific.c_str())) return v;
  std::string plain = "OLMPROBE_" + key;
  return std::getenv(plain.c_str());
}

void Record(const Probe& p, const std::string& line) {
  if (p.record_path.empty()) return;
  std::FILE* f = std::fopen(p.record_path.c_str(), "a");
  if (f == nullptr) return;
  std::fputs(line.c_str(), f);
  std::fputc('\n', f);
  std::fclose(f);
}

bool HasArg(const Probe& p, const char* arg) {
  return std::find(p.args.begin(), p.args.end(), std::string(arg)) != p.args.end();
}

// The role a program file stands for, from its name and arguments.
Role RoleFromName(const Probe& p, Role fallback) {
  const bool net = HasArg(p, "-net") || HasArg(p, "-NET");
  if (p.name == "olmserve") return net ? kRoleNetService : kRoleService;
  if (p.name == "olmkeep") return net ? kRoleNetKeeper : kRoleKeeper;
  if (p.name == "olmbuild") return net ? kRoleNetBuilder : kRoleBuilder;
  if (p.name == "zorvel" || p.name == "olm") return HasArg(p, "-r") || HasArg(p, "-R") ? kRoleReporter : kRoleClient;
  if (p.name == "olmprint" || p.name == "olmtext") return kRolePrinter;
  if (p.name == "olmagent") return net ? kRoleNetAgent : kRoleAgent;
  if (p.name == "scriban" || p.name == "scriban1") return kRoleMemoEditor;
  if (p.name == "toskkobs") return kRoleObjectCreator;
  return fallback;
}

void LoadScript(Probe* p, const std::string& path) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int id = 0;
    Rule rule;
    if (!(words >> id >> rule.action) || line[0] == '#') continue;
    if (rule.action == "reply" || rule.action == "send") words >> rule.reply_id;
    if (rule.action == "exit") words >> rule.exit_code;
    std::string word;
    while (words >> word) {
      if (word == "count") words >> rule.count;
      if (word == "bogus-count") words >> rule.bogus_count;
      if (word == "item") words >> rule.item_length;
      if (word == "claim") words >> rule.claim;
      if (word == "nth") words >> rule.nth;
      if (word == "what") {
        rule.set_what = true;
        words >> rule.what;
      }
    }
    p->rules[id] = rule;
  }
}

std::string Hex(const uint8_t* bytes, size_t size) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

void RecordElement(const Probe& p, const ReceivedElement& e) {
  std::ostringstream line;
  line << "element id=" << static_cast<int>(e.id) << " from=" << e.sender_pid << " len=" << e.length;
  ServiceBufferHeader h;
  if (e.buffer != nullptr && ReadServiceBufferHeader(e.buffer, &h) == 0) {
    line << " version=" << h.version << " count=" << h.count << " senderPid=" << h.senderPid
         << " senderRole=" << h.senderRole << " returneePid=" << h.returneePid << " returneeRole=" << h.returneeRole
         << " spare=" << h.spare << " requestParam=" << h.requestParam << " requestValue=" << h.requestValue
         << " largeSize=" << h.largeSize;
    // Up to three records (every record of a print job), or every note an
    // ActivateNote counts (the keeper sends a page's notes a buffer at a time).
    const size_t records = e.id == kActivateNote ? std::max<size_t>(3, static_cast<size_t>(std::max<int16_t>(h.count, 0))) : 3;
    const size_t shown = std::min(PayloadSize(e.buffer), records * kBufferRecordSize);
    line << " payload=" << Hex(static_cast<const uint8_t*>(e.buffer) + kServiceBufferHeaderSize, shown);
  }
  Record(p, line.str());
}

// A new buffer as the service's pool makes one: zero-filled, fresh header.
void* NewBuffer(size_t size, uint16_t type, int16_t count) {
  void* buffer = nullptr;
  if (sys::AllocateSharedBuffer(size, &buffer) != 0) return nullptr;
  WriteServiceBufferHeader(buffer, MakeFreshServiceBufferHeader(0, type, static_cast<uint32_t>(size), count));
  return buffer;
}

size_t NotesBufferSize(uint32_t notes) {
  return kServiceBufferHeaderSize + kBufferRecordSize * std::max<uint32_t>(notes, 1);
}

// The service keeps its views of what it sends; a stand-in has no pool
// to keep them in, so it drops its view once the element is written.
// The reply carries the tag of the request it answers.
void SendReplyAndDrop(RequestId id, void* buffer, Role role, int pid, uint32_t tag) {
  if (buffer == nullptr) return;
  SendReplyToRole(id, buffer, ServiceBufferRealSize(buffer), role, pid, {.tag = tag});
  sys::FreeSharedBuffer(buffer);
}

Role SenderRole(const ReceivedElement& e) {
  ServiceBufferHeader h;
  if (e.buffer != nullptr && ReadServiceBufferHeader(e.buffer, &h) == 0 && h.senderRole != 0) return h.senderRole;
  return kRoleClient;
}

// Lets go of a received buffer: a service drops its view, anyone else gives
// the buffer back.
void Release(const Probe& p, const ReceivedElement& e) {
  if (e.buffer == nullptr) return;
  if (IsServiceRole(p.role)) {
    sys::FreeSharedBuffer(e.buffer);
  } else {
    ReturnServiceBuffer(e.buffer, e.length, {.tag = e.tag});
  }
}

void SetNoteWhat(void* buffer, int index, const std::string& what) {
  uint8_t bytes[kNoteRecordSize];
  if (CopyFromPayload(buffer, static_cast<size_t>(index) * kNoteRecordSize, bytes, sizeof bytes) != 0) return;
  NoteRecord note = DecodeNoteRecord(bytes);
  std::memset(note.what, 0, sizeof note.what);
  std::memcpy(note.what, what.data(), std::min(what.size(), sizeof note.what - 1));
  EncodeNoteRecord(note, bytes);
  CopyToPayload(buffer, static_cast<size_t>(index) * kNoteRecordSize, bytes, sizeof bytes);
}

void SetCount(void* buffer, int count) {
  ServiceBufferHeader h;
  if (ReadServiceBufferHeader(buffer, &h) != 0) return;
  h.count = static_cast<int16_t>(count);
  WriteServiceBufferHeader(buffer, h);
}

void ApplyReplyRule(const Probe& p, const Rule& rule, const ReceivedElement& e) {
  const Role role = SenderRole(e);
  void* reply = nullptr;
  if (rule.item_length >= 0) {
    // A text item of the wanted stored length: the fixed part, the text,
    // its zero byte.
    const size_t stored = std::max<size_t>(static_cast<size_t>(rule.item_length), kItemFixedPartSize + 1);
    reply = NewBuffer(kServiceBufferHeaderSize + std::max(stored, kBufferRecordSize), kBufferTypeNotes, 1);
    if (reply == nullptr) return;
    std::vector<uint8_t> item(stored, 'm');
    InitItemRecord(item.data(), item.size());
    // The item asked for, as a keeper answers a read: its control number
    // and kind come from the request.
    uint8_t asked[kItemFixedPartSize];
    if (e.buffer != nullptr && CopyFromPayload(e.buffer, 0, asked, sizeof asked) == 0) {
      const ItemFixedPart request = DecodeItemFixedPart(asked);
      ItemFixedPart fixed = DecodeItemFixedPart(item.data());
      fixed.controlNumber = request.controlNumber;
      fixed.itemId = request.itemId;
      EncodeItemFixedPart(fixed, item.data());
    }
    std::fill(item.begin() + kItemValueOffset, item.end(), 'm');
    item[stored - 1] = 0;
    if (rule.claim >= 0 && stored >= kItemTypedValueOffset) {
      InitItemValueHeader(item.data() + kItemValueOffset, item.size() - kItemValueOffset);
      sys::StoreU32(item.data() + kItemValueOffset + kValueLengthOffset, static_cast<uint32_t>(rule.claim));
    }
    CopyToPayload(reply, 0, item.data(), item.size());
    Release(p, e);
  } else if (rule.count > 1 || e.buffer == nullptr || PayloadSize(e.buffer) < kBufferRecordSize) {
    reply = NewBuffer(NotesBufferSize(static_cast<uint32_t>(std::max(rule.count, 1))), kBufferTypeNotes,
                      static_cast<int16_t>(rule.count));
    if (reply == nullptr) return;
    uint8_t bytes[kNoteRecordSize];
    NoteRecord note;
    if (e.buffer != nullptr && CopyFromPayload(e.buffer, 0, bytes, sizeof bytes) == 0) {
      note = DecodeNoteRecord(bytes);
    } else {
      InitNoteRecord(&note);
    }
    for (int i = 0; i < std::max(rule.count, 1); ++i) {
      note.controlNumber = static_cast<uint32_t>(i + 1);
      EncodeNoteRecord(note, bytes);
      CopyToPayload(reply, static_cast<size_t>(i) * kNoteRecordSize, bytes, sizeof bytes);
    }
    Release(p, e);
  } else {
    reply = e.buffer;  // the service answers with the request's own buffer
  }
  SetCount(reply, rule.count);
  if (rule.set_what) {
    for (int i = 0; i < std::max(rule.count, 1); ++i) SetNoteWhat(reply, i, rule.what);
  }
  if (rule.bogus_count >= 0) SetCount(reply, rule.bogus_count);
  SendReplyAndDrop(static_cast<RequestId>(rule.reply_id), reply, role, e.sender_pid, e.tag);
}

// The service's own answers, as a stand-in gives them.
bool ServeAsService(Probe& p, const ReceivedElement& e) {
  const Role role = SenderRole(e);
  ServiceBufferHeader h;
  const bool has_header = e.buffer != nullptr && ReadServiceBufferHeader(e.buffer, &h) == 0;
  switch (e.id) {
    case kGetBuffer:
    case kGetBufferToo:
    case kGetNoteBufferType1: {
      void* buffer = NewBuffer(kOneNoteBufferSize, e.id == kGetNoteBufferType1 ? kBufferTypeNote : kBufferTypeRecord, 1);
      if (buffer == nullptr) return true;
      NoteRecord fresh;
      InitNoteRecord(&fresh);
      uint8_t bytes[kNoteRecordSize];
      EncodeNoteRecord(fresh, bytes);
      CopyToPayload(buffer, 0, bytes, sizeof bytes);
      SendReplyAndDrop(e.id, buffer, role, e.sender_pid, e.tag);
      return true;
    }
    case kGetNoteBuffer:
    case kGetTwoNoteBuffer:
    case kGetThreeNoteBuffer:
    case kLargeBuffer: {
      uint32_t wanted = e.id == kGetTwoNoteBuffer ? 2 : e.id == kGetThreeNoteBuffer ? 3 : 1;
      if (has_header && (e.id == kGetNoteBuffer || e.id == kLargeBuffer)) {
        wanted = h.count == static_cast<int16_t>(kMaxHeaderCount) && h.largeSize > 0
                     ? h.largeSize
                     : static_cast<uint32_t>(std::max<int16_t>(h.count, 0));
      }
      // No larger than the largest buffer a service makes: the programs'
      // queues take no larger one.
      uint32_t notes = std::min(e.id == kLargeBuffer ? (wanted + 21) / 480 + 1 : wanted, kMaxHeaderCount);
      Release(p, e);
      void* buffer = NewBuffer(NotesBufferSize(notes), kBufferTypeNotes, static_cast<int16_t>(std::min<uint32_t>(notes, 32000)));
      SendReplyAndDrop(e.id == kLargeBuffer ? kLargeBuffer : kGetNoteBuffer, buffer, role, e.sender_pid, e.tag);
      return true;
    }
    case kReturnBuffer:
      Release(p, e);
      return true;
    case kClientConnect:
    case kKeeperConnect:
    case kPrinterConnect:
    case kReporterConnect: {
      Role to = e.id == kKeeperConnect ? kRoleKeeper
                : e.id == kPrinterConnect ? kRolePrinter
                : e.id == kReporterConnect ? kRoleReporter
                                           : kRoleClient;
      SendCodeToRole(kIpcTimeoutOk, to, e.sender_pid);
      Release(p, e);
      return true;
    }
    case kServerInfo: {
      Release(p, e);
      void* buffer = NewBuffer(kOneNoteBufferSize, kBufferTypeRecord, 1);
      if (buffer == nullptr) return true;
      uint8_t record[kServerInfoRecordSize] = {};
      sys::StoreU16(record + kServerInfoVersionOffset, 1);
      sys::StoreU16(record + kServerInfoLevelOffset, 101);
      sys::StoreU32(record + kServerInfoNextNoteOffset, p.next_note++);
      sys::StoreU32(record + kServerInfoNextItemOffset, p.next_item++);
      CopyToPayload(buffer, 0, record, sizeof record);
      SendReplyAndDrop(kServerInfo, buffer, role, e.sender_pid, e.tag);
      return true;
    }
    default:
      return false;
  }
}

// Handles one element; false when the probe is to end.
bool Handle(Probe& p, const ReceivedElement& e, int* exit_code) {
  auto rule = p.rules.find(e.id);
  const int count = ++p.received[e.id];
  if (rule != p.rules.end() && rule->second.nth != 0 && rule->second.nth != count) rule = p.rules.end();
  if (rule != p.rules.end()) {
    const Rule& r = rule->second;
    if (r.action == "reply") {
      ApplyReplyRule(p, r, e);
    } else if (r.action == "send") {
      void* buffer = e.buffer;
      if (buffer != nullptr && r.set_what) SetNoteWhat(buffer, 0, r.what);
      if (buffer != nullptr) {
        SendBufferToService(static_cast<RequestId>(r.reply_id), buffer, e.length, {.tag = e.tag});
      } else {
        SendCodeToService(static_cast<RequestId>(r.reply_id), {.tag = e.tag});
      }
    } else if (r.action == "exit") {
      Release(p, e);
      *exit_code = r.exit_code;
      return false;
    } else {
      Release(p, e);
    }
    return true;
  }
  if (e.id == kShutServer) {
    if (p.role == kRoleService) {
      SendCodeToRole(kShutServer, kRoleKeeper, 0);
      SendCodeToRole(kShutServer, kRoleReporter, 0);
    } else if (p.role == kRoleNetService) {
      SendCodeToRole(kShutServer, kRoleNetKeeper, 0);
    }
    Release(p, e);
    return false;
  }
  if (IsServiceRole(p.role) && ServeAsService(p, e)) return true;
  if (e.id == kIpcTimeoutOk || e.id == kIpcTimeoutOkOld) SetUseQueueSemaphores(true);
  Release(p, e);
  return true;
}

int Serve(Probe& p) {
  int exit_code = 0;
  for (;;) {
    ReceivedElement e;
    int rc = ReadRequestQueue(&e);
    if (rc == sys::kErrorTimeout) continue;
    if (rc != 0) {
      Record(p, "read-error rc=" + std::to_string(rc));
      return 1;
    }
    if (p.relay_from != 0 && e.sender_pid == p.relay_from && IsServiceRole(p.role)) {
      // The own view goes: the keeper gives the buffer back to the writer's
      // stand-in, this probe, which then drops nothing it still holds.
      if (e.buffer != nullptr) {
        SendBufferToRole(e.id, e.buffer, e.length, kRoleKeeper, 0, {.tag = e.tag});
        sys::FreeSharedBuffer(e.buffer);
      } else {
        SendCodeToRole(e.id, kRoleKeeper, 0, {.tag = e.tag});
      }
      continue;
    }
    RecordElement(p, e);
    if (!Handle(p, e, &exit_code)) return exit_code;
  }
}

int Run(Probe& p) {
  if (p.mode == "exit") {
    Record(p, "exit code=" + std::string(p.exit_by_signal ? "signal" : std::to_string(p.exit_code)));
    if (p.exit_by_signal) std::raise(SIGTERM);
    return p.exit_code;
  }
  if (p.mode == "idle") {
    std::this_thread::sleep_for(std::chrono::seconds(p.lifetime));
    return 0;
  }
  int rc = p.stand_in ? OpenStandInConnection(p.role) : OpenServiceConnection(p.role);
  Record(p, "connect rc=" + std::to_string(rc));
  if (rc != 0) return 1;
  int result = 0;
  if (p.mode == "serve") result = Serve(p);
  if (p.mode == "send") {
    result = SendCodeToService(static_cast<RequestId>(p.code));
    Record(p, "send code=" + std::to_string(p.code) + " rc=" + std::to_string(result));
  }
  rc = CloseServiceConnection();
  Record(p, "close rc=" + std::to_string(rc));
  Record(p, "exit code=" + std::to_string(result));
  return result;
}

}  // namespace
}  // namespace olm

int main(int argc, char** argv) {
  using olm::Probe;
  Probe p;
  std::string self = argc > 0 ? argv[0] : "olmprobe";
  p.name = olm::Lower(self.substr(self.find_last_of('/') == std::string::npos ? 0 : self.find_last_of('/') + 1));

  olm::Role role_option = 0;
  std::string record_dir, script, exit_code_text, mode;
  int lifetime = 0;
  bool stand_in = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };
    if (a == "--role") {
      role_option = std::atoi(next().c_str());
    } else if (a == "--mode") {
      mode = next();
    } else if (a == "--stand-in") {
      stand_in = true;
    } else if (a == "--record") {
      record_dir = next();
    } else if (a == "--script") {
      script = next();
    } else if (a == "--exit-code") {
      exit_code_text = next();
    } else if (a == "--code") {
      p.code = std::atoi(next().c_str());
    } else if (a == "--lifetime") {
      lifetime = std::atoi(next().c_str());
    } else if (a == "--relay-from") {
      p.relay_from = std::atoi(next().c_str());
    } else {
      p.args.push_back(a);
    }
  }
  if (role_option == 0) {
    if (const char* v = olm::Setting(p, "ROLE")) role_option = std::atoi(v);
  }
  p.role = olm::RoleFromName(p, role_option != 0 ? role_option : olm::kRoleClient);
  if (mode.empty()) {
    const char* v = olm::Setting(p, "MODE");
    mode = v != nullptr ? v : (p.role == olm::kRoleBuilder || p.role == olm::kRoleNetBuilder ||
                                       p.role == olm::kRoleObjectCreator
                                   ? "exit"
                                   : "serve");
  }
  p.mode = mode;
  if (!stand_in) {
    const char* v = olm::Setting(p, "STAND_IN");
    stand_in = v != nullptr && std::string(v) == "1";
  }
  p.stand_in = stand_in;
  if (record_dir.empty()) {
    if (const char* v = olm::Setting(p, "RECORD")) record_dir = v;
  }
  if (script.empty()) {
    if (const char* v = olm::Setting(p, "SCRIPT")) script = v;
  }
  if (exit_code_text.empty()) {
    if (const char* v = olm::Setting(p, "EXIT_CODE")) exit_code_text = v;
  }
  p.exit_by_signal = exit_code_text == "signal";
  p.exit_code = p.exit_by_signal ? 0 : std::atoi(exit_code_text.c_str());
  if (lifetime <= 0) {
    const char* v = olm::Setting(p, "LIFETIME");
    lifetime = v != nullptr ? std::atoi(v) : 0;
  }
  p.lifetime = lifetime > 0 ? lifetime : 120;
  if (p.relay_from == 0) {
    if (const char* v = olm::Setting(p, "RELAY_FROM")) p.relay_from = std::atoi(v);
  }
  if (!script.empty()) olm::LoadScript(&p, script);

  const int real_pid = sys::OwnRealPid();
  if (!record_dir.empty()) {
    p.record_path = sys::JoinPath(record_dir, p.name + "." + std::to_string(p.role) + "." +
                                                  std::to_string(real_pid) + ".rec");
  }
  std::string args_text;
  for (const std::string& a : p.args) args_text += (args_text.empty() ? "" : " ") + a;
  olm::Record(p, "start role=" + std::to_string(p.role) + " pid=" + std::to_string(sys::OwnProcessId()) +
                     " realpid=" + std::to_string(real_pid) + " args=" + args_text);

  // No probe outlives the test that started it.
  std::thread([seconds = p.lifetime] {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    std::_Exit(3);
  }).detach();

  return olm::Run(p);
}
