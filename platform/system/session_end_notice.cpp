#include "platform/system/session_end_notice.h"

#include <cstring>

#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace sys {
namespace {

void PutInt32(uint8_t* out, int32_t value) {
  const uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetInt32(const uint8_t* in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[i]) << (8 * i);
  return static_cast<int32_t>(v);
}

constexpr size_t kPidOffset = 0;
constexpr size_t kExitCodeOffset = 4;
static_assert(kExitCodeOffset + 4 == kSessionEndNoticeSize);

}  // namespace

void EncodeSessionEndNotice(const SessionEndNotice& notice, uint8_t out[kSessionEndNoticeSize]) {
  PutInt32(out + kPidOffset, notice.pid);
  PutInt32(out + kExitCodeOffset, notice.exitCode);
}

bool DecodeSessionEndNotice(const void* data, size_t size, SessionEndNotice* notice) {
  if (data == nullptr || size < kSessionEndNoticeSize) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  notice->pid = GetInt32(in + kPidOffset);
  notice->exitCode = GetInt32(in + kExitCodeOffset);
  return true;
}

int SendSessionEndNotice(const std::string& queueName, const SessionEndNotice& notice) {
  QueueHandle queue = kNoQueue;
  if (int rc = OpenQueue(queueName, &queue, nullptr); rc != kOk) return rc;
  void* buffer = nullptr;
  int rc = AllocateSharedBuffer(kSessionEndNoticeSize, &buffer);
  if (rc == kOk) {
    EncodeSessionEndNotice(notice, static_cast<uint8_t*>(buffer));
    rc = WriteQueue(queue, kSessionEndedRequest, kSessionEndNoticeSize, buffer, 0);
    FreeSharedBuffer(buffer);  // the element holds the memory on its way
  }
  CloseQueue(queue);
  return rc;
}

ProgramEndHook NotifyQueueOnEnd(const std::string& queueName) {
  return [queueName](int pid, int exitCode) {
    // Nobody to tell when the queue has gone: its owner stopped waiting.
    SendSessionEndNotice(queueName, SessionEndNotice{pid, exitCode});
  };
}

}  // namespace sys
