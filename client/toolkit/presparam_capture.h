// Colours and fonts the user drops on the client's windows, captured into
// the colour scheme and the font table.
//
// A window that receives WM_PRESPARAMCHANGED passes it here with its area.
// While the capture flag is on, the window's own parameter (never an
// inherited one) is stored: a foreground as role r of the area (role 3 when
// r is negative), a background as role 0, a font as element r (element 2
// when r is negative) when it differs from the font the map already gives.
// Highlight colours are captured for area 0 only. A change of everything
// (parameter id 0) on the main window (area 1) is taken for the whole
// client: its font, then its highlight colours into area 0, then its colours
// into areas 2, 7 and 8, then into area 1, and every window is asked to
// refresh its looks.
//
// Windows turn the flag off while they set their own presentation
// parameters, so that only the user's drops are captured. Window thread
// only.
#ifndef CLIENT_TOOLKIT_PRESPARAM_CAPTURE_H_
#define CLIENT_TOOLKIT_PRESPARAM_CAPTURE_H_

#include "platform/gui/pm.h"

namespace olm {

bool IsPresParamCaptureOn();
void SetPresParamCapture(bool on);

// Stores the dropped parameter `ppId` of `hwnd` (see above); *colorStored
// and *fontStored (either may be null) tell whether a colour or a font was
// stored (both 0 after a whole-client capture, which posts
// UM_REFRESHALLLOOKS to the client instead of UM_SCHEMECHANGED). 0.
int CapturePresParamChange(HWND hwnd, int area, int r, ULONG ppId, int* colorStored, int* fontStored);

// The scheme value of a dropped RGB colour, by the platform's nearest
// colour index as `hwnd` draws.
int32_t ConvertDroppedColor(HWND hwnd, ULONG rgb);

}  // namespace olm

#endif  // CLIENT_TOOLKIT_PRESPARAM_CAPTURE_H_
