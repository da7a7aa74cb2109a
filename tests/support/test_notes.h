// Notes as tests store and read them through the test process's own
// connection to the service.
#ifndef TESTS_SUPPORT_TEST_NOTES_H_
#define TESTS_SUPPORT_TEST_NOTES_H_

#include <cstdint>
#include <string>

#include "foundation/note_record.h"

namespace olm::testing {

// A scheduled note of `type` from `start` for `length` seconds (minute
// granularity, never posted) with the who and what texts; its number is
// the caller's to give.
NoteRecord ScheduledTestNote(int type, uint32_t start, uint32_t length, const std::string& who,
                             const std::string& what);
// The stored note numbered `id` (FetchNote); false when the keeper has none
// or the request failed.
bool FetchStoredNote(uint32_t id, NoteRecord* note);

}  // namespace olm::testing

#endif  // TESTS_SUPPORT_TEST_NOTES_H_
