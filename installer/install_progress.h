// The progress numbers of an installation and their way to the progress
// ruler: the estimated length of the run (set by the list file), the extra
// time for converting an existing database, and the position reports.
// Called from the worker thread; they only post to the ruler.
//
// Promises: a total or estimate of 0 never divides: a position is then
// passed on unscaled.
#ifndef INSTALLER_INSTALL_PROGRESS_H_
#define INSTALLER_INSTALL_PROGRESS_H_

#include <cstdint>

#include "platform/gui/pm.h"

namespace olm {

// The window that holds the ruler (the installer's client window); null:
// the numbers are kept and nothing is posted.
void SetProgressWindow(HAB hab, HWND holder);

void ShowProgress(bool on);
void HoldProgress(bool on);
void SetProgressPosition(int32_t percent);
void SetProgressTotal(int32_t seconds);
void SetProgressBase(int32_t seconds);

int32_t GetProgressTotal();
int32_t GetProgressBase();
// The position actually reported for `percent` with the current numbers.
int32_t ScaledProgressPosition(int32_t percent);
// Back to 90 and 0 (tests).
void ResetProgressNumbers();

}  // namespace olm

#endif  // INSTALLER_INSTALL_PROGRESS_H_
