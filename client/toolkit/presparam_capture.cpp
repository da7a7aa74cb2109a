/*
 * Reads presentation parameters off a window and writes them to the colour scheme and the font
 * table. CapturePresParamChange checks the flag and the area, then a Capture object does the
 * reading and storing and remembers whether a colour or a font was stored. Colours pass through
 * OwnColor and ConvertDroppedColor on the way. The client is told by posted messages: one for each
 * stored colour, or a single one after a whole-client capture.
 */
#include "client/toolkit/presparam_capture.h"

#include <cstring>
#include <string>

#include "client/core/colour_scheme_table.h"
#include "client/toolkit/client_vocabulary.h"
#include "client/toolkit/colour_scheme.h"
#include "client/toolkit/font_table.h"
#include "client/toolkit/state_services.h"

namespace olm {
namespace {

bool g_capture = true;

constexpr int kHighlightArea = 0;
constexpr int kMainWindowArea = 1;
constexpr size_t kFontTextMax = 50;

void PostToClient(ULONG msg) {
  // Without a registered post function the message is dropped, while the stored value stays.
  if (const auto post = GetStateServices().postToClient) post(msg, nullptr, nullptr);
}

// The window's own colour parameter as RGB (index forms converted).
bool OwnColor(HWND hwnd, ULONG rgbId, ULONG indexId, ULONG* rgb) {
  LONG value = 0;
  ULONG found = 0;
  // The query returns the size it copied, so another size means the window has no such parameter
  // of its own.
  if (WinQueryPresParam(hwnd, rgbId, indexId, &found, sizeof value, &value, QPF_NOINHERIT | QPF_ID2COLORINDEX) !=
      sizeof value) {
    return false;
  }
  *rgb = static_cast<ULONG>(value) & 0xFFFFFFu;
  return true;
}

class Capture {
 public:
  Capture(HWND hwnd, bool wholeClient) : hwnd_(hwnd), whole_(wholeClient) {}

  void Foreground(int area, int r, bool highlight) {
    Color(area, r < 0 ? 3 : r, highlight ? PP_HILITEFOREGROUNDCOLOR : PP_FOREGROUNDCOLOR,
          highlight ? PP_HILITEFOREGROUNDCOLORINDEX : PP_FOREGROUNDCOLORINDEX);
  }
  void Background(int area, bool highlight) {
    Color(area, 0, highlight ? PP_HILITEBACKGROUNDCOLOR : PP_BACKGROUNDCOLOR,
          highlight ? PP_HILITEBACKGROUNDCOLORINDEX : PP_BACKGROUNDCOLORINDEX);
  }
  void Font(int area, int r) {
    char text[kFontTextMax + 1] = {};
    ULONG found = 0;
    // One byte less than the buffer is offered, which leaves room for the terminator.
    if (WinQueryPresParam(hwnd_, PP_FONTNAMESIZE, 0, &found, kFontTextMax, text, QPF_NOINHERIT) == 0) return;
    text[kFontTextMax] = '\0';
    const int element = r < 0 ? 2 : r;
    // A font equal to the current one is skipped and does not count as stored; colours are stored
    // without such a comparison.
    if (text[0] == '\0' || GetFontName(area, element) == text) return;
    SetFontName(area, element, text);
    font_ = true;
  }

  bool colorStored() const { return color_; }
  bool fontStored() const { return font_; }

 private:
  void Color(int area, int role, ULONG rgbId, ULONG indexId) {
    ULONG rgb = 0;
    if (!OwnColor(hwnd_, rgbId, indexId, &rgb)) return;
    SetSchemeColor(area, role, ConvertDroppedColor(hwnd_, rgb));
    color_ = true;
    // A whole-client capture may store many colours, so it leaves the message to its caller, which
    // posts one refresh at the end.
    if (!whole_) PostToClient(UM_SCHEMECHANGED);
  }

  HWND hwnd_;
  bool whole_;
  bool color_ = false;
  bool font_ = false;
};

}  // namespace

bool IsPresParamCaptureOn() { return g_capture; }
void SetPresParamCapture(bool on) { g_capture = on; }

int32_t ConvertDroppedColor(HWND hwnd, ULONG rgb) {
  LONG nearest = 0;
  // Flipping the lowest bit gives a value sure to differ from the dropped one, such as 0xFF0001
  // for 0xFF0000. It stays in place when there is no presentation space or the index query fails.
  ULONG nearestRgb = rgb ^ 1;  // no answer: keep the RGB value
  if (HPS hps = WinGetPS(hwnd)) {
    nearest = GpiQueryColorIndex(hps, 0, static_cast<LONG>(rgb));
    if (nearest != CLR_ERROR) nearestRgb = static_cast<ULONG>(GpiQueryRGBColor(hps, 0, nearest));
    WinReleasePS(hps);
  }
  return StoredDropColor(rgb, nearest, nearestRgb);
}

int CapturePresParamChange(HWND hwnd, int area, int r, ULONG ppId, int* colorStored, int* fontStored) {
  if (colorStored != nullptr) *colorStored = 0;
  if (fontStored != nullptr) *fontStored = 0;
  if (!g_capture) return 0;
  if (area < 0 || area >= kColorAreas) area = kDefaultColorArea;

  if (ppId == 0 && area == kMainWindowArea) {
    Capture whole(hwnd, true);
    whole.Font(area, r);
    whole.Foreground(kHighlightArea, r, true);
    whole.Background(kHighlightArea, true);
    for (int pane : {2, 7, 8, kMainWindowArea}) {
      whole.Foreground(pane, r, false);
      whole.Background(pane, false);
    }
    PostToClient(UM_REFRESHALLLOOKS);
    return 0;
  }

  Capture one(hwnd, false);
  switch (ppId) {
    case 0:
      one.Font(area, r);
      one.Foreground(area, r, false);
      one.Background(area, false);
      break;
    case PP_FOREGROUNDCOLOR:
    case PP_FOREGROUNDCOLORINDEX:
      one.Foreground(area, r, false);
      break;
    case PP_HILITEFOREGROUNDCOLOR:
    case PP_HILITEFOREGROUNDCOLORINDEX:
      // Highlight colours dropped on other areas are ignored, so both results stay 0.
      if (area == kHighlightArea) one.Foreground(area, r, true);
      break;
    case PP_BACKGROUNDCOLOR:
    case PP_BACKGROUNDCOLORINDEX:
      one.Background(area, false);
      break;
    case PP_HILITEBACKGROUNDCOLOR:
    case PP_HILITEBACKGROUNDCOLORINDEX:
      if (area == kHighlightArea) one.Background(area, true);
      break;
    case PP_FONTNAMESIZE:
      one.Font(area, r);
      break;
    default:
      break;
  }
  if (colorStored != nullptr) *colorStored = one.colorStored() ? 1 : 0;
  if (fontStored != nullptr) *fontStored = one.fontStored() ? 1 : 0;
  return 0;
}

}  // namespace olm
