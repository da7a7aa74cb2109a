// The notice that reports the end of a session to a termination queue.
//
// A program that starts a session and wants to learn of its end names a
// queue it owns; when the session ends, an element with request id
// kSessionEndedRequest arrives there, carrying a shared buffer of
// kSessionEndNoticeSize bytes:
//
//   offset 0  int32 little-endian  the session's (real) process id
//   offset 4  int32 little-endian  its exit code (-1: ended by a signal)
//
// The reader frees the buffer as with any element.
#ifndef PLATFORM_SYSTEM_SESSION_END_NOTICE_H_
#define PLATFORM_SYSTEM_SESSION_END_NOTICE_H_

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/system/process.h"

namespace sys {

constexpr uint32_t kSessionEndedRequest = 0;
constexpr size_t kSessionEndNoticeSize = 8;

struct SessionEndNotice {
  int32_t pid = 0;
  int32_t exitCode = 0;
};

void EncodeSessionEndNotice(const SessionEndNotice& notice, uint8_t out[kSessionEndNoticeSize]);
// False when `size` is too small for a notice.
bool DecodeSessionEndNotice(const void* data, size_t size, SessionEndNotice* notice);

// Writes the notice to the queue `queueName`. Result of the queue layer.
int SendSessionEndNotice(const std::string& queueName, const SessionEndNotice& notice);

// A hook for StartSessionProgram that sends the notice to `queueName`.
ProgramEndHook NotifyQueueOnEnd(const std::string& queueName);

}  // namespace sys

#endif  // PLATFORM_SYSTEM_SESSION_END_NOTICE_H_
