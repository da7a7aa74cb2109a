/*
 * Holds the registered player call in one atomic; a submit loads it once, so the null test and the
 * call use the same pointer.
 */
#include "client/toolkit/tune_hook.h"

#include <atomic>

namespace olm {
namespace {
std::atomic<TuneQueueFunction> g_queue{nullptr};
}  // namespace

TuneQueueFunction SetTuneQueueFunction(TuneQueueFunction function) { return g_queue.exchange(function); }

int SubmitTune(const char* tune, uint32_t flags) {
  const TuneQueueFunction queue = g_queue.load();
  return queue != nullptr && tune != nullptr ? queue(tune, flags) : 0;
}

}  // namespace olm
