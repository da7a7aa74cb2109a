/*
 * Plays a sound file up to a time limit, decoding it to 16-bit samples in memory before any of it
 * is played. When libsndfile can be loaded it does the decoding; otherwise a small reader takes
 * over that knows only PCM WAVE files of 8 or 16 bits. Both ways accept 1 to 8 channels and 1000
 * to 192000 Hz, and both offer a line to the sound record first: if that is taken, the call just
 * waits out the sound's length instead of playing it.
 */
#include "platform/system/sound_file.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "platform/system/file.h"
#include "platform/system/result_codes.h"
#include "platform/system/sound_output.h"

namespace sys {
namespace {

constexpr size_t kPieceFrames = 4800;

// --- libsndfile, the few declarations of its C interface used here ---------

struct SfInfo {
  // The library fills this struct through a pointer, so its fields must match the library's own in
  // order and width.
  int64_t frames;
  int samplerate;
  int channels;
  int format;
  int sections;
  int seekable;
};
constexpr int kSfmRead = 0x10;

struct SndFile {
  void* (*openFd)(int, int, SfInfo*, int) = nullptr;
  int64_t (*readShorts)(void*, int16_t*, int64_t) = nullptr;
  int (*close)(void*) = nullptr;
};

const SndFile* LoadSndFile() {
  static std::once_flag once;
  static SndFile api;
  static bool ok = false;
  std::call_once(once, [] {
    void* library = dlopen("libsndfile.so.1", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return;
    api.openFd = reinterpret_cast<decltype(api.openFd)>(dlsym(library, "sf_open_fd"));
    api.readShorts = reinterpret_cast<decltype(api.readShorts)>(dlsym(library, "sf_readf_short"));
    api.close = reinterpret_cast<decltype(api.close)>(dlsym(library, "sf_close"));
    // All three functions or none: a partial set sends the caller to the built-in WAVE reader.
    ok = api.openFd && api.readShorts && api.close;
  });
  return ok ? &api : nullptr;
}

// The top byte is widened to unsigned before the shift, as a value of 128 or more would not fit in
// an int once moved up 24 bits.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};

// The sound file as a stream, opened as every file is (file.h: a regular
// file only, never waited on).
int OpenSoundStream(const std::string& path, std::unique_ptr<FILE, FileCloser>* stream) {
  FileHandle handle = kNoFile;
  const int rc = OpenFile(path, kOpenRead, &handle);
  if (rc != kOk) return rc;
  // The stream takes a descriptor of its own; the handle is closed as it
  // was opened.
  const int own = fcntl(handle, F_DUPFD_CLOEXEC, 0);
  CloseFile(handle);
  if (own < 0) return ResultFromErrno(errno, kErrorOpenFailed);
  // From here the stream owns the descriptor and closes it; only when fdopen fails is it still
  // ours to close.
  stream->reset(fdopen(own, "rb"));
  if (!*stream) {
    close(own);
    return kErrorNotEnoughMemory;
  }
  return kOk;
}

// Takes interleaved samples, so 9600 of them in stereo are 4800 frames; `channels` must not be 0.
int PlaySamples(const std::vector<int16_t>& samples, unsigned rate, unsigned channels, const StopSignal* stop) {
  return PlayPcm(samples.data(), samples.size() / channels, rate, channels, stop);
}

}  // namespace

int ReadWaveFile(const std::string& path, size_t maxFrames, unsigned* rate, unsigned* channels,
                 std::vector<int16_t>* samples) {
  std::unique_ptr<FILE, FileCloser> file;
  if (const int rc = OpenSoundStream(path, &file); rc != kOk) return rc;
  uint8_t riff[12];
  if (std::fread(riff, 1, sizeof riff, file.get()) != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0 ||
      std::memcmp(riff + 8, "WAVE", 4) != 0) {
    return kErrorReadFault;
  }
  // Stays 0 until a "fmt " chunk has been read, which is how the "data" branch knows the format.
  unsigned bits = 0;
  *rate = 0;
  *channels = 0;
  samples->clear();
  // Chunks follow one another; "fmt " must come before "data".
  for (;;) {
    uint8_t head[8];
    // Running out of chunks before "data" ends here too, as a read fault.
    if (std::fread(head, 1, sizeof head, file.get()) != sizeof head) return kErrorReadFault;
    const uint32_t size = Le32(head + 4);
    if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t fmt[16];
      if (size < sizeof fmt || std::fread(fmt, 1, sizeof fmt, file.get()) != sizeof fmt) return kErrorReadFault;
      if (Le16(fmt) != 1) return kErrorReadFault;  // PCM only
      *channels = Le16(fmt + 2);
      *rate = Le32(fmt + 4);
      bits = Le16(fmt + 14);
      if (*channels < 1 || *channels > 8 || *rate < 1000 || *rate > 192000 || (bits != 8 && bits != 16)) {
        return kErrorReadFault;
      }
      // Skips what the chunk holds beyond the 16 bytes read, plus the pad byte after an odd size:
      // a size of 18 skips 2, and 17 skips 1 + 1.
      const long rest = static_cast<long>(size - sizeof fmt) + static_cast<long>(size & 1);
      if (rest > 0 && std::fseek(file.get(), rest, SEEK_CUR) != 0) return kErrorReadFault;
    } else if (std::memcmp(head, "data", 4) == 0) {
      if (bits == 0) return kErrorReadFault;
      const size_t bytesPerFrame = *channels * bits / 8;
      // The caller's limit also bounds the memory taken, whatever length the header claims.
      const size_t frames = std::min<size_t>(size / bytesPerFrame, maxFrames);
      std::vector<uint8_t> bytes(frames * bytesPerFrame);
      const size_t got = std::fread(bytes.data(), 1, bytes.size(), file.get());
      // Dividing first drops a partial frame: 10 bytes of 16-bit stereo are 2 whole frames, so 4
      // samples.
      const size_t whole = got / bytesPerFrame * *channels;  // a cut-off file plays what it has
      samples->resize(whole);
      // 8-bit samples are unsigned around 128 and are moved to the signed 16-bit range: 0 becomes
      // -32768, 128 becomes 0 and 255 becomes 32512.
      for (size_t i = 0; i < whole; ++i) {
        (*samples)[i] = bits == 16 ? static_cast<int16_t>(Le16(&bytes[i * 2]))
                                   : static_cast<int16_t>((bytes[i] - 128) * 256);
      }
      return kOk;
    } else if (std::fseek(file.get(), static_cast<long>(size) + static_cast<long>(size & 1), SEEK_CUR) != 0) {
      return kErrorReadFault;
    }
  }
}

int PlaySoundFile(const std::string& path, int64_t limitMs, const StopSignal* stop) {
  if (limitMs < 0) limitMs = 0;
  if (const SndFile* api = LoadSndFile()) {
    FileHandle handle = kNoFile;
    if (const int rc = OpenFile(path, kOpenRead, &handle); rc != kOk) return rc;
    SfInfo info{};
    // The library reads through the handle and leaves it open; it is
    // closed here once the library is done with it.
    void* sound = api->openFd(handle, kSfmRead, &info, 0);
    // Declared before the checks below, so that every return from here on closes the handle, and
    // does so after the library has let go of the sound.
    struct HandleCloser {
      FileHandle handle;
      ~HandleCloser() { CloseFile(handle); }
    } closer{handle};
    if (sound == nullptr) return kErrorReadFault;
    if (info.channels < 1 || info.channels > 8 || info.samplerate < 1000 || info.samplerate > 192000) {
      api->close(sound);
      return kErrorReadFault;
    }
    const unsigned rate = static_cast<unsigned>(info.samplerate);
    const unsigned channels = static_cast<unsigned>(info.channels);
    // The limit in frames: 2000 ms at 44100 Hz is 88200.
    size_t left = static_cast<size_t>(limitMs) * rate / 1000;
    if (AppendToSoundRecord("file " + path + " " + std::to_string(std::min<int64_t>(info.frames, left)) + " " +
                            std::to_string(rate) + " " + std::to_string(channels))) {
      api->close(sound);
      // Waits as long as the sound would last: 96000 frames at 48000 Hz are 2000 ms. The result is
      // kOk even if the wait is cut short.
      SleepCancellable(std::min<int64_t>(info.frames, left) * 1000 / rate, stop);
      return kOk;
    }
    // Read whole (within the limit) and played in one call, so that the
    // device plays it without a pause between pieces.
    std::vector<int16_t> samples;
    std::vector<int16_t> piece(kPieceFrames * channels);
    while (left > 0) {
      // The library counts frames here, so `piece` has room for kPieceFrames times the channels,
      // and `got` is multiplied likewise when copied.
      const int64_t got = api->readShorts(sound, piece.data(), static_cast<int64_t>(std::min(kPieceFrames, left)));
      if (got <= 0) break;
      samples.insert(samples.end(), piece.begin(), piece.begin() + got * channels);
      left -= static_cast<size_t>(got);
    }
    api->close(sound);
    return PlaySamples(samples, rate, channels, stop);
  }
  unsigned rate = 0;
  unsigned channels = 0;
  std::vector<int16_t> samples;
  // The frame limit is taken at the highest rate first, then cut to the file's own.
  int rc = ReadWaveFile(path, static_cast<size_t>(limitMs) * 192, &rate, &channels, &samples);
  if (rc != kOk) return rc;
  // The rate was unknown while reading, so 192 frames per millisecond were allowed. For 1000 ms
  // that is 192000 frames; a 48000 Hz stereo file is now cut to 48000 frames, or 96000 samples.
  const size_t limit = static_cast<size_t>(limitMs) * rate / 1000 * channels;
  if (samples.size() > limit) samples.resize(limit);
  if (AppendToSoundRecord("file " + path + " " + std::to_string(samples.size() / channels) + " " +
                          std::to_string(rate) + " " + std::to_string(channels))) {
    SleepCancellable(static_cast<int64_t>(samples.size() / channels) * 1000 / rate, stop);
    return kOk;
  }
  return PlaySamples(samples, rate, channels, stop);
}

}  // namespace sys
