/*
 * Draws borders, text and fills, and sets a presentation space's colours, from values that may be
 * colour indexes or RGB. An RGB value is first loaded into the space's logical colour table and
 * replaced by its slot number; an index passes through unchanged. If both slot ranges refuse the
 * load, black or white stands in and drawing goes on. The drawing routines share the same slots,
 * so each call with RGB values overwrites entries of the one before.
 */
#include "client/toolkit/color_drawing.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/diagnostic_log.h"

namespace olm {
namespace {

constexpr int32_t kHighestIndex = 15;
constexpr LONG kFirstSlot = 20;
constexpr LONG kSecondSlot = 10;
constexpr int32_t kWhiteRgb = 0xFFFFFF;

// Negative values such as CLR_WHITE count as indexes too: 15 is an index, 16 is RGB.
bool IsRgb(int32_t value) { return value > kHighestIndex; }

bool LoadRgb(HPS hps, LONG start, const LONG* values, LONG count) {
  return GpiCreateLogColorTable(hps, 0, LCOLF_CONSECRGB, start, count, values);
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// The colour table lines DrawColorText writes when the first placement
// failed.
void LogTableFailure(HPS hps, const LONG* values, LONG count) {
  // Read before anything else here, because a later call could replace the error being reported.
  const ERRORID error = WinGetLastError(0);
  LogMessage("Can't create color table: %ld\n", static_cast<int32_t>(error));
  LogMessage(Hex(error) + " -- can't create color table %ld\n", static_cast<int32_t>(error));
  LogMessage("... Index\n", kFirstSlot);
  LogMessage("... Count\n", count);
  LogMessage(Hex(static_cast<uint32_t>(values[0])) + " -- color[0] in hex %ld\n", values[0]);
  LONG data[3] = {};
  GpiQueryColorData(hps, 3, data);
  LogMessage("... hi index is %d\n", data[QCD_LCT_HIINDEX]);
  LogMessage("... format is %d\n", data[QCD_LCT_FORMAT]);
}

// Turns the RGB values among *color and *background (when `background` is
// given) into indexes of the space's table, colour first.
void PlaceColors(HPS hps, LONG* color, LONG* background, bool logFailure) {
  LONG values[2];
  LONG count = 0;
  const bool colorRgb = IsRgb(*color);
  const bool backRgb = background && IsRgb(*background);
  if (colorRgb) values[count++] = *color;
  if (backRgb) values[count++] = *background;
  if (count == 0) return;
  LONG start = kFirstSlot;
  if (!LoadRgb(hps, start, values, count)) {
    // Logged before the second attempt, so the error reported belongs to the first.
    if (logFailure) LogTableFailure(hps, values, count);
    start = kSecondSlot;
    if (!LoadRgb(hps, start, values, count)) {
      const bool whiteText = *color == CLR_WHITE || (colorRgb && *color == kWhiteRgb);
      if (colorRgb) *color = CLR_BLACK;
      if (backRgb) *background = whiteText ? CLR_BLACK : CLR_WHITE;
      return;
    }
  }
  if (colorRgb) *color = start;
  // The background follows the colour only when both were loaded: two RGB values give 20 and 21,
  // but a lone RGB background gets 20.
  if (backRgb) *background = start + (colorRgb ? 1 : 0);
}

}  // namespace

BOOL DrawColorBorder(HPS hps, const RECTL& rect, LONG cx, LONG cy, int32_t color, int32_t background, ULONG flags) {
  LONG fore = color, back = background;
  PlaceColors(hps, &fore, &back, false);
  return WinDrawBorder(hps, &rect, cx, cy, fore, back, flags);
}

LONG DrawColorText(HPS hps, LONG length, const char* text, RECTL* rect, int32_t color, int32_t background,
                   ULONG flags) {
  LONG fore = color, back = background;
  PlaceColors(hps, &fore, &back, true);
  // A negative length means text up to its terminating zero; null text then counts as empty.
  if (length < 0) length = text ? static_cast<LONG>(std::strlen(text)) : 0;
  return WinDrawText(hps, length, text, rect, fore, back, flags);
}

BOOL FillColorRect(HPS hps, const RECTL& rect, int32_t color) {
  LONG fill = color;
  PlaceColors(hps, &fill, nullptr, false);
  return WinFillRect(hps, &rect, fill);
}

// Only 1 selects the background. With 0 and 1 the slots are 16 and 17, or 6 and 7 on the second
// try, so setting one colour leaves the other's entry intact.
BOOL SetPsColor(HPS hps, int32_t color, int which) {
  const bool back = which == 1;
  LONG value = color;
  if (IsRgb(color)) {
    const LONG rgb = color;
    if (LoadRgb(hps, 16 + which, &rgb, 1)) {
      value = 16 + which;
    } else if (LoadRgb(hps, 6 + which, &rgb, 1)) {
      value = 6 + which;
    } else {
      value = back ? CLR_WHITE : CLR_BLACK;
    }
  }
  return back ? GpiSetBackColor(hps, value) : GpiSetColor(hps, value);
}

}  // namespace olm
