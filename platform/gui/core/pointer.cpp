/*
 * Hands out numeric handles for pointer and icon images and turns them back into images. Loaded
 * resources and copies of system pointers go through Register into a locked map, where they stay
 * until WinDestroyPointer. A system pointer asked for without a copy gets a computed handle that
 * never enters the map, so LookupPointer tests for that range before it searches. System images
 * are drawn in code on first use and then cached. Images are shared and read-only once published,
 * so a caller can go on using one after its handle is destroyed.
 */
#include "platform/gui/core/pointer.h"

#include <cmath>
#include <map>
#include <mutex>
#include <string>

#include "platform/gui/core/pm_error.h"
#include "platform/gui/core/resource.h"

namespace gui {
namespace {

// A shared system handle is this base plus the SPTR_* id: SPTR_WAIT (3) gives 0x7F000003.
// Registered handles count up from 0x00200000, far below it.
constexpr HPOINTER kSystemPointerBase = 0x7F000000;
constexpr uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

// `mutex` guards both the map and the `next` counter.
struct PointerRegistry {
  std::mutex mutex;
  std::map<HPOINTER, std::shared_ptr<const PointerImage>> pointers;
  HPOINTER next = 0x00200000;
};

// Created on first use and never deleted, so it stays usable while other static objects are
// destroyed at exit.
PointerRegistry& Registry() {
  static PointerRegistry* registry = new PointerRegistry;
  return *registry;
}

// A pointer from rows of characters: '#' black, 'o' white, '.' transparent.
PointerImage FromRows(std::initializer_list<const char*> rows, int hot_x, int hot_y_from_top) {
  PointerImage image;
  image.height = static_cast<int>(rows.size());
  // The first row sets the width; the other rows must be at least as long, because the loop reads
  // that many characters from each.
  image.width = static_cast<int>(std::string(*rows.begin()).size());
  for (const char* row : rows)
    for (int x = 0; x < image.width; ++x)
      image.pixels.push_back(row[x] == '#' ? kBlack : row[x] == 'o' ? kWhite : 0u);
  image.hot_x = hot_x;
  // Callers count the hot spot from the top row, but the image stores it from the bottom: the
  // 17-row arrow's row 0 becomes 16, the 14-row text bar's row 7 becomes 6.
  image.hot_y = image.height - 1 - hot_y_from_top;
  return image;
}

// 5 x 7 glyphs for the system icons' marks.
const char* const kGlyphI[7] = {"..#..", ".....", ".##..", "..#..", "..#..", "..#..", ".###."};
const char* const kGlyphQ[7] = {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."};
const char* const kGlyphX[7] = {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"};
const char* const kGlyphBang[7] = {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."};

// A 32 x 32 icon: a disc or triangle of `fill` with a glyph of `mark`.
PointerImage MakeIcon(bool triangle, uint32_t fill, uint32_t mark, const char* const* glyph) {
  PointerImage image;
  image.width = image.height = 32;
  image.icon = true;
  image.hot_x = image.hot_y = 16;
  image.pixels.assign(32 * 32, 0u);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      bool inside;
      bool edge;
      if (triangle) {
        // Row 1 has half = 0 and covers only columns 15 and 16; row 30 has half = 15 and covers
        // all 32. The centre is 15.5 because an even width has no middle column.
        const double half = (y - 1) * 15.0 / 29.0;  // widens from the top row down
        inside = y >= 1 && y <= 30 && std::abs(x - 15.5) <= half + 0.5;
        edge = inside && (y == 30 || std::abs(x - 15.5) > half - 1.0);
      } else {
        const double d = std::hypot(x - 15.5, y - 15.5);
        inside = d <= 15.0;
        edge = inside && d > 14.0;
      }
      if (inside) image.pixels[y * 32 + x] = edge ? kBlack : fill;
    }
  }
  // The glyph scaled 3 times, centred (lower for the triangle).
  const int top = triangle ? 10 : 6;
  // Each glyph cell becomes a 3 x 3 block, so the mark is 15 x 21 pels and starts at column 9. It
  // fills rows 6 to 26 on the disc and 10 to 30 on the triangle, and is drawn last so that it
  // covers the fill.
  for (int gy = 0; gy < 7; ++gy)
    for (int gx = 0; gx < 5; ++gx)
      if (glyph[gy][gx] == '#')
        for (int dy = 0; dy < 3; ++dy)
          for (int dx = 0; dx < 3; ++dx) image.pixels[(top + gy * 3 + dy) * 32 + 9 + gx * 3 + dx] = mark;
  return image;
}

// Both paths here come through SystemPointer with ids that IsSystemId has accepted, which leaves
// SPTR_ARROW as the only one to reach the default case.
PointerImage MakeSystemPointer(LONG id) {
  PointerImage image;
  switch (id) {
    case SPTR_TEXT:
      image = FromRows({"###.###", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...", "...#...",
                        "...#...", "...#...", "...#...", "...#...", "...#...", "###.###"},
                       3, 7);
      break;
    case SPTR_WAIT:
      image = FromRows({"###########", "#ooooooooo#", ".#ooooooo#.", "..#ooooo#..", "...#ooo#...", "....#o#....",
                        ".....#.....", "....#o#....", "...#ooo#...", "..#oo#oo#..", ".#oo###oo#.", "#ooo###ooo#",
                        "###########"},
                       5, 6);
      break;
    case SPTR_SIZE:
    case SPTR_MOVE:
      image = FromRows({"....#....", "...###...", "..#.#.#..", "....#....", "#...#...#", "#########",
                        "#...#...#", "....#....", "..#.#.#..", "...###...", "....#...."},
                       4, 5);
      break;
    case SPTR_SIZEWE:
      image = FromRows({"..#.....#..", ".##.....##.", "###########", ".##.....##.", "..#.....#.."}, 5, 2);
      break;
    case SPTR_SIZENS:
      image = FromRows({"..#..", ".###.", "#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####", ".###.",
                        "..#.."},
                       2, 5);
      break;
    case SPTR_SIZENWSE:
      image = FromRows({"####.....", "###......", "##.#.....", "#...#....", "....#....", "....#...#", ".....#.##",
                        "......###", ".....####"},
                       4, 4);
      break;
    case SPTR_SIZENESW:
      image = FromRows({".....####", "......###", ".....#.##", "....#...#", "....#....", "#...#....", "##.#.....",
                        "###......", "####....."},
                       4, 4);
      break;
    case SPTR_ICONINFORMATION:
      return MakeIcon(false, 0xFF0000C0u, kWhite, kGlyphI);
    case SPTR_ICONQUESTION:
      return MakeIcon(false, 0xFF0000C0u, kWhite, kGlyphQ);
    case SPTR_ICONERROR:
      return MakeIcon(false, 0xFFD00000u, kWhite, kGlyphX);
    case SPTR_ICONWARNING:
      return MakeIcon(true, 0xFFFFD800u, kBlack, kGlyphBang);
    case SPTR_ILLEGAL:
      return MakeIcon(false, 0xFFD00000u, kWhite, kGlyphX);
    case SPTR_APPICON:
    case SPTR_FILE:
    case SPTR_FOLDER:
    case SPTR_MULTFILE:
    case SPTR_PROGRAM: {
      image.width = image.height = 32;
      image.icon = true;
      image.hot_x = image.hot_y = 16;
      image.pixels.assign(32 * 32, 0u);
      for (int y = 3; y < 29; ++y)
        for (int x = 3; x < 29; ++x) {
          // A black frame from 3 to 28 with a line at row 8; rows 4 to 7 between them form the
          // coloured title band.
          const bool edge = x == 3 || x == 28 || y == 3 || y == 28 || y == 8;
          image.pixels[y * 32 + x] = edge ? kBlack : (y < 8 ? 0xFF000080u : kWhite);
        }
      return image;
    }
    default:  // SPTR_ARROW
      image = FromRows({"#..........", "##.........", "#o#........", "#oo#.......", "#ooo#......", "#oooo#.....",
                        "#ooooo#....", "#oooooo#...", "#ooooooo#..", "#oooooooo#.", "#ooooo#####", "#oo#oo#....",
                        "#o#.#oo#...", "##..#oo#...", "#....#oo#..", ".....#oo#..", "......##..."},
                       0, 0);
      break;
  }
  return image;
}

// Ids 15 to 17 lie inside the range but have no SPTR_* constant, so they are refused.
bool IsSystemId(LONG id) { return id >= SPTR_ARROW && id <= SPTR_CPTR && (id < 15 || id > 17); }

std::shared_ptr<const PointerImage> SystemPointer(LONG id) {
  static std::mutex mutex;
  static std::map<LONG, std::shared_ptr<const PointerImage>>* cache =
      new std::map<LONG, std::shared_ptr<const PointerImage>>;
  // The lock is held while the image is drawn, so two threads asking for the same id get one
  // shared image. It is released before Register takes the registry's lock, so the two are never
  // nested.
  std::lock_guard<std::mutex> lock(mutex);
  auto& slot = (*cache)[id];
  if (!slot) {
    auto image = std::make_shared<PointerImage>(MakeSystemPointer(id));
    // Set before the image goes into the cache as const; copies share the same image and so carry
    // the id too.
    image->system_id = id;
    slot = image;
  }
  return slot;
}

// Adds a reference to the image, not a copy of its pixels, under a new handle.
HPOINTER Register(std::shared_ptr<const PointerImage> image) {
  PointerRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  const HPOINTER handle = r.next++;
  r.pointers.emplace(handle, std::move(image));
  return handle;
}

}  // namespace

std::shared_ptr<const PointerImage> LookupPointer(HPOINTER pointer) {
  // The first test keeps the unsigned subtraction from wrapping. A number above the base with no
  // matching id, such as 0x7F00000F (15), falls through to the map search and is reported as
  // invalid there.
  if (pointer > kSystemPointerBase && IsSystemId(static_cast<LONG>(pointer - kSystemPointerBase)))
    return SystemPointer(static_cast<LONG>(pointer - kSystemPointerBase));
  PointerRegistry& r = Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.pointers.find(pointer);
  if (it == r.pointers.end()) {
    SetLastError(PMERR_INVALID_HPTR);
    return nullptr;
  }
  return it->second;
}

}  // namespace gui

// Each call builds a new image and handle, even for an id that is already loaded, so each result
// needs its own WinDestroyPointer.
HPOINTER WinLoadPointer(HWND, HMODULE module, ULONG id) {
  const gui::PointerTemplate* t = gui::FindPointerTemplate(module, id);
  if (t == nullptr) {
    gui::SetLastError(PMERR_RESOURCE_NOT_FOUND);
    return NULLHANDLE;
  }
  auto image = std::make_shared<gui::PointerImage>();
  image->width = t->width;
  image->height = t->height;
  image->hot_x = t->hot_x;
  // Taken over without the flip FromRows makes, so the template must already count it from the
  // bottom row.
  image->hot_y = t->hot_y;
  image->icon = t->kind == gui::PointerKind::kIcon;
  // Widened before multiplying, so the product is computed as size_t rather than in the template's
  // own field type.
  const size_t count = static_cast<size_t>(t->width) * t->height;
  image->pixels.assign(t->pixels, t->pixels + count);
  if (t->invert != nullptr) image->invert.assign(t->invert, t->invert + count);
  return gui::Register(std::move(image));
}

// Shared system handles are never in the map, so trying to destroy one ends in the same error as
// an unknown handle. Erasing drops only the map's reference; the image is freed when the last
// holder lets go.
BOOL WinDestroyPointer(HPOINTER pointer) {
  gui::PointerRegistry& r = gui::Registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  if (r.pointers.erase(pointer) == 0) {
    gui::SetLastError(PMERR_INVALID_HPTR);
    return FALSE;
  }
  return TRUE;
}

HPOINTER WinQuerySysPointer(HWND, LONG id, BOOL copy) {
  if (!gui::IsSystemId(id)) {
    gui::SetLastError(PMERR_PARAMETER_OUT_OF_RANGE);
    return NULLHANDLE;
  }
  if (!copy) return gui::kSystemPointerBase + static_cast<HPOINTER>(id);
  // The copy shares the cached image, so destroying its handle leaves the system pointer intact.
  return gui::Register(gui::SystemPointer(id));
}
