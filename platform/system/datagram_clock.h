// The clock the kernel stamps datagrams with.
//
// A socket with SO_TIMESTAMPNS receives with each datagram the kernel's
// wall-clock reading (CLOCK_REALTIME) from when the writer queued it. A
// moment this process means to compare with such stamps must come from the
// same clock. clock_gettime in the C library is not necessarily that clock:
// whatever a process is started with (a preloaded library that offsets the
// time, as test rigs use) can move the reading one process sees while the
// kernel's stamps stay where they are.
//
// Promises:
//  - DatagramClockNanoseconds() is the kernel's own stamp of a datagram
//    this process sends itself now: later than the stamp of any datagram
//    queued before the call began, earlier than that of any queued after it
//    returned (while nobody sets the machine's clock).
//  - When no datagram can be sent (no descriptors left), it falls back to
//    clock_gettime(CLOCK_REALTIME). Never 0.
#ifndef PLATFORM_SYSTEM_DATAGRAM_CLOCK_H_
#define PLATFORM_SYSTEM_DATAGRAM_CLOCK_H_

#include <cstdint>

namespace sys {

int64_t DatagramClockNanoseconds();

}  // namespace sys

#endif  // PLATFORM_SYSTEM_DATAGRAM_CLOCK_H_
