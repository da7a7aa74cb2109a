// Shared pieces of the database layer's tests: a fresh database in a
// private directory for every test (the test's current directory, as the
// keeper's is the database directory), a private log, a frozen "now", and
// a recorder standing in for the views and the service.
#ifndef NOTEDB_TESTS_KEEPER_TEST_SUPPORT_H_
#define NOTEDB_TESTS_KEEPER_TEST_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/note_record.h"
#include "foundation/request_ids.h"
#include "notedb/keeper_notices.h"
#include "platform/system/tests/scratch_directory.h"

namespace notedb::testing {

// What the layer told the views and the service.
struct Notice {
  olm::RequestId id = 0;
  olm::NoteRecord note;
};
struct Recorder {
  std::vector<Notice> sent;                  // notes sent to the service
  std::vector<std::vector<uint8_t>> items;   // items sent (with their ids in itemIds)
  std::vector<olm::RequestId> itemIds;
  int markAll = 0;                           // every view marked
  std::vector<uint32_t> marked;              // control numbers of marked notes
  uint32_t nextItemNumber = 900000000;
  std::vector<Notice> SentWith(olm::RequestId id) const;
};
Recorder& TheRecorder();

// 1998-03-01 (a Sunday) 09:00 in the fixed zone.
uint32_t Day(int year, int month, int day, int hour = 0, int minute = 0);

class KeeperDbTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the parameter text (the default one when empty) and creates the
  // database files, closed.
  void CreateDatabase(const std::string& parameterText = "");
  // Opens the database as the keeper does (role 2); asserts success.
  void Open();
  void Close();
  std::string Path(const std::string& name) const { return dir_ / name; }
  // The keeper's log so far.
  std::string LogText() const;
  // Closes the keeper's log and opens it again, appending: entries made
  // from here on are not taken for repeats of earlier ones (a trial of a
  // loop of trials logs the same entries as the one before it).
  void ReopenLog();
  // The UpdateFlag byte of a database file, read without locking it.
  int UpdateFlagOf(const std::string& file) const;
  void SetUpdateFlag(const std::string& file, uint8_t value) const;
  // A program directory of the test's own with `olmbuild` in it: the
  // stand-in script `body` (run by /bin/sh in the database directory).
  void InstallStandInBuilder(const std::string& body);
  // The real builder when it has been built: true when installed.
  bool InstallRealBuilder();
  // How often the stand-in builder ran (it appends a line to
  // "builder-runs" in the database directory).
  int BuilderRuns() const;

  sys::testing::ScratchDirectory dir_;
  std::string previousDirectory_;
};

// A plain note of the fixed zone's 1998.
olm::NoteRecord MakeNote(uint32_t controlNumber, uint32_t start, uint32_t end, int16_t type = olm::kNoteAppointment,
                         int16_t status = olm::kStatusScheduled);
// A text item (itemId, itemNumber, control number, text).
std::vector<uint8_t> MakeTextItem(uint32_t controlNumber, int16_t itemId, int16_t itemNumber, const std::string& text,
                                  size_t size = 480);

// Every stored note, by control number order.
std::vector<olm::NoteRecord> AllNotes();

}  // namespace notedb::testing

#endif  // NOTEDB_TESTS_KEEPER_TEST_SUPPORT_H_
