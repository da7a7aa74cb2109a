/*
 * Keeps the current view across sessions as two profile entries: the encoded summary request, and
 * five integers that say how to read it back. Saving takes the request from the registered state
 * services. Restoring decodes it, moves it to the present if needed, looks its group up again,
 * hands it to the same services and posts UM_VIEWTITLE. The services must therefore be registered
 * before any of this runs.
 */
#include "client/toolkit/saved_view.h"

#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/private_profile.h"
#include "client/toolkit/profile_keys.h"
#include "client/toolkit/state_services.h"
#include "foundation/diagnostic_log.h"
#include "foundation/time_arithmetic.h"
#include "platform/system/clock.h"

namespace olm {
namespace {

constexpr int kViewInfoCount = 5;

uint32_t NowTime() { return static_cast<uint32_t>(sys::Now()); }

// Both ends count as inside, so a schedule must end one second before the next period starts.
bool InRange(const NoteRecord& r, uint32_t t) { return t >= r.startTime && t <= r.endTime; }

void PostViewTitle() {
  if (const auto post = GetStateServices().postToClient) post(UM_VIEWTITLE, nullptr, nullptr);
}

}  // namespace

NoteRecord MoveViewToNow(const NoteRecord& request, uint8_t kind, bool nowInRange, uint32_t now) {
  NoteRecord r = request;
  if (!nowInRange || InRange(r, now)) return r;
  r.startTime = TruncateToUnit(r.granularity, now);
  if (kind == kSummaryKindSchedule) {
    const uint32_t next = StepTimeForward(r.granularity, r.startTime, r.startTime);
    // A day that starts at midnight ends at 23:59:59 with a duration of 86399; without the
    // subtraction the first second of the next day would still be in range.
    r.endTime = next - 1;
    r.duration = r.endTime - r.startTime;
  } else {
    // Other kinds keep the length they were saved with and only shift to the truncated start.
    r.endTime = r.startTime + r.duration;
  }
  return r;
}

int SaveViewInfo(HAB hab, const char* app) {
  const auto get = GetStateServices().getSummaryRequest;
  if (get == nullptr) return -1;
  NoteRecord request;
  uint8_t kind = 0;
  if (const int rc = get(&request, &kind); rc != 0) return rc;
  uint8_t bytes[kNoteRecordSize];
  EncodeNoteRecord(request, bytes);
  if (const int rc = WriteProfileData(hab, app, kKeyViewModel, kNoteRecordSize, bytes); rc != 0) return rc;
  // The order matters: RestoreViewInfo takes the kind from slot 2 and the in-range flag from slot
  // 3.
  const int32_t info[kViewInfoCount] = {kViewInfoVersion, kViewInfoCount * 4, kind, InRange(request, NowTime()) ? 1 : 0,
                                        static_cast<int32_t>(kNoteRecordSize)};
  return WriteProfileInts(hab, app, kKeyViewInfo, kViewInfoCount, info);
}

int RestoreViewInfo(HAB hab, const char* app) {
  int32_t info[kViewInfoCount] = {};
  if (ReadProfileInts(hab, app, kKeyViewInfo, kViewInfoCount, info) != 0 || info[0] < 210 || info[0] > 299) {
    return -1;
  }
  uint8_t bytes[kNoteRecordSize];
  if (const int rc = ReadProfileData(hab, app, kKeyViewModel, kNoteRecordSize, bytes); rc != 0) return rc;
  const StateServices& services = GetStateServices();
  if (services.requestSummary == nullptr) return -1;

  const uint8_t kind = static_cast<uint8_t>(info[2]);
  NoteRecord request = MoveViewToNow(DecodeNoteRecord(bytes), kind, info[3] == 1, NowTime());
  request.ownerId = 0;

  char groupName[80] = {};
  if (request.groupId != 0) {
    uint32_t found = 0;
    const int rc = services.lookUpGroup != nullptr
                       ? services.lookUpGroup(request.groupId, &found, groupName, sizeof groupName)
                       : -1;
    if (rc != 0) {
      LogWithValue("Can't lookup GroupID for saved view: %d", rc);
      found = 0;
    }
    // A failed lookup and a vanished group end alike, with no name and id 0, so the view still
    // opens, without a group.
    if (found == 0) groupName[0] = '\0';
    request.groupId = found;
  }

  // Results are ORed from here on, so a nonzero value says that some step failed but need not be
  // any single step's code.
  int result = services.requestSummary(request, kind);
  if (services.setViewGroup != nullptr) result |= services.setViewGroup(groupName, request.groupId);
  if (kind == 3 || kind == 4 || kind == 9) {
    if (services.setViewedNoteType != nullptr) result |= services.setViewedNoteType(0);
  } else if (services.setSummaryNoteType != nullptr) {
    result |= services.setSummaryNoteType(static_cast<uint16_t>(request.type));
  }
  PostViewTitle();
  return result;
}

int DefaultViewInfo(HAB, const char*) {
  const StateServices& services = GetStateServices();
  NoteRecord request;
  InitNoteRecord(&request);
  request.granularity = kUnitDay;
  request.startTime = request.endTime = request.duration = 0;
  // -1 has every bit set, so ORing the later results leaves it at -1.
  int result = services.requestSummary != nullptr ? services.requestSummary(request, kSummaryKindSchedule) : -1;
  if (services.setViewGroup != nullptr) result |= services.setViewGroup("", 0);
  if (services.setSummaryNoteType != nullptr) result |= services.setSummaryNoteType(0);
  PostViewTitle();
  return result;
}

}  // namespace olm
