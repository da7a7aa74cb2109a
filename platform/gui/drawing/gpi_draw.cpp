// Lines, boxes, markers, text and pels of presentation spaces.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gui/drawing/font_map.h"
#include "platform/gui/drawing/gpi.h"
#include "platform/gui/drawing/gpi_ps.h"
#include "platform/gui/core/pm_error.h"

using gui::DrawContext;
using gui::FindPS;
using gui::PresentationSpace;
using gui::PsPtr;

namespace {

// Runs `draw` with the space locked and its drawing context; returns its
// result, or `error_value` for an invalid space.
template <typename Draw>
auto WithSpace(HPS hps, decltype(std::declval<Draw>()(std::declval<PresentationSpace&>(),
                                                       std::declval<DrawContext&>())) error_value,
               Draw draw) {
  // The mutex is a plain std::mutex held for the whole of `draw`, so `draw` must not call a Gpi
  // function that locks the same space again. The context is made after locking, from the state
  // that `draw` will see.
  PsPtr ps = FindPS(hps);
  if (!ps) return error_value;
  std::lock_guard<std::mutex> lock(ps->mutex);
  DrawContext ctx = gui::BeginDraw(*ps);
  return draw(*ps, ctx);
}

gui::CanvasPen LinePen(const PresentationSpace& ps) {
  gui::CanvasPen pen;
  gui::ResolveForeground(ps, ps.color, &pen.rgb);
  pen.mix = gui::ToCanvasMix(ps.mix);
  pen.style = gui::ToCanvasLineStyle(ps.line_type);
  return pen;
}

// Starts from 0, so the result is defined, as black, even if resolving the colour writes nothing.
ULONG Foreground(const PresentationSpace& ps) {
  ULONG rgb = 0;
  gui::ResolveForeground(ps, ps.color, &rgb);
  return rgb;
}

// A negative count means a zero-terminated text, measured with strlen. A null text is accepted
// only with a count of 0; otherwise the answer is -1, which callers must reject before building a
// string_view. A positive count is taken as given, so the text must hold that many characters.
LONG TextLength(LONG count, PCSZ text) {
  if (text == nullptr) return count == 0 ? 0 : -1;
  if (count < 0) return static_cast<LONG>(std::strlen(text));
  return count;
}

// A marker symbol centred on `p` (device), in a box of 9 x 9 pels.
void DrawMarker(DrawContext& ctx, LONG symbol, gui::DevicePoint p, const gui::CanvasPen& pen) {
  using gui::DevicePoint;
  // The arms reach 4 pels to each side of the centre: 4 + 1 + 4 = 9.
  constexpr int r = 4;
  gui::Canvas* c = ctx.canvas;
  switch (symbol) {
    case MARKSYM_BLANK:
      return;
    case MARKSYM_PLUS:
      c->DrawLine({p.x - r, p.y}, {p.x + r, p.y}, pen);
      // The vertical arm is drawn in two halves around the centre pel, which the horizontal line
      // has already covered. Drawn twice under an XOR mix, that pel would vanish.
      c->DrawLine({p.x, p.y - r}, {p.x, p.y - 1}, pen);
      c->DrawLine({p.x, p.y + 1}, {p.x, p.y + r}, pen);
      return;
    case MARKSYM_DIAMOND: {
      const DevicePoint pts[] = {{p.x, p.y - r}, {p.x + r, p.y}, {p.x, p.y + r}, {p.x - r, p.y}};
      for (int i = 0; i < 4; ++i) {
        DevicePoint a = pts[i], b = pts[(i + 1) % 4];
        // Each edge stops one pel short, so corners are drawn once (XOR-safe).
        b.x += (a.x < b.x) ? -1 : 1;
        b.y += (a.y < b.y) ? -1 : 1;
        c->DrawLine(a, b, pen);
      }
      return;
    }
    case MARKSYM_SQUARE:
      // Right and bottom are exclusive, hence the + 1: with p.x = 10 the box covers columns 6 to
      // 14.
      c->DrawBoxOutline({p.x - r, p.y - r, p.x + r + 1, p.y + r + 1}, 0, 0, pen);
      return;
    case MARKSYM_SOLIDDIAMOND: {
      const DevicePoint pts[] = {{p.x, p.y - r}, {p.x + r, p.y}, {p.x, p.y + r}, {p.x - r, p.y}};
      c->FillPolygon(pts, 4, pen.rgb, pen.mix);
      return;
    }
    case MARKSYM_SOLIDSQUARE:
      c->FillRect({p.x - r, p.y - r, p.x + r + 1, p.y + r + 1}, pen.rgb, pen.mix);
      return;
    case MARKSYM_DOT:
      c->FillRect({p.x - 1, p.y - 1, p.x + 1, p.y + 1}, pen.rgb, pen.mix);
      return;
    case MARKSYM_SMALLCIRCLE:
      c->DrawBoxOutline({p.x - 2, p.y - 2, p.x + 3, p.y + 3}, 2, 2, pen);
      return;
    case MARKSYM_SIXPOINTSTAR:
    case MARKSYM_EIGHTPOINTSTAR:
      c->DrawLine({p.x - r, p.y}, {p.x + r, p.y}, pen);
      // The diagonals stop one pel short of the centre on both sides and leave it to the
      // horizontal line. Their outer ends lie 3 pels out on each axis, against 4 for the straight
      // arms.
      c->DrawLine({p.x - r + 1, p.y - r + 1}, {p.x - 1, p.y - 1}, pen);
      c->DrawLine({p.x + 1, p.y + 1}, {p.x + r - 1, p.y + r - 1}, pen);
      c->DrawLine({p.x - r + 1, p.y + r - 1}, {p.x - 1, p.y + 1}, pen);
      c->DrawLine({p.x + 1, p.y - 1}, {p.x + r - 1, p.y - r + 1}, pen);
      // The eight-pointed star is the six-pointed one plus a vertical arm, again split around the
      // centre.
      if (symbol == MARKSYM_EIGHTPOINTSTAR) {
        c->DrawLine({p.x, p.y - r}, {p.x, p.y - 1}, pen);
        c->DrawLine({p.x, p.y + 1}, {p.x, p.y + r}, pen);
      }
      return;
    default:  // MARKSYM_CROSS and MARKSYM_DEFAULT
      // The first diagonal covers the centre, so the second is drawn in two halves that leave it
      // out.
      c->DrawLine({p.x - r, p.y - r}, {p.x + r, p.y + r}, pen);
      c->DrawLine({p.x - r, p.y + r}, {p.x - 1, p.y + 1}, pen);
      c->DrawLine({p.x + 1, p.y - 1}, {p.x + r, p.y - r}, pen);
      return;
  }
}

}  // namespace

namespace gui {

// Draws on the baseline given in window coordinates, without touching the space's position; moving
// it on is the caller's task. A null back_rgb leaves the pels behind the text as they are.
void DrawTextRun(DrawContext& ctx, const PresentationSpace& ps, POINTL baseline, std::string_view text, ULONG rgb,
                 CanvasMix mix, const ULONG* back_rgb) {
  if (ctx.canvas == nullptr || text.empty()) return;
  const DevicePoint origin = ctx.ToDevice(baseline);
  if (back_rgb != nullptr) {
    const FontMetricsInfo m = MeasureFont(ps.font, ctx.canvas);
    const int width = MeasureText(text, ps.font, ctx.canvas);
    // The box must be filled before the text, or it would cover it. With the baseline at device
    // row 100, an ascent of 12 and a descent of 4, it spans rows 89 to 104, the baseline row
    // counting towards the ascent. It overpaints whatever mix the text uses.
    ctx.canvas->FillRect({origin.x, origin.y - m.ascent + 1, origin.x + width, origin.y + m.descent + 1}, *back_rgb,
                         CanvasMix::kOverpaint);
  }
  ctx.canvas->DrawText(origin, text, ps.font, rgb, mix);
}

}  // namespace gui

BOOL GpiMove(HPS hps, const POINTL* point) { return GpiSetCurrentPosition(hps, point); }

BOOL GpiSetCurrentPosition(HPS hps, const POINTL* point) {
  if (point == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  ps->position = *point;
  return TRUE;
}

BOOL GpiQueryCurrentPosition(HPS hps, PPOINTL point) {
  if (point == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  *point = ps->position;
  return TRUE;
}

LONG GpiLine(HPS hps, const POINTL* point) {
  if (point == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return GPI_ERROR;
  }
  return GpiPolyLine(hps, 1, point);
}

LONG GpiPolyLine(HPS hps, LONG count, const POINTL* points) {
  // A count of 0 is valid even with null points: nothing is drawn and the position stays.
  if (count < 0 || (count > 0 && points == nullptr)) {
    gui::SetLastError(PMERR_INV_LENGTH_OR_COUNT);
    return GPI_ERROR;
  }
  return WithSpace(hps, GPI_ERROR, [&](PresentationSpace& ps, DrawContext& ctx) -> LONG {
    const gui::CanvasPen pen = LinePen(ps);
    for (LONG i = 0; i < count; ++i) {
      if (ctx.canvas != nullptr && ps.line_type != LINETYPE_INVISIBLE)
        ctx.canvas->DrawLine(ctx.ToDevice(ps.position), ctx.ToDevice(points[i]), pen);
      // Each point becomes the start of the next segment. The position moves even when nothing is
      // drawn, for an invisible line type or a space without a canvas, so later calls continue
      // from the same place.
      ps.position = points[i];
    }
    return GPI_OK;
  });
}

LONG GpiBox(HPS hps, LONG control, const POINTL* corner, LONG hround, LONG vround) {
  if (corner == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return GPI_ERROR;
  }
  if (control < DRO_FILL || control > DRO_OUTLINEFILL) {
    gui::SetLastError(PMERR_INV_BOX_CONTROL);
    return GPI_ERROR;
  }
  return WithSpace(hps, GPI_ERROR, [&](PresentationSpace& ps, DrawContext& ctx) -> LONG {
    if (ctx.canvas == nullptr) return GPI_OK;
    // The current position is one corner and `corner` the opposite one. The position is only read
    // here, so it is the same after the call.
    const gui::DeviceRect box = ctx.BoxToDevice(ps.position, *corner);
    // hround and vround are full axis lengths and the canvas takes radii: 9 becomes 4, and a
    // negative value gives a square corner.
    const int rx = std::max<LONG>(0, hround) / 2;
    const int ry = std::max<LONG>(0, vround) / 2;
    const gui::CanvasPen pen = LinePen(ps);
    // DRO_OUTLINEFILL (3) is DRO_FILL (1) and DRO_OUTLINE (2) combined, so after the range check
    // the control can be tested bit by bit.
    const bool outline = (control & DRO_OUTLINE) && ps.line_type != LINETYPE_INVISIBLE;
    if (control & DRO_FILL) {
      gui::DeviceRect inside = box;
      // Under an outline the interior alone is filled, so no pel is mixed twice.
      if (outline && rx == 0 && ry == 0) inside = {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
      // A box two pels wide has no interior left once the outline is taken off, so the fill is
      // skipped.
      if (!inside.IsEmpty()) ctx.canvas->FillBox(inside, rx, ry, pen.rgb, pen.mix);
    }
    if (outline) ctx.canvas->DrawBoxOutline(box, rx, ry, pen);
    return GPI_OK;
  });
}

LONG GpiMarker(HPS hps, const POINTL* point) {
  if (point == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return GPI_ERROR;
  }
  return WithSpace(hps, GPI_ERROR, [&](PresentationSpace& ps, DrawContext& ctx) -> LONG {
    if (ctx.canvas != nullptr) {
      gui::CanvasPen pen = LinePen(ps);
      // Markers ignore the line type: they are drawn solid even when lines are dashed or
      // invisible.
      pen.style = gui::CanvasLineStyle::kSolid;
      DrawMarker(ctx, ps.marker, ctx.ToDevice(*point), pen);
    }
    ps.position = *point;
    return GPI_OK;
  });
}

LONG GpiCharString(HPS hps, LONG count, PCSZ text) {
  PsPtr ps = FindPS(hps);
  if (!ps) return GPI_ERROR;
  POINTL at;
  {
    // The lock covers only the copy of the position. It must be released before GpiCharStringAt,
    // which locks the same mutex and would otherwise block on it.
    std::lock_guard<std::mutex> lock(ps->mutex);
    at = ps->position;
  }
  return GpiCharStringAt(hps, &at, count, text);
}

LONG GpiCharStringAt(HPS hps, const POINTL* point, LONG count, PCSZ text) {
  const LONG n = TextLength(count, text);
  if (point == nullptr || n < 0) {
    gui::SetLastError(point == nullptr ? PMERR_INV_COORDINATE : PMERR_INV_LENGTH_OR_COUNT);
    return GPI_ERROR;
  }
  return WithSpace(hps, GPI_ERROR, [&](PresentationSpace& ps, DrawContext& ctx) -> LONG {
    const std::string_view s(text != nullptr ? text : "", static_cast<size_t>(n));
    ULONG back = 0;
    // `back` holds a usable colour only when both tests succeed; otherwise DrawTextRun gets a null
    // pointer and paints no background.
    const bool opaque = ps.back_mix == BM_OVERPAINT && gui::ResolveBackground(ps, ps.back_color, &back);
    gui::DrawTextRun(ctx, ps, *point, s, Foreground(ps), gui::ToCanvasMix(ps.mix), opaque ? &back : nullptr);
    // Moves the position to the end of the text on the same baseline, so that a following
    // GpiCharString continues there: a text 40 pels wide started at x = 10 leaves it at x = 50.
    // This happens without a canvas too.
    ps.position = {point->x + gui::MeasureText(s, ps.font, ctx.canvas), point->y};
    return GPI_OK;
  });
}

BOOL GpiQueryTextBox(HPS hps, LONG count, PCSZ text, LONG points, PPOINTL box) {
  const LONG n = TextLength(count, text);
  if (n < 0 || points < 0 || (points > 0 && box == nullptr)) {
    gui::SetLastError(PMERR_INV_LENGTH_OR_COUNT);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  const std::string_view s(text != nullptr ? text : "", static_cast<size_t>(n));
  const gui::FontMetricsInfo m = gui::MeasureFont(ps->font, nullptr);
  const LONG width = gui::MeasureText(s, ps->font, nullptr);
  // The entries follow the order of the TXTBOX_ constants and are relative to the start of the
  // baseline, with y upwards. Ascent 12, descent 4 and width 40 give (0, 12), (0, -4), (40, 12),
  // (40, -4) and, as the start of a following text, (40, 0).
  const POINTL result[TXTBOX_COUNT] = {
      {0, m.ascent}, {0, -m.descent}, {width, m.ascent}, {width, -m.descent}, {width, 0}};
  for (LONG i = 0; i < points && i < TXTBOX_COUNT; ++i) box[i] = result[i];
  return TRUE;
}

BOOL GpiQueryFontMetrics(HPS hps, LONG size, PFONTMETRICS metrics) {
  if (size < 0 || (size > 0 && metrics == nullptr)) {
    gui::SetLastError(PMERR_INV_LENGTH_OR_COUNT);
    return FALSE;
  }
  PsPtr ps = FindPS(hps);
  if (!ps) return FALSE;
  std::lock_guard<std::mutex> lock(ps->mutex);
  const gui::FontMetricsInfo m = gui::MeasureFont(ps->font, nullptr);
  gui::PlatformFontName name;
  // ParseFontName resets its output first, so a name that does not parse gives an empty face and a
  // nominal size of 0.
  gui::ParseFontName(ps->font_name, &name);
  FONTMETRICS fm{};
  // One byte less than the field is copied; as fm is zeroed, a face cut to 31 characters still
  // ends in a zero.
  std::strncpy(fm.szFamilyname, name.face.c_str(), sizeof fm.szFamilyname - 1);
  std::strncpy(fm.szFacename, name.face.c_str(), sizeof fm.szFacename - 1);
  fm.usCodePage = 437;
  fm.lEmHeight = m.em_height;
  fm.lXHeight = m.ascent / 2;
  fm.lMaxAscender = m.ascent;
  fm.lMaxDescender = m.descent;
  fm.lLowerCaseAscent = m.ascent;
  fm.lLowerCaseDescent = m.descent;
  // The part of the character height beyond the em square: 12 + 4 - 13 = 3. It is held at 0 when
  // the em height is the larger.
  fm.lInternalLeading = std::max(0, m.ascent + m.descent - m.em_height);
  fm.lExternalLeading = m.external_leading;
  fm.lAveCharWidth = m.average_char_width;
  fm.lMaxCharInc = m.max_char_width;
  fm.lEmInc = m.max_char_width;
  fm.lMaxBaselineExt = m.ascent + m.descent;
  fm.usWeightClass = ps->font.bold ? 7 : 5;
  fm.usWidthClass = 5;
  fm.sXDeviceRes = 96;
  fm.sYDeviceRes = 96;
  fm.sFirstChar = 1;
  fm.sLastChar = 254;
  // Stored relative to sFirstChar, which is 1: '?' (63) becomes 62 and, below, the blank (32)
  // becomes 31.
  fm.sDefaultChar = '?' - 1;
  fm.sBreakChar = ' ' - 1;
  // In tenths of a point, so 10 points give 100. Parsed sizes end at 999, and 9990 still fits a
  // SHORT.
  fm.sNominalPointSize = static_cast<SHORT>(name.points * 10);
  fm.sMinimumPointSize = fm.sNominalPointSize;
  fm.sMaximumPointSize = fm.sNominalPointSize;
  fm.fsType = ps->font.fixed_pitch ? 0x0001 : 0;  // FM_TYPE_FIXED
  fm.fsSelection = static_cast<USHORT>((ps->font.italic ? 0x0001 : 0) | (ps->font.underline ? 0x0002 : 0) |
                                       (ps->font.strikeout ? 0x0010 : 0) | (ps->font.bold ? 0x0020 : 0));
  fm.lUnderscoreSize = m.underscore_size;
  fm.lUnderscorePosition = m.underscore_position;
  fm.lStrikeoutSize = m.strikeout_size;
  fm.lStrikeoutPosition = m.strikeout_position;
  fm.lMatch = 1;
  // Copies no more than the caller's size, so a caller may ask for just the leading fields; with
  // size 0 the pointer may be null.
  std::memcpy(metrics, &fm, std::min<size_t>(static_cast<size_t>(size), sizeof fm));
  return TRUE;
}

BOOL GpiErase(HPS hps) {
  return WithSpace(hps, static_cast<BOOL>(FALSE), [&](PresentationSpace& ps, DrawContext& ctx) -> BOOL {
    ULONG rgb = 0xFFFFFF;
    // Erases with the default background, not the colour set by GpiSetBackColor, and overpaints
    // whatever the current mix. White stands if resolving writes nothing.
    gui::ResolveBackground(ps, CLR_DEFAULT, &rgb);
    if (ctx.canvas != nullptr) ctx.canvas->FillRect(ctx.clip, rgb, gui::CanvasMix::kOverpaint);
    return TRUE;
  });
}

LONG GpiSetPel(HPS hps, const POINTL* point) {
  if (point == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return GPI_ERROR;
  }
  return WithSpace(hps, GPI_ERROR, [&](PresentationSpace& ps, DrawContext& ctx) -> LONG {
    if (ctx.canvas == nullptr) return GPI_OK;
    const gui::DevicePoint p = ctx.ToDevice(*point);
    // A rectangle of one pel, as right and bottom are exclusive. The current position does not
    // move.
    ctx.canvas->FillRect({p.x, p.y, p.x + 1, p.y + 1}, Foreground(ps), gui::ToCanvasMix(ps.mix));
    return GPI_OK;
  });
}

LONG GpiQueryPel(HPS hps, const POINTL* point) {
  if (point == nullptr) {
    gui::SetLastError(PMERR_INV_COORDINATE);
    return CLR_ERROR;
  }
  return WithSpace(hps, CLR_ERROR, [&](PresentationSpace& ps, DrawContext& ctx) -> LONG {
    if (ctx.canvas == nullptr) return CLR_ERROR;
    const gui::DevicePoint p = ctx.ToDevice(*point);
    // Left and top are inside the clip, right and bottom are not: a clip from 0 to 100 accepts 99
    // and refuses 100. The test must come before the canvas is read.
    if (p.x < ctx.clip.left || p.x >= ctx.clip.right || p.y < ctx.clip.top || p.y >= ctx.clip.bottom) {
      gui::SetLastError(PMERR_INV_COORDINATE);
      return CLR_ERROR;
    }
    return ps.table.NearestIndex(ctx.canvas->PixelAt(p.x, p.y));
  });
}
