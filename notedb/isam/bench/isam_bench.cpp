// Benchmark of the keyed-file engine beside SQLite (not a test).
//
// The engine and SQLite take each phase in turn on their own database in
// the same directory tree, in ten slices each, alternating, so both meet
// the machine in the same state even while its load drifts.
//
// The note file of the default parameter file (480-byte records, five
// indexes) against an SQLite table holding the same 480 bytes with the
// same five keys as its primary key and four indexes. For each size it
// measures, in operations per second: adds without flushing; fetch by
// control number; rewrites and deletes without flushing; a range walk of
// 100 records in start-time order; and adds, rewrites and deletes with
// every change flushed to the disk (the engine's commit mode; SQLite in WAL
// mode with synchronous=FULL; without flushing SQLite runs with
// synchronous=OFF). It prints each figure, the engine's over SQLite's, and
// the engine's memory.
//
//   isam_bench [--sizes 10000,100000] [--large] [--dir DIRECTORY]
//              [--flushed N] [--rounds N] [--flush together|in-turn]
//
// With several rounds each figure is the median of the rounds.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "notedb/isam/default_parameter_file.h"
#include "notedb/isam/isam.h"
#include "platform/system/byte_codec.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Options {
  std::vector<uint32_t> sizes = {10000, 100000};
  std::string directory;
  uint32_t flushed = 1000;
  uint32_t rounds = 1;
  std::string flush = "together";
};

// A small, fast, reproducible generator.
struct Random {
  uint64_t state;
  explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>(state >> 11);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

constexpr uint32_t kBaseTime = 1700000000;

struct Note {
  uint32_t control, group, end, start, absolute;
  uint16_t status, type, priority;
};

Note NoteFor(uint32_t control, Random& random) {
  Note n;
  n.control = control;
  n.group = random.Below(20);
  n.start = kBaseTime + random.Below(365 * 86400);
  n.end = n.start + 1800 * (1 + random.Below(8));
  n.absolute = n.start - 600;
  n.status = static_cast<uint16_t>(1 + random.Below(11));
  n.type = static_cast<uint16_t>(1 + random.Below(7));
  n.priority = static_cast<uint16_t>(random.Below(5));
  return n;
}

void Encode(const Note& n, uint8_t* r) {
  std::memset(r, 'n', 480);
  sys::StoreU16(r, 90);
  sys::StoreU16(r + 2, 0);
  sys::StoreU32(r + 4, n.control);
  sys::StoreU32(r + 8, n.group);
  sys::StoreU32(r + 12, n.end);
  sys::StoreU32(r + 16, n.start);
  sys::StoreU16(r + 24, n.status);
  sys::StoreU32(r + 26, n.absolute);
  sys::StoreU16(r + 62, n.type);
  sys::StoreU16(r + 428, n.priority);
}

double Seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void Fail(const char* what, int code) {
  std::fprintf(stderr, "%s failed: %d\n", what, code);
  std::exit(1);
}

long StatusField(const char* name) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(name, 0) == 0) return std::atol(line.c_str() + std::strlen(name));
  }
  return -1;
}

// Flushes the files of a change one after another, for comparison with the
// platform layer's way of flushing them all at once.
class InTurnFlushLayer : public isam::FileLayer {
 public:
  int FlushFiles(const sys::FileHandle* handles, size_t count) override { return FlushFilesInTurn(handles, count); }
};

struct Figures {
  double addNoFlush = 0, fetch = 0, rewrite = 0, remove = 0, walk = 0;
  double addFlushed = 0, rewriteFlushed = 0, removeFlushed = 0;
};

// Operations done and the seconds they took.
struct Timed {
  double operations = 0;
  double seconds = 0;
  Timed& operator+=(const Timed& other) {
    operations += other.operations;
    seconds += other.seconds;
    return *this;
  }
  double Rate() const { return seconds > 0 ? operations / seconds : 0; }
};

// Both stores offer the same phases; each returns what it did and how long
// it took.
class Store {
 public:
  virtual ~Store() = default;
  virtual Timed Add(uint32_t from, uint32_t count, bool flushed) = 0;
  virtual Timed Fetch(uint32_t lookups) = 0;
  virtual Timed Rewrite(uint32_t count, bool flushed) = 0;
  virtual Timed Remove(uint32_t count, bool flushed) = 0;
  virtual Timed Walk(uint32_t walks) = 0;  // records walked
  // Makes everything written so far durable and turns flushing on: both
  // stores settle before either times a flushed change, so that neither
  // pays for the other's unflushed writes.
  virtual void Settle() = 0;
  virtual void Finish() = 0;
};

// --- The engine ----------------------------------------------------------

class EngineStore : public Store {
 public:
  EngineStore(const std::string& directory, uint32_t size) : size_(size) {
    const std::string parameters = directory + "/OLM.DEF";
    std::ofstream(parameters) << isam::kDefaultParameterFileText;
    if (const int rc = isam::CreateIsamDatabase(parameters)) Fail("CreateIsamDatabase", rc);
    if (const int rc = isam::CloseAllIsamFiles()) Fail("CloseAllIsamFiles", rc);
    if (const int rc = isam::OpenIsamDatabase(parameters)) Fail("OpenIsamDatabase", rc);
  }

  Timed Add(uint32_t from, uint32_t count, bool flushed) override {
    Flushing(flushed);
    auto t = Clock::now();
    for (uint32_t c = from; c < from + count; ++c) {
      Encode(NoteFor(c, random_), record_);
      if (const int rc = isam::AddRecord(0, record_)) Fail("AddRecord", rc);
    }
    return {static_cast<double>(count), Seconds(t)};
  }
  Timed Fetch(uint32_t lookups) override {
    uint8_t key[4];
    auto t = Clock::now();
    for (uint32_t i = 0; i < lookups; ++i) {
      sys::StoreU32(key, 1 + pick_.Below(size_));
      if (const int rc = isam::GetRecordByKey(2, key, record_)) Fail("GetRecordByKey", rc);
    }
    return {static_cast<double>(lookups), Seconds(t)};
  }
  Timed Rewrite(uint32_t count, bool flushed) override {
    Flushing(flushed);
    auto t = Clock::now();
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t key[4];
      for (;;) {
        sys::StoreU32(key, 1 + pick_.Below(size_));
        const int rc = isam::GetRecordByKey(2, key, record_);
        if (rc == 0) break;
        if (rc != 101) Fail("GetRecordByKey for rewrite", rc);
      }
      const uint32_t start = sys::LoadU32(record_ + 16) + 3600;
      sys::StoreU32(record_ + 16, start);
      sys::StoreU32(record_ + 12, start + 1800);
      record_[100] ^= 1;
      if (const int rc = isam::RewriteRecord(0, record_)) Fail("RewriteRecord", rc);
    }
    return {static_cast<double>(count), Seconds(t)};
  }
  Timed Remove(uint32_t count, bool flushed) override {
    Flushing(flushed);
    uint32_t removed = 0;
    auto t = Clock::now();
    for (uint32_t i = 0; i < count; ++i) {
      uint8_t key[4];
      sys::StoreU32(key, 1 + pick_.Below(size_));
      const int rc = isam::GetRecordByKey(2, key, record_);
      if (rc == 101) continue;
      if (rc != 0) Fail("GetRecordByKey for delete", rc);
      if (const int rc2 = isam::DeleteRecord(0)) Fail("DeleteRecord", rc2);
      ++removed;
    }
    return {static_cast<double>(removed), Seconds(t)};
  }
  Timed Walk(uint32_t walks) override {
    uint64_t walked = 0;
    auto t = Clock::now();
    for (uint32_t i = 0; i < walks; ++i) {
      uint8_t start[16] = {};
      sys::StoreU32(start + 12, kBaseTime + pick_.Below(360 * 86400));
      int rc = isam::GetRecordAtOrAfter(3, start, record_);
      for (int n = 0; rc == 0 && n < 100; ++n, ++walked) rc = isam::GetNextRecord(3, record_);
    }
    return {static_cast<double>(walked), Seconds(t)};
  }
  void Settle() override { Flushing(true); }
  void Finish() override {
    if (const int rc = isam::CloseAllIsamFiles()) Fail("CloseAllIsamFiles", rc);
  }

 private:
  // Changes made without flushing are made durable before flushed ones are
  // timed, so that they start from a clean disk.
  void Flushing(bool on) {
    if (on && !isam::GetCommitMode()) isam::FlushIsamFiles();
    isam::SetCommitMode(on ? 1 : 0);
  }

  uint32_t size_;
  Random random_{1};
  Random pick_{2};
  uint8_t record_[480];
};

// --- SQLite --------------------------------------------------------------

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& directory, uint32_t size) : size_(size) {
    const std::string path = directory + "/notes.db";
    Check(sqlite3_open(path.c_str(), &db_), "open");
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=OFF");
    Exec("CREATE TABLE note(cn INTEGER PRIMARY KEY, grp INTEGER, endt INTEGER, startt INTEGER, status INTEGER,"
         " absolute INTEGER, type INTEGER, priority INTEGER, body BLOB)");
    Exec("CREATE INDEX nmatch ON note(startt, endt, grp)");
    Exec("CREATE INDEX nxmatch ON note(type, priority, startt, endt, grp)");
    Exec("CREATE INDEX nas ON note(absolute, status, grp)");
    Exec("CREATE INDEX nxas ON note(type, absolute, status, grp)");
    Prepare(&insert_, "INSERT INTO note VALUES(?,?,?,?,?,?,?,?,?)");
    Prepare(&select_, "SELECT body FROM note WHERE cn=?");
    Prepare(&update_, "UPDATE note SET startt=?, endt=?, body=? WHERE cn=?");
    Prepare(&delete_, "DELETE FROM note WHERE cn=?");
    Prepare(&walk_, "SELECT body FROM note WHERE startt>=? ORDER BY startt, endt, grp, cn LIMIT 100");
  }

  Timed Add(uint32_t from, uint32_t count, bool flushed) override {
    Flushing(flushed);
    auto t = Clock::now();
    for (uint32_t c = from; c < from + count; ++c) Insert(NoteFor(c, random_));
    return {static_cast<double>(count), Seconds(t)};
  }
  Timed Fetch(uint32_t lookups) override {
    auto t = Clock::now();
    for (uint32_t i = 0; i < lookups; ++i) {
      if (!Get(1 + pick_.Below(size_))) Fail("sqlite fetch", 0);
    }
    return {static_cast<double>(lookups), Seconds(t)};
  }
  Timed Rewrite(uint32_t count, bool flushed) override {
    Flushing(flushed);
    auto t = Clock::now();
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t control;
      do {
        control = 1 + pick_.Below(size_);
      } while (!Get(control));
      const uint32_t start = sys::LoadU32(record_ + 16) + 3600;
      sys::StoreU32(record_ + 16, start);
      sys::StoreU32(record_ + 12, start + 1800);
      record_[100] ^= 1;
      sqlite3_bind_int64(update_, 1, start);
      sqlite3_bind_int64(update_, 2, start + 1800);
      sqlite3_bind_blob(update_, 3, record_, 480, SQLITE_STATIC);
      sqlite3_bind_int64(update_, 4, control);
      Check(sqlite3_step(update_), "update");
      sqlite3_reset(update_);
    }
    return {static_cast<double>(count), Seconds(t)};
  }
  Timed Remove(uint32_t count, bool flushed) override {
    Flushing(flushed);
    uint32_t removed = 0;
    auto t = Clock::now();
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t control = 1 + pick_.Below(size_);
      if (!Get(control)) continue;
      sqlite3_bind_int64(delete_, 1, control);
      Check(sqlite3_step(delete_), "delete");
      sqlite3_reset(delete_);
      ++removed;
    }
    return {static_cast<double>(removed), Seconds(t)};
  }
  Timed Walk(uint32_t walks) override {
    uint64_t walked = 0;
    auto t = Clock::now();
    for (uint32_t i = 0; i < walks; ++i) {
      sqlite3_bind_int64(walk_, 1, kBaseTime + pick_.Below(360 * 86400));
      while (sqlite3_step(walk_) == SQLITE_ROW) {
        std::memcpy(record_, sqlite3_column_blob(walk_, 0), 480);
        ++walked;
      }
      sqlite3_reset(walk_);
    }
    return {static_cast<double>(walked), Seconds(t)};
  }
  void Settle() override { Flushing(true); }
  void Finish() override {
    for (sqlite3_stmt* s : {insert_, select_, update_, delete_, walk_}) sqlite3_finalize(s);
    sqlite3_close(db_);
  }

 private:
  void Check(int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) Fail(what, rc);
  }
  void Exec(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), sql); }
  void Prepare(sqlite3_stmt** statement, const char* sql) {
    Check(sqlite3_prepare_v2(db_, sql, -1, statement, nullptr), sql);
  }
  // WAL with synchronous=FULL flushes every commit; before the first
  // flushed change everything written so far is made durable.
  void Flushing(bool on) {
    if (on == flushing_) return;
    Exec(on ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=OFF");
    if (on) Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    flushing_ = on;
  }
  void Insert(const Note& n) {
    Encode(n, record_);
    sqlite3_bind_int64(insert_, 1, n.control);
    sqlite3_bind_int64(insert_, 2, n.group);
    sqlite3_bind_int64(insert_, 3, n.end);
    sqlite3_bind_int64(insert_, 4, n.start);
    sqlite3_bind_int64(insert_, 5, n.status);
    sqlite3_bind_int64(insert_, 6, n.absolute);
    sqlite3_bind_int64(insert_, 7, n.type);
    sqlite3_bind_int64(insert_, 8, n.priority);
    sqlite3_bind_blob(insert_, 9, record_, 480, SQLITE_STATIC);
    Check(sqlite3_step(insert_), "insert");
    sqlite3_reset(insert_);
  }
  bool Get(uint32_t control) {
    sqlite3_bind_int64(select_, 1, control);
    const bool found = sqlite3_step(select_) == SQLITE_ROW;
    if (found) std::memcpy(record_, sqlite3_column_blob(select_, 0), 480);
    sqlite3_reset(select_);
    return found;
  }

  uint32_t size_;
  Random random_{1};
  Random pick_{2};
  uint8_t record_[480];
  bool flushing_ = false;
  sqlite3* db_ = nullptr;
  sqlite3_stmt *insert_ = nullptr, *select_ = nullptr, *update_ = nullptr, *delete_ = nullptr, *walk_ = nullptr;
};

// Each phase is taken in slices, the engine's and SQLite's in turn, so
// that both meet the machine alike even when its load drifts during the
// phase; a figure is all of a store's operations over all of its time.
constexpr uint32_t kSlices = 10;

template <typename Slice>
void Phase(Store* const stores[2], Figures* const figures[2], double Figures::*field, uint32_t total, Slice slice) {
  Timed sums[2];
  uint32_t done = 0;
  for (uint32_t k = 0; k < kSlices; ++k) {
    const uint32_t part = total / kSlices + (k < total % kSlices ? 1 : 0);
    for (int i = 0; i < 2; ++i) sums[i] += slice(stores[i], done, part);
    done += part;
  }
  for (int i = 0; i < 2; ++i) figures[i]->*field = sums[i].Rate();
}

// One round: the engine and SQLite take each phase in turn, so that both
// meet the machine in the same state.
void RunRound(const std::string& directory, uint32_t size, uint32_t flushed, Figures* engineOut,
              Figures* sqliteOut, size_t* memory, long* residentKb) {
  EngineStore engine(directory + "/engine", size);
  SqliteStore sqlite(directory + "/sqlite", size);
  Store* const stores[2] = {&engine, &sqlite};
  Figures* const figures[2] = {engineOut, sqliteOut};
  const uint32_t lookups = std::max<uint32_t>(size, 100000);
  const uint32_t changes = size / 10;
  Phase(stores, figures, &Figures::addNoFlush, size,
        [](Store* s, uint32_t done, uint32_t n) { return s->Add(1 + done, n, false); });
  Phase(stores, figures, &Figures::fetch, lookups, [](Store* s, uint32_t, uint32_t n) { return s->Fetch(n); });
  Phase(stores, figures, &Figures::rewrite, changes,
        [](Store* s, uint32_t, uint32_t n) { return s->Rewrite(n, false); });
  Phase(stores, figures, &Figures::walk, 1000, [](Store* s, uint32_t, uint32_t n) { return s->Walk(n); });
  Phase(stores, figures, &Figures::remove, changes,
        [](Store* s, uint32_t, uint32_t n) { return s->Remove(n, false); });
  // The engine's memory before SQLite has grown the process much.
  *memory = isam::EngineMemoryInUse();
  *residentKb = StatusField("VmHWM:");
  for (Store* store : stores) store->Settle();
  Phase(stores, figures, &Figures::addFlushed, flushed,
        [size](Store* s, uint32_t done, uint32_t n) { return s->Add(size + 1 + done, n, true); });
  Phase(stores, figures, &Figures::rewriteFlushed, flushed,
        [](Store* s, uint32_t, uint32_t n) { return s->Rewrite(n, true); });
  Phase(stores, figures, &Figures::removeFlushed, flushed,
        [](Store* s, uint32_t, uint32_t n) { return s->Remove(n, true); });
  engine.Finish();
  sqlite.Finish();
}

void Row(const char* what, double engine, double sqlite) {
  std::printf("  %-28s %12.0f %12.0f %8.2fx\n", what, engine, sqlite, sqlite > 0 ? engine / sqlite : 0.0);
}

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (arg == "--sizes") {
      o.sizes.clear();
      std::string list = next();
      for (size_t at = 0; at < list.size();) {
        const size_t comma = list.find(',', at);
        o.sizes.push_back(static_cast<uint32_t>(std::stoul(list.substr(at, comma - at))));
        at = comma == std::string::npos ? list.size() : comma + 1;
      }
    } else if (arg == "--large") {
      o.sizes.push_back(1000000);
    } else if (arg == "--dir") {
      o.directory = next();
    } else if (arg == "--flushed") {
      o.flushed = static_cast<uint32_t>(std::stoul(next()));
    } else if (arg == "--flush") {
      o.flush = next();
    } else if (arg == "--rounds") {
      o.rounds = std::max(1u, static_cast<uint32_t>(std::stoul(next())));
    } else {
      std::fprintf(stderr,
                   "usage: isam_bench [--sizes N,N] [--large] [--dir DIRECTORY] [--flushed N] [--rounds N]"
                   " [--flush together|in-turn]\n");
      std::exit(2);
    }
  }
  return o;
}


double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

Figures MedianOf(const std::vector<Figures>& runs) {
  Figures m;
  double Figures::*fields[] = {&Figures::addNoFlush, &Figures::fetch,      &Figures::rewrite,
                               &Figures::remove,     &Figures::walk,       &Figures::addFlushed,
                               &Figures::rewriteFlushed, &Figures::removeFlushed};
  for (auto field : fields) {
    std::vector<double> values;
    for (const auto& run : runs) values.push_back(run.*field);
    m.*field = Median(values);
  }
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  const fs::path base = options.directory.empty() ? fs::temp_directory_path() : fs::path(options.directory);
  InTurnFlushLayer inTurn;
  if (options.flush == "in-turn") isam::SetIsamFileLayer(&inTurn);
  std::printf("keyed-file engine beside SQLite %s, 480-byte notes, five keys; flushed runs: %u changes,"
              " files flushed %s; median of %u round(s)\n",
              sqlite3_libversion(), options.flushed, options.flush.c_str(), options.rounds);
  for (uint32_t size : options.sizes) {
    std::vector<Figures> engineRuns, sqliteRuns;
    size_t memory = 0;
    long resident = 0;
    for (uint32_t round = 0; round < options.rounds; ++round) {
      const fs::path directory = base / ("isam-bench-" + std::to_string(size));
      fs::remove_all(directory);
      fs::create_directories(directory / "engine");
      fs::create_directories(directory / "sqlite");
      Figures engineFigures, sqliteFigures;
      size_t roundMemory = 0;
      long roundResident = 0;
      RunRound(directory.string(), size, options.flushed, &engineFigures, &sqliteFigures, &roundMemory,
               &roundResident);
      engineRuns.push_back(engineFigures);
      sqliteRuns.push_back(sqliteFigures);
      memory = std::max(memory, roundMemory);
      // Later rounds would count SQLite's memory of the rounds before.
      if (round == 0) resident = roundResident;
      fs::remove_all(directory);
    }
    const Figures engine = MedianOf(engineRuns);
    const Figures sqlite = MedianOf(sqliteRuns);
    std::printf("\n%u records                       engine/s     sqlite/s    ratio\n", size);
    Row("add, no flush", engine.addNoFlush, sqlite.addNoFlush);
    Row("fetch by key", engine.fetch, sqlite.fetch);
    Row("rewrite, no flush", engine.rewrite, sqlite.rewrite);
    Row("delete, no flush", engine.remove, sqlite.remove);
    Row("range walk (records)", engine.walk, sqlite.walk);
    Row("add, flushed", engine.addFlushed, sqlite.addFlushed);
    Row("rewrite, flushed", engine.rewriteFlushed, sqlite.rewriteFlushed);
    Row("delete, flushed", engine.removeFlushed, sqlite.removeFlushed);
    std::printf("  engine memory %.2f MB; process peak (SQLite's included) %.1f MB\n", memory / 1048576.0,
                resident / 1024.0);
  }
  return 0;
}
