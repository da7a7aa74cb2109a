// Logical colour tables and the platform's colour values.
//
// A colour value of a drawing call is either an index (0..hi of the table,
// CLR_BLACK -1, CLR_WHITE -2, CLR_DEFAULT -3, system colours -10..-50) or, in
// RGB mode, an RGB value 0xRRGGBB. ColourTable resolves either to RGB. The
// default table holds the sixteen fixed colours; GpiCreateLogColorTable loads
// more (up to index LCT_MAX_INDEX) or switches to RGB mode.
#ifndef PLATFORM_GUI_CORE_COLOUR_TABLE_H_
#define PLATFORM_GUI_CORE_COLOUR_TABLE_H_

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gui/core/pm_types.h"

namespace gui {

// RGB of the sixteen fixed colours of the default table (index 0..15).
ULONG FixedColourRgb(LONG index);

class ColourTable {
 public:
  ColourTable() { Reset(); }

  void Reset();
  // The platform's GpiCreateLogColorTable on this table; false on bad input
  // (the table is then unchanged) with the error code in *error.
  bool Load(ULONG options, LONG format, LONG start, LONG count, const LONG* values, ULONG* error);

  bool rgb_mode() const { return rgb_mode_; }
  LONG format() const { return format_; }
  LONG high_index() const { return static_cast<LONG>(entries_.size()) - 1; }
  ULONG options() const { return options_; }

  // Whether `colour` is a colour value this table accepts (CLR_DEFAULT too).
  bool IsValid(LONG colour) const;
  // RGB of `colour`; `default_rgb` stands for CLR_DEFAULT. False for values
  // the table does not hold.
  bool Resolve(LONG colour, ULONG default_rgb, ULONG* rgb) const;
  // The index whose RGB lies nearest `rgb` (RGB mode: `rgb` itself).
  LONG NearestIndex(ULONG rgb) const;

 private:
  bool rgb_mode_ = false;
  LONG format_ = 0;  // LCOLF_DEFAULT
  ULONG options_ = 0;
  std::vector<ULONG> entries_;  // index -> RGB
};

}  // namespace gui

#endif  // PLATFORM_GUI_CORE_COLOUR_TABLE_H_
