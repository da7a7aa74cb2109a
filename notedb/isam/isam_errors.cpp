/*
 * Holds the engine's two error words and the way out when damage cannot be worked around. The
 * setters return the number they store, so a caller can record and return an error in one
 * statement. A fatal stop first runs the installed hook, which FatalStopsThrow swaps in and out by
 * scope.
 */
#include "notedb/isam/isam_errors.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace isam {
namespace {

// Process-wide, like the rest of the engine's state; 16-bit as the words
// they stand for.
int16_t g_engineError = 0;
int16_t g_isamError = 0;
int16_t g_isamErrorFile = 0;
FatalStopHook g_fatalStopHook = nullptr;

}  // namespace

int EngineError() { return g_engineError; }
int IsamError() { return g_isamError; }
int IsamErrorFile() { return g_isamErrorFile; }

int SetEngineError(int number) {
  g_engineError = static_cast<int16_t>(number);
  return number;
}

int SetIsamError(int number, int file) {
  g_isamError = static_cast<int16_t>(number);
  g_isamErrorFile = static_cast<int16_t>(file);
  return number;
}

void ClearEngineError() { g_engineError = 0; }
// g_isamErrorFile keeps its old value, so it has meaning only while IsamError is nonzero.
void ClearIsamError() { g_isamError = 0; }

FatalStopHook SetFatalStopHook(FatalStopHook hook) {
  FatalStopHook previous = g_fatalStopHook;
  g_fatalStopHook = hook;
  return previous;
}

FatalStopsThrow::FatalStopsThrow() : previous_(SetFatalStopHook([](int number) { throw FatalStop{number}; })) {}

// Restoring the saved hook lets these objects nest, provided they end in reverse order.
FatalStopsThrow::~FatalStopsThrow() { SetFatalStopHook(previous_); }

void EngineFatalError(int number) {
  if (g_fatalStopHook != nullptr) g_fatalStopHook(number);
  std::printf("\nmorvane fatal error #%d.", number);
  // _Exit need not flush stdio, so without this the message could be lost.
  std::fflush(stdout);
  std::_Exit(1);
}

}  // namespace isam
