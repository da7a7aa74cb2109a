// The window layer's drawing helpers: filled and inverted rectangles, text
// in a rectangle, borders and pointers.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/gui/drawing/gpi.h"
#include "platform/gui/drawing/gpi_ps.h"
#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/pointer.h"

using gui::DrawContext;
using gui::FindPS;
using gui::PresentationSpace;
using gui::PsPtr;

namespace {

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

// Averages each channel on its own, so no carry runs into the next one; halves round down. Black
// with 0xC0C0C0 gives 0x606060.
ULONG Blend(ULONG a, ULONG b) {
  return (((a >> 16 & 0xFF) + (b >> 16 & 0xFF)) / 2) << 16 | (((a >> 8 & 0xFF) + (b >> 8 & 0xFF)) / 2) << 8 |
         ((a & 0xFF) + (b & 0xFF)) / 2;
}

// The text of one line as drawn: without mnemonic markers, with the
// position of the underlined character (-1 for none).
struct VisibleText {
  std::string text;
  // A byte index into `text`, after the markers are gone, not into the source.
  int mnemonic = -1;
};

// Drops each '~' and marks the character after the first one: "Save ~As" gives "Save As" with mark
// 5. A '~' at the very end marks nothing, and without mnemonics the text is copied unchanged.
VisibleText Visible(std::string_view source, bool mnemonics) {
  VisibleText v;
  if (!mnemonics) {
    v.text = std::string(source);
    return v;
  }
  for (size_t i = 0; i < source.size(); ++i) {
    if (source[i] == '~') {
      if (v.mnemonic < 0 && i + 1 < source.size()) v.mnemonic = static_cast<int>(v.text.size());
      continue;
    }
    v.text.push_back(source[i]);
  }
  return v;
}

// Picks the part of `line` that is drawn: all of it, or with word breaking
// the words that fit in `width` (at least one character). Returns the length
// drawn; *consumed also counts the blanks after a break.
size_t FitLine(std::string_view line, bool word_break, bool mnemonics, int width, const gui::FontSpec& font,
               gui::Canvas* canvas, size_t* consumed) {
  *consumed = line.size();
  // Measures the text without its markers, since they take no room on screen.
  if (!word_break || gui::MeasureText(Visible(line, mnemonics).text, font, canvas) <= width) return line.size();
  size_t best = 0;
  // Grows the piece one whole word at a time. If "one two three" has room for 7 characters, 3 and
  // then 7 fit and 13 does not, so 7 are drawn and 8 consumed with the blank.
  for (size_t i = 1; i <= line.size(); ++i) {
    const bool at_word_end = i == line.size() || line[i] == ' ';
    // Within a run of blanks just the first one ends a word, so trailing blanks are not measured
    // as part of the line.
    if (!at_word_end || line[i - 1] == ' ') continue;
    if (gui::MeasureText(Visible(line.substr(0, i), mnemonics).text, font, canvas) > width) break;
    best = i;
  }
  if (best == 0) {  // one word wider than the rectangle: as many characters as fit
    // Starts at one character even if that is too wide, so a caller looping over a non-empty line
    // still moves forward.
    best = 1;
    while (best < line.size() &&
           gui::MeasureText(Visible(line.substr(0, best + 1), mnemonics).text, font, canvas) <= width)
      ++best;
  }
  // Blanks at the break count as consumed, so the next line begins with a word.
  size_t next = best;
  while (next < line.size() && line[next] == ' ') ++next;
  *consumed = next;
  return best;
}

}  // namespace

// The colour is resolved by the background rules, so CLR_DEFAULT fills with the background colour.
// A space with nothing visible still reports success.
BOOL WinFillRect(HPS hps, const RECTL* rect, LONG color) {
  if (rect == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  ULONG rgb;
  if (!gui::ResolveBackground(*ps, color, &rgb)) {
    gui::SetLastError(PMERR_INV_COLOR_ATTR);
    return FALSE;
  }
  DrawContext ctx = gui::BeginDraw(*ps);
  if (ctx.canvas != nullptr) ctx.canvas->FillRect(ctx.ToDevice(*rect), rgb, gui::CanvasMix::kOverpaint);
  return TRUE;
}

BOOL WinInvertRect(HPS hps, const RECTL* rect) {
  if (rect == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  DrawContext ctx = gui::BeginDraw(*ps);
  // Inverting works from the pels already there, so the colour is passed as 0.
  if (ctx.canvas != nullptr) ctx.canvas->FillRect(ctx.ToDevice(*rect), 0, gui::CanvasMix::kInvert);
  return TRUE;
}

// Draws or measures a single line and returns how many bytes it used, line end included. A caller
// lays out a paragraph by moving the text on by that count and the rectangle down by a line.
LONG WinDrawText(HPS hps, LONG count, PCSZ text, PRECTL rect, LONG fore, LONG back, ULONG flags) {
  if (rect == nullptr || (text == nullptr && count != 0)) {
    gui::SetLastError(PMERR_INV_LENGTH_OR_COUNT);
    return 0;
  }
  // A negative count means NUL-terminated text. The check above has refused a null pointer with
  // any count but 0, so strlen gets a real string.
  const size_t length = count < 0 ? std::strlen(text) : static_cast<size_t>(count);
  PsPtr ps = FindPS(hps);
  if (!ps) return 0;
  std::lock_guard<std::mutex> lock(ps->mutex);
  // Replaces the colour arguments before they are resolved, so unusable values passed along with
  // this flag do no harm.
  if (flags & DT_TEXTATTRS) {
    fore = ps->color;
    back = ps->back_color;
  }
  ULONG fore_rgb, back_rgb;
  if (!gui::ResolveForeground(*ps, fore, &fore_rgb) || !gui::ResolveBackground(*ps, back, &back_rgb)) {
    gui::SetLastError(PMERR_INV_COLOR_ATTR);
    return 0;
  }
  const bool query = (flags & DT_QUERYEXTENT) != 0;
  // A query takes neither the tree nor the canvas lock; its null canvas makes the measuring calls
  // use the scratch one.
  DrawContext ctx = query ? DrawContext{} : gui::BeginDraw(*ps);
  gui::Canvas* measure = ctx.canvas;

  // One line: up to the first line end, which is consumed with it.
  const std::string_view all(text != nullptr ? text : "", length);
  size_t line_length = 0;
  while (line_length < all.size() && !IsLineEnd(all[line_length])) ++line_length;
  // "\r\n" counts as one line end: in "ab\r\ncd" the line is 2 long and the next starts at 4. A
  // lone '\r' or '\n' takes one byte.
  size_t after_line = line_length;
  if (after_line < all.size() && all[after_line] == '\r') ++after_line;
  if (after_line < all.size() && all[after_line] == '\n') ++after_line;

  const bool mnemonics = (flags & DT_MNEMONIC) != 0;
  const int box_width = rect->xRight - rect->xLeft;
  size_t consumed = 0;
  const size_t drawn = FitLine(all.substr(0, line_length), (flags & DT_WORDBREAK) != 0, mnemonics, box_width,
                               ps->font, measure, &consumed);
  // The line end is consumed with the last piece of a wrapped line; earlier pieces leave it in
  // place.
  if (consumed == line_length) consumed = after_line;
  const VisibleText visible = Visible(all.substr(0, drawn), mnemonics);

  gui::FontSpec font = ps->font;
  if (flags & DT_UNDERSCORE) font.underline = true;
  if (flags & DT_STRIKEOUT) font.strikeout = true;
  const gui::FontMetricsInfo m = gui::MeasureFont(font, measure);
  const int width = gui::MeasureText(visible.text, font, measure);
  const int height = m.ascent + m.descent + ((flags & DT_EXTERNALLEADING) ? m.external_leading : 0);

  LONG x = rect->xLeft;
  // In a box of 100 a text 41 wide starts at 59 on the right, or at 59 / 2 = 29 when centred. A
  // text wider than the box starts left of it and is cut by the clip.
  if (flags & DT_RIGHT) x = rect->xRight - width;
  else if (flags & DT_CENTER) x = rect->xLeft + (box_width - width) / 2;
  // Window y grows upwards, so the ascent is subtracted from the top edge. With the top at 40 and
  // an ascent of 12 the baseline is 28, and the text fills rows 28 to 39.
  LONG baseline = rect->yTop - m.ascent - ((flags & DT_EXTERNALLEADING) ? m.external_leading : 0);
  if (flags & DT_BOTTOM) baseline = rect->yBottom + m.descent;
  else if (flags & DT_VCENTER) {
    const LONG box_height = rect->yTop - rect->yBottom;
    // In a box from 0 to 21, a height of 15 with descent 3 puts the baseline at 6 / 2 + 3 = 6.
    if (height <= box_height) {
      baseline = rect->yBottom + (box_height - height) / 2 + m.descent;
    } else {
      // A text higher than its rectangle (a title caption in a row laid
      // out for a smaller font): what its characters ink is centred when
      // that fits (room kept above capitals for accents, or below the
      // baseline for descenders, the text may not need); else it keeps
      // what stands above its baseline (capitals, dots, accents) and gives
      // up the lowest rows of its descent.
      const gui::TextInk ink = gui::MeasureTextInk(visible.text, font, measure);
      // In a box from 0 to 14, ink of 10 above and 0 below gives a baseline of 4 / 2 = 2. Ink of
      // 12 and 3 does not fit, so the baseline is 14 - 12 = 2 and one row of the descent is lost.
      baseline = ink.above + ink.below <= box_height
                     ? rect->yBottom + ink.below + (box_height - ink.above - ink.below) / 2
                     : rect->yTop - ink.above;
    }
  }

  // The caller's rectangle is overwritten with the box of the text as placed, and nothing is
  // drawn.
  if (query) {
    *rect = RECTL{x, baseline - m.descent, x + width, baseline - m.descent + height};
    return static_cast<LONG>(consumed);
  }
  // The count is returned even when nothing is visible, so a caller's loop over lines runs as
  // usual.
  if (ctx.canvas == nullptr) return static_cast<LONG>(consumed);

  const gui::DeviceRect box = ctx.ToDevice(*rect);
  if (flags & DT_ERASERECT) ctx.canvas->FillRect(box, back_rgb, gui::CanvasMix::kOverpaint);
  const ULONG colour = (flags & DT_HALFTONE) ? Blend(fore_rgb, back_rgb) : fore_rgb;
  // Keeps text wider or higher than the rectangle inside it. The call at the end puts the full
  // clip back.
  ctx.ApplyClip(&box);
  const gui::DevicePoint origin = ctx.ToDevice(POINTL{x, baseline});
  ctx.canvas->DrawText(origin, visible.text, font, colour, gui::ToCanvasMix(ps->mix));
  // The upper check matters for text such as "A~~", where the mark is 1 but just one character
  // remains, so no underline is drawn.
  if (visible.mnemonic >= 0 && visible.mnemonic < static_cast<int>(visible.text.size())) {
    // The underline spans the difference between two prefix widths. If they are 20 and 28, it runs
    // from 20 to 27 after the origin.
    const int start = gui::MeasureText(std::string_view(visible.text).substr(0, visible.mnemonic), font, ctx.canvas);
    const int end =
        gui::MeasureText(std::string_view(visible.text).substr(0, visible.mnemonic + 1), font, ctx.canvas);
    // Device y grows downwards, so adding puts the line below the baseline, by at least one row.
    const int y = origin.y + std::max(1, m.underscore_position);
    gui::CanvasPen pen;
    pen.rgb = colour;
    ctx.canvas->DrawLine({origin.x + start, y}, {origin.x + end - 1, y}, pen);
  }
  ctx.ApplyClip();
  return static_cast<LONG>(consumed);
}

BOOL WinDrawBorder(HPS hps, const RECTL* rect, LONG cx, LONG cy, LONG fore, LONG back, ULONG flags) {
  if (rect == nullptr || cx < 0 || cy < 0) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  if (flags & DB_AREAATTRS) {
    fore = ps->color;
    back = ps->back_color;
  }
  ULONG fore_rgb, back_rgb;
  if (!gui::ResolveForeground(*ps, fore, &fore_rgb) || !gui::ResolveBackground(*ps, back, &back_rgb)) {
    gui::SetLastError(PMERR_INV_COLOR_ATTR);
    return FALSE;
  }
  // DB_STANDARD sizes are in units of the system's border width (1 pel).
  DrawContext ctx = gui::BeginDraw(*ps);
  if (ctx.canvas == nullptr) return TRUE;
  gui::CanvasMix mix = gui::CanvasMix::kOverpaint;
  // These bits choose how the frame mixes with what is there; a value without a case overpaints.
  switch (flags & DB_ROP) {
    case DB_PATINVERT: mix = gui::CanvasMix::kXor; break;
    case DB_DESTINVERT: mix = gui::CanvasMix::kInvert; break;
    case DB_AREAMIXMODE: mix = gui::ToCanvasMix(ps->mix); break;
    default: break;
  }
  const gui::DeviceRect r = ctx.ToDevice(*rect);
  // Limits a thick border to just over half the rectangle: width 10 with cx 50 gives 6, and the
  // min and max below stop the bands from overlapping.
  const int w = std::min<LONG>(cx, (r.right - r.left) / 2 + 1);
  const int h = std::min<LONG>(cy, (r.bottom - r.top) / 2 + 1);
  ULONG top_left = fore_rgb, bottom_right = fore_rgb;
  if (flags & (DB_RAISED | DB_DEPRESSED)) {
    const ULONG light = gui::SystemColorRgb(SYSCLR_BUTTONLIGHT), dark = gui::SystemColorRgb(SYSCLR_BUTTONDARK);
    // Light from the upper left makes the frame look raised, and swapping the shades makes it look
    // sunken. Both replace the foreground colour.
    top_left = (flags & DB_RAISED) ? light : dark;
    bottom_right = (flags & DB_RAISED) ? dark : light;
  }
  // Top and bottom bands span the width; the side bands fill between them,
  // so no pel is drawn twice.
  ctx.canvas->FillRect({r.left, r.top, r.right, std::min(r.bottom, r.top + h)}, top_left, mix);
  // Starts no higher than the top band's end. For height 3 and h 2 the top takes rows 0 and 1 and
  // the bottom row 2; an overlap would cancel itself out under the XOR mix.
  ctx.canvas->FillRect({r.left, std::max(r.top + h, r.bottom - h), r.right, r.bottom}, bottom_right, mix);
  ctx.canvas->FillRect({r.left, r.top + h, std::min(r.right, r.left + w), r.bottom - h}, top_left, mix);
  ctx.canvas->FillRect({std::max(r.left + w, r.right - w), r.top + h, r.right, r.bottom - h}, bottom_right, mix);
  // The interior is overpainted whatever mix the frame uses.
  if (flags & DB_INTERIOR) {
    const gui::DeviceRect inside{r.left + w, r.top + h, r.right - w, r.bottom - h};
    if (!inside.IsEmpty()) ctx.canvas->FillRect(inside, back_rgb, gui::CanvasMix::kOverpaint);
  }
  return TRUE;
}

BOOL WinDrawPointer(HPS hps, LONG x, LONG y, HPOINTER pointer, ULONG flags) {
  const auto image = gui::LookupPointer(pointer);
  if (!image) return FALSE;
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  DrawContext ctx = gui::BeginDraw(*ps);
  if (ctx.canvas == nullptr) return TRUE;
  // A mini pointer is drawn at half size, kept to at least one pel each way.
  const int width = (flags & DP_MINI) ? std::max(1, image->width / 2) : image->width;
  const int height = (flags & DP_MINI) ? std::max(1, image->height / 2) : image->height;
  // A copy, because the effects below rewrite the pixels and must not change the stored pointer.
  std::vector<uint32_t> pixels = image->pixels;
  if (flags & (DP_HALFTONED | DP_INVERTED)) {
    for (uint32_t& p : pixels) {
      // The top byte is the alpha; fully transparent pixels stay as they are so the shape does not
      // change.
      if ((p >> 24) == 0) continue;
      // Inversion comes before greying: opaque black turns to white and then to 0xDFDFDF when both
      // flags are set.
      if (flags & DP_INVERTED) p = (p & 0xFF000000u) | (~p & 0xFFFFFFu);
      if (flags & DP_HALFTONED) p = (p & 0xFF000000u) | Blend(p & 0xFFFFFF, 0xC0C0C0);
    }
  }
  // The given point is the lower left corner, as y grows upwards; the image is scaled to this
  // area.
  const RECTL area{x, y, x + width, y + height};
  ctx.canvas->DrawImage(ctx.ToDevice(area), image->width, image->height, pixels.data(),
                        image->invert.empty() ? nullptr : image->invert.data());
  return TRUE;
}
