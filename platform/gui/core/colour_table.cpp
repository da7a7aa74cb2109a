/*
 * Turns colour values into RGB and back to the nearest index, and keeps the system colours that
 * all tables share. Each ColourTable has its own entries and mode, which Reset and Load change and
 * Resolve and NearestIndex read. The system colours live in one process-wide object behind a
 * mutex, so a change by SetSystemColor shows in every table at its next Resolve. The tables
 * themselves take no lock, so a caller who shares one between threads must guard it.
 */
#include "platform/gui/core/colour_table.h"

#include <mutex>

#include "platform/gui/core/colours.h"
#include "platform/gui/core/pm_error.h"

namespace gui {
namespace {

constexpr ULONG kFixed[16] = {
    0xFFFFFF,  // CLR_BACKGROUND
    0x0000FF,  // CLR_BLUE
    0xFF0000,  // CLR_RED
    0xFF00FF,  // CLR_PINK
    0x00FF00,  // CLR_GREEN
    0x00FFFF,  // CLR_CYAN
    0xFFFF00,  // CLR_YELLOW
    0x000000,  // CLR_NEUTRAL
    0x808080,  // CLR_DARKGRAY
    0x000080,  // CLR_DARKBLUE
    0x800000,  // CLR_DARKRED
    0x800080,  // CLR_DARKPINK
    0x008000,  // CLR_DARKGREEN
    0x008080,  // CLR_DARKCYAN
    0x808000,  // CLR_BROWN
    0xCCCCCC,  // CLR_PALEGRAY
};

// System colours, SYSCLR_HELPHILITE (-10) first; the backend replaces them
// with the desktop style's colours.
struct SystemColours {
  // Guards rgb; both the setter and the getter hold it for their single access.
  std::mutex mutex;
  ULONG rgb[SYSCLR_CSYSCOLORS] = {
      0x008080,  // -10 help highlight
      0x000080,  // -11 help text
      0xFFFFFF,  // -12 help background
      0xCCCCCC,  // -13 application workspace
      0xCCCCCC,  // -14 inactive border
      0xFFFF80,  // -15 active border
      0xFFFFFF,  // -16 title text
      0x000000,  // -17 window text
      0x000000,  // -18 menu text
      0x000000,  // -19 window frame
      0xFFFFFF,  // -20 window
      0xCCCCCC,  // -21 menu
      0xCCCCCC,  // -22 inactive title
      0x000080,  // -23 active title
      0xCCCCCC,  // -24 background (desktop)
      0xCCCCCC,  // -25 scroll bar
      0x000000,  // -26 window static text
      0x000000,  // -27 output text
      0xFFFFFF,  // -28 active title text
      0x808080,  // -29 inactive title text
      0x000080,  // -30 active title text background
      0xCCCCCC,  // -31 inactive title text background
      0x000080,  // -32 highlight background
      0xFFFFFF,  // -33 highlight foreground
      0xCCCCCC,  // -34 dialog background
      0x000000,  // -35 icon text
      0x808080,  // -36 shadow
      0x808080,  // -37 title bottom
      0x000000,  // -38 button default
      0x808080,  // -39 button dark
      0xCCCCCC,  // -40 button middle
      0xFFFFFF,  // -41 button light
      0xFFFFFF,  // -42 field background
      0xFFFFFF,  // -43 page background
      0x000080,  // -44 menu highlight background
      0xFFFFFF,  // -45 menu highlight
      0x808080,  // -46 menu disabled text
      0xFFFFFF,  // -47 entry field
      0x808080,  // -48 shadow text
      0xFFFFFF,  // -49 shadow highlight foreground
      0x000080,  // -50 shadow highlight background
  };
};

// The object is allocated once and not destroyed, so it can still be used while other static
// objects are torn down at exit.
SystemColours& TheSystemColours() {
  static SystemColours* colours = new SystemColours;
  return *colours;
}

// Accepts -10 down to -50: the lower bound -10 - 41 = -51 is excluded. Callers rely on this before
// they compute SYSCLR_HELPHILITE - index as an array position.
bool IsSystemColour(LONG c) { return c <= SYSCLR_HELPHILITE && c > SYSCLR_HELPHILITE - SYSCLR_CSYSCOLORS; }

// Squared distance over the three channels. The channels are made signed before subtracting, since
// an unsigned difference would wrap. The largest result is 3 * 255 * 255 = 195075, well within a
// LONG.
LONG Distance(ULONG a, ULONG b) {
  const LONG dr = static_cast<LONG>((a >> 16) & 0xFF) - static_cast<LONG>((b >> 16) & 0xFF);
  const LONG dg = static_cast<LONG>((a >> 8) & 0xFF) - static_cast<LONG>((b >> 8) & 0xFF);
  const LONG db = static_cast<LONG>(a & 0xFF) - static_cast<LONG>(b & 0xFF);
  return dr * dr + dg * dg + db * db;
}

}  // namespace

// An index outside 0..15 gives 0, the same value as black.
ULONG FixedColourRgb(LONG index) { return index >= 0 && index < 16 ? kFixed[index] : 0; }

void SetSystemColor(LONG index, ULONG rgb) {
  if (!IsSystemColour(index)) return;
  SystemColours& s = TheSystemColours();
  std::lock_guard<std::mutex> lock(s.mutex);
  // The mask drops everything above the 24 colour bits, so stored values stay within 0xRRGGBB.
  // SYSCLR_WINDOW, -20, lands in position 10.
  s.rgb[SYSCLR_HELPHILITE - index] = rgb & 0xFFFFFF;
}

ULONG SystemColorRgb(LONG index) {
  if (!IsSystemColour(index)) return 0;
  SystemColours& s = TheSystemColours();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.rgb[SYSCLR_HELPHILITE - index];
}

void ColourTable::Reset() {
  rgb_mode_ = false;
  format_ = LCOLF_DEFAULT;
  options_ = 0;
  entries_.assign(std::begin(kFixed), std::end(kFixed));
}

// Each format checks its whole input before it changes a member, which is what keeps the table
// intact on failure. *error is written on failure and left alone on success.
bool ColourTable::Load(ULONG options, LONG format, LONG start, LONG count, const LONG* values, ULONG* error) {
  if (options & ~(LCOL_RESET | LCOL_REALIZABLE | LCOL_PURECOLOR)) {
    *error = PMERR_INV_COLOR_OPTIONS;
    return false;
  }
  switch (format) {
    case LCOLF_DEFAULT:
      // start, count and values are ignored, and options_ goes back to 0 whatever options were
      // passed.
      Reset();
      return true;
    case LCOLF_RGB:
      // RGB mode resets even without LCOL_RESET, so a later indexed load without that flag builds
      // on the sixteen fixed colours.
      Reset();
      rgb_mode_ = true;
      format_ = LCOLF_RGB;
      options_ = options;
      return true;
    case LCOLF_CONSECRGB: {
      if (count < 0 || (count > 0 && values == nullptr)) {
        *error = PMERR_INV_LENGTH_OR_COUNT;
        return false;
      }
      // The limit is formed by subtraction after start has been checked, so start + count cannot
      // overflow. With start 250 at most 256 - 250 = 6 values fit.
      if (start < 0 || start > LCT_MAX_INDEX || count > LCT_MAX_INDEX + 1 - start) {
        *error = PMERR_INV_COLOR_START_INDEX;
        return false;
      }
      for (LONG i = 0; i < count; ++i)
        if (values[i] < 0 || values[i] > 0xFFFFFF) {
          *error = PMERR_INV_COLOR_ATTR;
          return false;
        }
      if (options & LCOL_RESET) Reset();
      rgb_mode_ = false;
      format_ = LCOLF_CONSECRGB;
      options_ = options;
      // The table grows but does not shrink here, and a gap is filled with black. Loading one
      // value at index 20 into a default table leaves 16 to 19 black.
      if (entries_.size() < static_cast<size_t>(start + count)) entries_.resize(start + count, 0);
      for (LONG i = 0; i < count; ++i) entries_[start + i] = static_cast<ULONG>(values[i]);
      return true;
    }
    case LCOLF_INDRGB: {
      // count is the number of LONGs, not of pairs, so it must be even.
      if (count < 0 || count % 2 != 0 || (count > 0 && values == nullptr)) {
        *error = PMERR_INV_LENGTH_OR_COUNT;
        return false;
      }
      for (LONG i = 0; i < count; i += 2) {
        if (values[i] < 0 || values[i] > LCT_MAX_INDEX) {
          *error = PMERR_INV_COLOR_INDEX;
          return false;
        }
        if (values[i + 1] < 0 || values[i + 1] > 0xFFFFFF) {
          *error = PMERR_INV_COLOR_ATTR;
          return false;
        }
      }
      if (options & LCOL_RESET) Reset();
      rgb_mode_ = false;
      format_ = LCOLF_INDRGB;
      options_ = options;
      // Pairs are applied in order, so the last one wins when an index is repeated.
      for (LONG i = 0; i < count; i += 2) {
        const auto index = static_cast<size_t>(values[i]);
        if (entries_.size() <= index) entries_.resize(index + 1, 0);
        entries_[index] = static_cast<ULONG>(values[i + 1]);
      }
      return true;
    }
    default:
      *error = PMERR_INV_COLOR_FORMAT;
      return false;
  }
}

bool ColourTable::IsValid(LONG colour) const {
  ULONG ignored;
  return Resolve(colour, 0, &ignored);
}

bool ColourTable::Resolve(LONG colour, ULONG default_rgb, ULONG* rgb) const {
  // The special values and system colours are handled before the mode is looked at, so they mean
  // the same in RGB mode and for any loaded table.
  if (colour == CLR_DEFAULT) {
    *rgb = default_rgb;
    return true;
  }
  if (colour == CLR_BLACK) {
    *rgb = 0x000000;
    return true;
  }
  if (colour == CLR_WHITE) {
    *rgb = 0xFFFFFF;
    return true;
  }
  if (IsSystemColour(colour)) {
    *rgb = SystemColorRgb(colour);
    return true;
  }
  // Negative values left over here, such as CLR_FALSE, name no colour. The check also protects the
  // array access below.
  if (colour < 0) return false;
  if (rgb_mode_) {
    if (colour > 0xFFFFFF) return false;
    *rgb = static_cast<ULONG>(colour);
    return true;
  }
  if (colour >= static_cast<LONG>(entries_.size())) return false;
  *rgb = entries_[colour];
  return true;
}

LONG ColourTable::NearestIndex(ULONG rgb) const {
  rgb &= 0xFFFFFF;
  if (rgb_mode_) return static_cast<LONG>(rgb);
  // entries_[0] exists because the constructor resets to sixteen entries and loads can only add to
  // them.
  LONG best = 0;
  LONG best_distance = Distance(entries_[0], rgb);
  // The search stops at an exact match, and the strict comparison keeps the lowest index on a tie.
  // For 0x0000F0, index 1 (0x0000FF) wins with distance 15 * 15 = 225.
  for (size_t i = 1; i < entries_.size() && best_distance != 0; ++i) {
    const LONG d = Distance(entries_[i], rgb);
    if (d < best_distance) {
      best = static_cast<LONG>(i);
      best_distance = d;
    }
  }
  return best;
}

}  // namespace gui
