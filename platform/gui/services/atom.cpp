// Atom tables.
#include "platform/gui/services/atom.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/gui/core/pm_error.h"

namespace gui {
namespace {

// Keeps this process's atom tables, each mapping numbers to strings with a use count, all behind
// one mutex. Calls that take a table handle lock the shared state, resolve the handle and then
// separate integer atoms from string atoms. Integer atoms are worked out from their number or "#n"
// text and never stored, so only string atoms occupy a table or have a count that changes. Names
// are checked before the lock is taken.
constexpr ATOM kLastIntegerAtom = kFirstStringAtom - 1;
constexpr ATOM kLastStringAtom = 0xFFFF;
constexpr HATOMTBL kSystemTable = 1;

// The name keeps the spelling of whoever added it first; later adds that differ in case only raise
// the count.
struct Entry {
  std::string name;
  ULONG uses = 0;
};

struct Table {
  // Must stay ordered by number: WinAddAtom finds a free atom by walking the keys upwards.
  std::map<ATOM, Entry> atoms;
};

struct Tables {
  std::mutex mu;
  std::map<HATOMTBL, Table> tables;
  // Only counts up. Destroying a table does not give its number back, so an old handle is not
  // found instead of reaching a newer table.
  HATOMTBL next = kSystemTable + 1;
};

// Built on first use and never destroyed, so calls made during process exit still find it.
Tables& All() {
  static auto* t = [] {
    auto* t = new Tables;
    // Indexing creates the empty system table, which makes its handle valid from the start.
    t->tables[kSystemTable];
    return t;
  }();
  return *t;
}

bool SameName(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    // The casts matter because tolower is undefined for negative values, which bytes above 0x7F
    // would be where char is signed.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// "#123" -> 123; 0 when the name is "#" followed by anything but a number
// in the integer range; -1 when the name is no integer form.
long IntegerForm(const char* name) {
  if (name[0] != '#') return -1;
  if (name[1] == 0) return 0;
  long v = 0;
  for (const char* p = name + 1; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    v = v * 10 + (*p - '0');
    // Checked after each digit, so v cannot overflow however long the name: "#49152" is refused on
    // its last digit.
    if (v > static_cast<long>(kLastIntegerAtom)) return 0;
  }
  return v;
}

// The caller must hold the mutex for as long as it uses the pointer, since another thread could
// otherwise destroy the table.
Table* TableLocked(Tables& all, HATOMTBL h) {
  auto it = all.tables.find(h);
  if (it == all.tables.end()) {
    SetLastError(PMERR_INVALID_HATOMTBL);
    return nullptr;
  }
  return &it->second;
}

bool ValidName(PCSZ name) {
  if (!name || !name[0] || std::strlen(name) > MAXATOMLEN) {
    SetLastError(PMERR_INVALID_ATOM_NAME);
    return false;
  }
  return true;
}

}  // namespace
}  // namespace gui

HATOMTBL WinQuerySystemAtomTable() { return gui::kSystemTable; }

// Both sizing arguments are ignored, because the map grows as needed.
HATOMTBL WinCreateAtomTable(ULONG, ULONG) {
  gui::Tables& all = gui::All();
  std::lock_guard<std::mutex> lk(all.mu);
  const HATOMTBL h = all.next++;
  all.tables[h];
  return h;
}

HATOMTBL WinDestroyAtomTable(HATOMTBL hAtomTbl) {
  gui::Tables& all = gui::All();
  std::lock_guard<std::mutex> lk(all.mu);
  // The system table is refused before erase is tried; for an unknown handle erase removes nothing
  // and returns 0.
  if (hAtomTbl == gui::kSystemTable || !all.tables.erase(hAtomTbl)) {
    gui::SetLastError(PMERR_INVALID_HATOMTBL);
    return hAtomTbl;
  }
  return NULLHANDLE;
}

ATOM WinAddAtom(HATOMTBL hAtomTbl, PCSZ pszAtomName) {
  if (!gui::ValidName(pszAtomName)) return 0;
  gui::Tables& all = gui::All();
  std::lock_guard<std::mutex> lk(all.mu);
  gui::Table* t = gui::TableLocked(all, hAtomTbl);
  if (!t) return 0;
  const long integer = gui::IntegerForm(pszAtomName);
  if (integer == 0) {
    gui::SetLastError(PMERR_INVALID_ATOM_NAME);
    return 0;
  }
  // Integer atoms need no entry, so nothing is stored or counted.
  if (integer > 0) return static_cast<ATOM>(integer);
  for (auto& [a, e] : t->atoms) {
    if (gui::SameName(e.name, pszAtomName)) {
      ++e.uses;
      return a;
    }
  }
  // The lowest number no atom has.
  ATOM free_atom = kFirstStringAtom;
  // Keys ascend from 0xC000, so the first mismatch is a gap: with C000, C001 and C003 present the
  // walk stops at C002. Without a gap it ends one past the last key, which is 0x10000 when all
  // 16384 atoms are taken.
  for (auto& [a, e] : t->atoms) {
    if (a != free_atom) break;
    ++free_atom;
  }
  if (free_atom > gui::kLastStringAtom) {
    gui::SetLastError(PMERR_HEAP_OUT_OF_MEMORY);
    return 0;
  }
  t->atoms[free_atom] = gui::Entry{pszAtomName, 1};
  return free_atom;
}

// Looks up without counting a use, so a found atom lasts only as long as those who added it keep
// it.
ATOM WinFindAtom(HATOMTBL hAtomTbl, PCSZ pszAtomName) {
  if (!gui::ValidName(pszAtomName)) return 0;
  gui::Tables& all = gui::All();
  std::lock_guard<std::mutex> lk(all.mu);
  gui::Table* t = gui::TableLocked(all, hAtomTbl);
  if (!t) return 0;
  const long integer = gui::IntegerForm(pszAtomName);
  if (integer > 0) return static_cast<ATOM>(integer);
  if (integer == 0) return 0;
  for (auto& [a, e] : t->atoms) {
    if (gui::SameName(e.name, pszAtomName)) return a;
  }
  gui::SetLastError(PMERR_ATOM_NAME_NOT_FOUND);
  return 0;
}

ATOM WinDeleteAtom(HATOMTBL hAtomTbl, ATOM atom) {
  gui::Tables& all = gui::All();
  std::lock_guard<std::mutex> lk(all.mu);
  gui::Table* t = gui::TableLocked(all, hAtomTbl);
  if (!t) return atom;
  if (atom >= 1 && atom <= gui::kLastIntegerAtom) return 0;
  auto it = t->atoms.find(atom);
  if (it == t->atoms.end()) {
    gui::SetLastError(PMERR_INVALID_ATOM);
    return atom;
  }
  // Once the last use goes, the number is free and WinAddAtom may give it to a different name.
  if (--it->second.uses == 0) t->atoms.erase(it);
  return 0;
}

ULONG WinQueryAtomUsage(HATOMTBL hAtomTbl, ATOM atom) {
  gui::Tables& all = gui::All();
  std::lock_guard<std::mutex> lk(all.mu);
  gui::Table* t = gui::TableLocked(all, hAtomTbl);
  if (!t) return 0;
  // Integer atoms have no count and report a fixed 0xFFFF.
  if (atom >= 1 && atom <= gui::kLastIntegerAtom) return 0xFFFF;
  auto it = t->atoms.find(atom);
  return it == t->atoms.end() ? 0 : it->second.uses;
}

ULONG WinQueryAtomName(HATOMTBL hAtomTbl, ATOM atom, PSZ pchBuffer, ULONG cchBufferMax) {
  std::string name;
  {
    gui::Tables& all = gui::All();
    std::lock_guard<std::mutex> lk(all.mu);
    gui::Table* t = gui::TableLocked(all, hAtomTbl);
    if (!t) return 0;
    if (atom >= 1 && atom <= gui::kLastIntegerAtom) {
      name = "#" + std::to_string(atom);
    } else {
      auto it = t->atoms.find(atom);
      if (it == t->atoms.end()) {
        gui::SetLastError(PMERR_INVALID_ATOM);
        if (pchBuffer && cchBufferMax) pchBuffer[0] = 0;
        return 0;
      }
      // Copied while locked, because the entry may be gone once the lock is released and the
      // caller's buffer is filled after that.
      name = it->second.name;
    }
  }
  if (!pchBuffer || cchBufferMax == 0) return 0;
  // Leaves room for the terminator: a six-byte name and a buffer of 4 give three bytes, a 0, and a
  // return value of 3.
  const size_t n = std::min<size_t>(name.size(), cchBufferMax - 1);
  std::memcpy(pchBuffer, name.data(), n);
  pchBuffer[n] = 0;
  return static_cast<ULONG>(n);
}

ULONG WinQueryAtomLength(HATOMTBL hAtomTbl, ATOM atom) {
  // Longer than the longest name plus its terminator, so the copied length is the full length.
  char buf[MAXATOMLEN + 8];
  return WinQueryAtomName(hAtomTbl, atom, buf, sizeof(buf));
}
