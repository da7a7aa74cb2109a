/*
 * Packs a session's process id and exit code into a fixed eight-byte record, unpacks it again, and
 * carries it to a named queue in a shared buffer. The sender opens the queue, fills a new buffer,
 * writes one element and gives up both; the hook does this when a program ends.
 */
#include "platform/system/session_end_notice.h"

#include <cstring>

#include "platform/system/byte_codec.h"
#include "platform/system/queue.h"
#include "platform/system/result_codes.h"
#include "platform/system/shared_buffer.h"

namespace sys {
namespace {

constexpr size_t kPidOffset = 0;
constexpr size_t kExitCodeOffset = 4;
// A field added or widened has to grow kSessionEndNoticeSize too, or the build stops here.
static_assert(kExitCodeOffset + 4 == kSessionEndNoticeSize);

}  // namespace

void EncodeSessionEndNotice(const SessionEndNotice& notice, uint8_t out[kSessionEndNoticeSize]) {
  StoreI32(out + kPidOffset, notice.pid);
  StoreI32(out + kExitCodeOffset, notice.exitCode);
}

bool DecodeSessionEndNotice(const void* data, size_t size, SessionEndNotice* notice) {
  // A larger buffer passes and its tail is ignored; on failure *notice keeps its old values.
  if (data == nullptr || size < kSessionEndNoticeSize) return false;
  const uint8_t* in = static_cast<const uint8_t*>(data);
  notice->pid = LoadI32(in + kPidOffset);
  notice->exitCode = LoadI32(in + kExitCodeOffset);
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
  // The name is captured by copy, so the hook may outlive the caller's string.
  return [queueName](int pid, int exitCode) {
    // Nobody to tell when the queue has gone: its owner stopped waiting.
    SendSessionEndNotice(queueName, SessionEndNotice{pid, exitCode});
  };
}

}  // namespace sys
