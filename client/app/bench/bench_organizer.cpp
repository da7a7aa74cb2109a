#include "client/app/bench/bench_organizer.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "foundation/context_record.h"
#include "foundation/field_text.h"
#include "foundation/note_record.h"
#include "foundation/note_requests.h"
#include "foundation/request_ids.h"
#include "foundation/service_buffer.h"
#include "foundation/service_connection.h"
#include "foundation/time_arithmetic.h"
#include "foundation/transport.h"
#include "platform/system/bench/runtime_processes.h"
#include "platform/system/clock.h"
#include "platform/system/file.h"
#include "platform/system/process.h"
#include "platform/system/process_id.h"
#include "platform/system/runtime_dir.h"

namespace olm::bench {

namespace {

bool KeepRoot() { return std::getenv("BENCH_KEEP") != nullptr; }

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// "/proc/<pid>/status" and "smaps_rollup" lines read "Name:   1234 kB".
long FieldKb(const std::string& text, const std::string& name) {
  const size_t at = text.find("\n" + name + ":");
  if (at == std::string::npos) return 0;
  return std::atol(text.c_str() + at + name.size() + 2);
}

}  // namespace

BenchOrganizer MakeBenchOrganizer(const std::string& name, const std::vector<std::string>& programs) {
  BenchOrganizer o;
  o.root = (std::filesystem::temp_directory_path() / ("olm-" + name + "-" + std::to_string(sys::OwnRealPid())))
               .string();
  o.runtime = o.root + "/run";
  o.programs = o.root + "/prog";
  o.db = o.root + "/db";
  o.config = o.root + "/config";
  o.logs = o.root + "/logs";
  o.viewRecord = o.root + "/views.txt";
  for (const std::string& d : {o.root, o.runtime, o.programs, o.db, o.config}) std::filesystem::create_directories(d);
  std::filesystem::permissions(o.runtime, std::filesystem::perms::owner_all);
  if (KeepRoot()) std::filesystem::create_directories(o.logs);
  const std::string bin = sys::DirectoryOf(sys::ProgramPath());
  for (const std::string& program : programs) {
    std::filesystem::copy_file(bin + "/" + program, o.programs + "/" + program);
  }
  setenv("ZORVEL_RUNTIME", o.runtime.c_str(), 1);
  setenv("ZORVELDB", o.db.c_str(), 1);
  setenv("ZORVEL_LOGDIR", o.logs.c_str(), 1);
  setenv("XDG_CONFIG_HOME", o.config.c_str(), 1);
  setenv("ZORVEL_VIEW_RECORD", o.viewRecord.c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  sys::SetProgramDirectoryForTesting(o.programs);
  SetFixedTimeZone();
  return o;
}

void RemoveBenchOrganizer(const BenchOrganizer& organizer) {
  if (KeepRoot()) {
    std::fprintf(stderr, "kept %s\n", organizer.root.c_str());
    return;
  }
  std::error_code ignored;
  std::filesystem::remove_all(organizer.root, ignored);
}

namespace {

// The context's display flag by which a view opened from the menu or the
// command line asks nothing first (no View dialog).
constexpr uint16_t kViewsAskNothing = 0x4000;

// Sets that flag in the service's live context (GetContext, SetContext).
void SetViewsAskNothing() {
  void* buffer = nullptr;
  size_t length = 0;
  if (RequestServiceBuffer(kGetContext, &buffer, &length) != 0) return;
  uint8_t bytes[kContextRecordSize] = {};
  if (CopyFromPayload(buffer, 0, bytes, sizeof bytes) != 0) {
    ReturnServiceBuffer(buffer, length);
    return;
  }
  ContextRecord context = DecodeContextRecord(bytes);
  context.displayFlags |= kViewsAskNothing;
  EncodeContextRecord(context, bytes);
  CopyToPayload(buffer, 0, bytes, sizeof bytes);
  SendBufferToService(kSetContext, buffer, length);
}

}  // namespace

int StoreNotes(int count, uint32_t from, uint32_t to, const std::string& what, bool viewsAskNothing) {
  if (OpenServiceConnection(kRoleClient) != 0) return -1;
  if (viewsAskNothing) SetViewsAskNothing();
  // What the service sends this client meanwhile is read and its buffers
  // given back, as the client's background thread does: a buffer kept
  // would be lost to the service's pool, and a full pool stops the stores.
  SetRequestWait(1);
  std::atomic<bool> stop{false};
  std::thread reader([&stop] {
    while (!stop) {
      ReceivedElement element;
      if (ReadRequestQueue(&element) != 0) continue;
      if (element.buffer) ReturnServiceBuffer(element.buffer, element.length);
    }
  });
  const uint32_t span = to > from ? to - from : 0;
  int refused = 0;
  for (int i = 0; i < count; ++i) {
    NoteRecord note;
    InitNoteRecord(&note);
    // Numbered by the service, whose counter lies above every number stored.
    note.controlNumber = 0;
    note.type = kNoteAppointment;
    note.startTime = from + static_cast<uint32_t>(static_cast<uint64_t>(span) * i / std::max(count, 1));
    note.startTime -= note.startTime % 60;
    note.endTime = note.startTime + 1800;
    note.duration = 1800;
    note.granularity = kUnitMinute;
    note.postType = 6;  // never posted: no reminders pop up meanwhile
    SetFieldText(note.who, "Person " + std::to_string(i));
    SetFieldText(note.what, what);
    refused += SendNotes(kScheduleNote, 1, &note) != 0;
  }
  // The keeper answers in order: a fetch comes back after every store
  // sent before it, found or not.
  NoteRecord probe;
  InitNoteRecord(&probe);
  int found = 0;
  RequestNote(kFetchNote, &found, &probe);
  stop = true;
  reader.join();
  CloseServiceConnection();
  return refused;
}

std::vector<OrganizerProcess> OrganizerProcesses() {
  std::vector<OrganizerProcess> live;
  for (const sys::RuntimeProcess& p : sys::ProcessesOfRuntimeDirectory()) live.push_back({p.pid, p.name});
  return live;
}

void StopOrganizer(const BenchOrganizer& organizer) {
  int code = 0;
  sys::RunProgram(organizer.programs + "/stopolm", {"-w"}, &code);
  // The client window stays after the service has gone, as it does for a
  // person; the benchmark ends it, and whatever else is left.
  sys::EndProcessesOfRuntimeDirectory();
}

ProcessMemory ReadProcessMemory(int pid) {
  ProcessMemory m;
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string status = "\n" + ReadText(proc + "/status");
  m.rssKb = FieldKb(status, "VmRSS");
  m.peakKb = FieldKb(status, "VmHWM");
  m.pssKb = FieldKb("\n" + ReadText(proc + "/smaps_rollup"), "Pss");
  return m;
}

std::vector<ShownView> ReadShownViews(const std::string& viewRecord) {
  std::vector<ShownView> views;
  std::ifstream in(viewRecord);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("view ", 0) != 0) continue;
    ShownView v;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos) continue;
      const std::string key = word.substr(0, eq);
      const char* value = word.c_str() + eq + 1;
      if (key == "kind") v.kind = std::atoi(value);
      if (key == "unit") v.unit = std::atoi(value);
      if (key == "count") v.count = std::atoi(value);
      if (key == "start") v.start = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
      if (key == "end") v.end = static_cast<uint32_t>(std::strtoul(value, nullptr, 10));
    }
    views.push_back(v);
  }
  return views;
}

double NowMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double>* values) {
  if (values->empty()) return 0;
  std::sort(values->begin(), values->end());
  return (*values)[values->size() / 2];
}

double Largest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

}  // namespace olm::bench
