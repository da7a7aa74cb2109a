/*
 * Plays 16-bit samples through PulseAudio or ALSA without linking to either. Each opener first
 * loads the library and its function table, once per process, then opens a stream and wraps it in
 * a device object that owns it. A missing library, a missing function or a refused open all come
 * out as a null pointer, so a caller can try another output. The tables are static and the
 * libraries stay loaded, so the devices can hold plain pointers into them.
 */
#include "platform/system/sound_devices.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <mutex>

namespace sys {
namespace {

// Loads a shared library by name once per process; null when it is missing.
void* LoadLibraryOnce(const char* name, std::once_flag* once, void** handle) {
  // A failed load is remembered as well: later calls return null without searching again. The flag
  // and the handle must belong to the same library.
  std::call_once(*once, [&] { *handle = dlopen(name, RTLD_NOW | RTLD_LOCAL); });
  return *handle;
}

template <typename F>
bool Resolve(void* library, const char* name, F* function) {
  *function = library != nullptr ? reinterpret_cast<F>(dlsym(library, name)) : nullptr;
  // The pointer is null after a failure, so a caller can chain these calls with && and stop at the
  // first missing name.
  return *function != nullptr;
}

// --- the sound server: the PulseAudio simple API ------------------------------
// The few declarations of its stable C interface that are used here.

struct PaSampleSpec {
  // The library reads this struct through a pointer, so the order and width of the fields must
  // stay as in its own header.
  int format;  // pa_sample_format_t
  uint32_t rate;
  uint8_t channels;
};
struct PaBufferAttr {
  uint32_t maxlength, tlength, prebuf, minreq, fragsize;
};
constexpr int kPaSampleS16Le = 3;
constexpr int kPaStreamPlayback = 1;

struct PulseSimple {
  void* (*create)(const char*, const char*, int, const char*, const char*, const PaSampleSpec*, const void*,
                  const PaBufferAttr*, int*) = nullptr;
  int (*write)(void*, const void*, size_t, int*) = nullptr;
  int (*drain)(void*, int*) = nullptr;
  int (*flush)(void*, int*) = nullptr;
  void (*free)(void*) = nullptr;
};

const PulseSimple* LoadPulseSimple() {
  static std::once_flag once;
  static void* handle = nullptr;
  static PulseSimple api;
  static bool ok = false;
  static std::once_flag resolved;
  void* library = LoadLibraryOnce("libpulse-simple.so.0", &once, &handle);
  std::call_once(resolved, [&] {
    // One missing function turns the whole library down, so a device never meets a null entry in
    // its table.
    ok = Resolve(library, "pa_simple_new", &api.create) && Resolve(library, "pa_simple_write", &api.write) &&
         Resolve(library, "pa_simple_drain", &api.drain) && Resolve(library, "pa_simple_flush", &api.flush) &&
         Resolve(library, "pa_simple_free", &api.free);
  });
  return ok ? &api : nullptr;
}

class ServerStream : public SoundDevice {
 public:
  ServerStream(const PulseSimple* api, void* stream, unsigned channels)
      : api_(api), stream_(stream), channels_(channels) {}
  // Freeing does not wait for the sound to end: whoever wants the last samples heard calls Finish
  // first.
  ~ServerStream() override { api_->free(stream_); }
  bool Write(const int16_t* samples, size_t frames) override {
    int error = 0;
    // The library counts bytes, not frames: 480 stereo frames are 480 * 2 * 2 = 1920 bytes.
    return api_->write(stream_, samples, frames * channels_ * sizeof(int16_t), &error) == 0;
  }
  void Finish() override {
    int error = 0;
    api_->drain(stream_, &error);
  }
  void Discard() override {
    int error = 0;
    api_->flush(stream_, &error);
  }

 private:
  const PulseSimple* api_;
  void* stream_;
  unsigned channels_;
};

// --- ALSA -------------------------------------------------------------------------

constexpr int kAlsaStreamPlayback = 0;
constexpr int kAlsaFormatS16Le = 2;
constexpr int kAlsaAccessRwInterleaved = 3;

struct Alsa {
  int (*open)(void**, const char*, int, int) = nullptr;
  int (*setParams)(void*, int, int, unsigned, unsigned, int, unsigned) = nullptr;
  long (*writei)(void*, const void*, unsigned long) = nullptr;
  int (*recover)(void*, int, int) = nullptr;
  int (*drain)(void*) = nullptr;
  int (*drop)(void*) = nullptr;
  int (*prepare)(void*) = nullptr;
  int (*close)(void*) = nullptr;
};

// ALSA prints its failures (no card, no such device) to standard error;
// here a missing device is an ordinary fallback, so they are kept quiet.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

const Alsa* LoadAlsa() {
  static std::once_flag once;
  static void* handle = nullptr;
  static Alsa api;
  static bool ok = false;
  static std::once_flag resolved;
  void* library = LoadLibraryOnce("libasound.so.2", &once, &handle);
  std::call_once(resolved, [&] {
    ok = Resolve(library, "snd_pcm_open", &api.open) && Resolve(library, "snd_pcm_set_params", &api.setParams) &&
         Resolve(library, "snd_pcm_writei", &api.writei) && Resolve(library, "snd_pcm_recover", &api.recover) &&
         Resolve(library, "snd_pcm_drain", &api.drain) && Resolve(library, "snd_pcm_drop", &api.drop) &&
         Resolve(library, "snd_pcm_prepare", &api.prepare) && Resolve(library, "snd_pcm_close", &api.close);
    using ErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
    int (*setHandler)(ErrorHandler) = nullptr;
    // The handler is optional: without it ALSA still plays, only with its messages showing.
    if (ok && Resolve(library, "snd_lib_error_set_handler", &setHandler)) setHandler(&QuietAlsaErrors);
  });
  return ok ? &api : nullptr;
}

class AlsaDevice : public SoundDevice {
 public:
  AlsaDevice(const Alsa* api, void* pcm, unsigned channels) : api_(api), pcm_(pcm), channels_(channels) {}
  ~AlsaDevice() override { api_->close(pcm_); }
  bool Write(const int16_t* samples, size_t frames) override {
    while (frames > 0) {
      const long written = api_->writei(pcm_, samples, frames);
      // A negative count is an error code. After a successful recovery the loop tries again with
      // the same samples, as none of them were taken.
      if (written < 0) {
        // An underrun between notes is normal; anything else ends the write.
        if (api_->recover(pcm_, static_cast<int>(written), 1) < 0) return false;
        continue;
      }
      // A write may take only part. With 4800 stereo frames and 1000 taken, the pointer moves on
      // 2000 samples and 3800 frames are left.
      samples += static_cast<size_t>(written) * channels_;
      frames -= static_cast<size_t>(written);
    }
    return true;
  }
  void Finish() override {
    // Draining plays out the buffer and leaves the PCM stopped; without the prepare that follows,
    // the next Write would meet a device that is not ready.
    api_->drain(pcm_);
    api_->prepare(pcm_);
  }
  void Discard() override {
    // Dropping also stops the PCM, hence the same prepare afterwards.
    api_->drop(pcm_);
    api_->prepare(pcm_);
  }

 private:
  const Alsa* api_;
  void* pcm_;
  unsigned channels_;
};

}  // namespace

std::unique_ptr<SoundDevice> OpenServerStream(unsigned rate, unsigned channels, unsigned latencyMs) {
  const PulseSimple* api = LoadPulseSimple();
  if (api == nullptr) return nullptr;
  const PaSampleSpec spec{kPaSampleS16Le, rate, static_cast<uint8_t>(channels)};
  // The latency in bytes: 48000 Hz, 2 channels and 100 ms give 48000 * 2 * 2 * 100 / 1000 = 19200.
  const uint32_t bytes = rate * channels * sizeof(int16_t) * latencyMs / 1000;
  const uint32_t any = static_cast<uint32_t>(-1);
  // Only the target length is set; the all-ones value leaves each other field to the server's
  // default.
  const PaBufferAttr attr{any, bytes, any, any, any};
  int error = 0;
  void* stream = api->create(nullptr, "Zorvel", kPaStreamPlayback, nullptr, "Chime", &spec, nullptr, &attr, &error);
  if (stream == nullptr) return nullptr;
  return std::make_unique<ServerStream>(api, stream, channels);
}

std::unique_ptr<SoundDevice> OpenAlsaDevice(const std::string& name, unsigned rate, unsigned channels,
                                            unsigned latencyMs) {
  const Alsa* api = LoadAlsa();
  if (api == nullptr) return nullptr;
  void* pcm = nullptr;
  // Mode 0 opens the PCM in blocking mode, which is what makes Write wait while the buffer is
  // full.
  if (api->open(&pcm, name.c_str(), kAlsaStreamPlayback, 0) < 0 || pcm == nullptr) return nullptr;
  // ALSA takes the latency in microseconds, so 100 ms becomes 100000. The 1 before it allows
  // resampling when the card lacks the rate. No device object owns the PCM yet, so a failure has
  // to close it here.
  if (api->setParams(pcm, kAlsaFormatS16Le, kAlsaAccessRwInterleaved, channels, rate, 1, latencyMs * 1000) < 0) {
    api->close(pcm);
    return nullptr;
  }
  return std::make_unique<AlsaDevice>(api, pcm, channels);
}

}  // namespace sys
