// The process-wide critical section.
//
// On the original platform entering the critical section stopped every other
// thread of the process; here it is one recursive mutex, so code that reads
// what the critical section guards must enter it too. Entries nest.
#ifndef PLATFORM_SYSTEM_CRITICAL_SECTION_H_
#define PLATFORM_SYSTEM_CRITICAL_SECTION_H_

namespace sys {

void EnterCriticalSection();
void ExitCriticalSection();

// How many holds of the critical section the calling thread has (0: none).
int CriticalSectionDepth();

// Holds the critical section for the life of the object.
class CriticalSection {
 public:
  CriticalSection() { EnterCriticalSection(); }
  ~CriticalSection() { ExitCriticalSection(); }
  CriticalSection(const CriticalSection&) = delete;
  CriticalSection& operator=(const CriticalSection&) = delete;
};

}  // namespace sys

#endif  // PLATFORM_SYSTEM_CRITICAL_SECTION_H_
