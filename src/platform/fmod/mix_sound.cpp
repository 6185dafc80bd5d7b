/*
 * Builds sounds from raw PCM, WAV files or MP3 files, and hands each to the caller as an owning
 * raw pointer. FromFile picks the reader by the first four bytes: an MP3 is decoded at once, while
 * a WAV keeps its path and layout so that ReadSamples can fetch the samples later. Until then
 * mbSamplesRead is false and the sample buffer is empty, although the frame count is already
 * known. Factories leave the out pointer null on failure.
 */
#include "mix_sound.h"

#include "platform/heap_allocator.h"

#include "wav_reader.h"

#include <mpg123.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

namespace plat::mix {

namespace {

// The rest of an open file from where it stands, read in blocks.
bool ReadRest(int fd, std::vector<unsigned char>& bytes) {
  // A signal may interrupt the read before any byte arrives; that case is retried, while other
  // errors end the read with false.
  unsigned char block[65536];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      return false;
    if (got == 0)
      return true;
    bytes.insert(bytes.end(), block, block + got);
  }
}

// A file descriptor closed when it goes.
struct OpenFile {
  // A failed open leaves fd at -1, which the callers test for and the destructor skips.
  explicit OpenFile(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~OpenFile() {
    if (fd >= 0)
      ::close(fd);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd;
};

// The whole MP3 decoded to 16-bit PCM at its own rate and channel count.
MixResult DecodeMp3(const std::vector<unsigned char>& bytes, int& channels, int& rate,
                    std::vector<int16_t>& pcm, std::string& error) {
  // A function-local static is initialised once even when several threads arrive together, and a
  // failure is remembered for later calls.
  static const bool sInitialised = mpg123_init() == MPG123_OK;
  if (!sInitialised) {
    error = "libmpg123 did not initialise";
    return kMixErrFormat;
  }
  int status = MPG123_OK;
  // The handle frees itself on each of the early returns below.
  std::unique_ptr<mpg123_handle, void (*)(mpg123_handle*)> handle(mpg123_new(nullptr, &status), mpg123_delete);
  if (!handle) {
    error = "libmpg123 gave no decoder";
    return kMixErrFormat;
  }
  mpg123_param(handle.get(), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clearing the format table and then allowing just signed 16-bit output makes the decoder
  // deliver what the byte pairing below expects.
  mpg123_format_none(handle.get());
  for (long r : {8000L, 11025L, 12000L, 16000L, 22050L, 24000L, 32000L, 44100L, 48000L})
    mpg123_format(handle.get(), r, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(handle.get()) != MPG123_OK) {
    error = "libmpg123 refused the data";
    return kMixErrFormat;
  }
  long r = 0;
  int c = 0, encoding = 0;
  std::vector<unsigned char> out(16384);
  size_t done = 0;
  // The whole file is fed in this one call; the calls in the loop pass no input and just drain
  // decoded output, up to 16384 bytes at a time.
  int ret = mpg123_decode(handle.get(), bytes.data(), bytes.size(), out.data(), out.size(), &done);
  bool formatKnown = false;
  while (true) {
    if (ret == MPG123_NEW_FORMAT) {
      mpg123_getformat(handle.get(), &r, &c, &encoding);
      // The same format may be announced again, which is harmless, but a sound has one rate and
      // one channel count, so a real change is refused.
      if (formatKnown && (r != rate || c != channels)) {
        error = "the format changes inside the file";
        return kMixErrFormat;
      }
      rate = int(r);
      channels = c;
      formatKnown = true;
    }
    // Two bytes make one sample, low byte first: 0x34, 0x12 gives 0x1234. An odd last byte would
    // be left out.
    for (size_t i = 0; i + 1 < done; i += 2)
      pcm.push_back(int16_t(uint16_t(out[i]) | uint16_t(out[i + 1]) << 8));
    if (ret == MPG123_ERR) {
      error = std::string("libmpg123: ") + mpg123_strerror(handle.get());
      return kMixErrFormat;
    }
    // All input was given at the start, so a request for more means the end of the data.
    if (ret == MPG123_NEED_MORE || ret == MPG123_DONE)
      break;
    ret = mpg123_decode(handle.get(), nullptr, 0, out.data(), out.size(), &done);
  }
  if (!formatKnown || channels < 1 || rate <= 0) {
    error = "no MPEG audio frames";
    return kMixErrFormat;
  }
  return kMixOk;
}

} // namespace

// A null pointer is accepted with zero frames and gives an empty sound. The result belongs to the
// caller.
MixResult MixSound::FromMemory(const void* pcm, uint32_t frames, int rate, MixSound*& out) {
  out = nullptr;
  // A sound outlives the level that loads it as often as not: the mixer's own.
  plat::HeapScope heap;
  if ((pcm == nullptr && frames > 0) || rate <= 0)
    return kMixErrInvalidParam;
  auto sound = std::make_unique<MixSound>();
  sound->miChannels = 1;
  sound->miRate = rate;
  sound->muFrames = frames;
  sound->mData.resize(frames);
  const unsigned char* bytes = static_cast<const unsigned char*>(pcm);
  // Put together from single bytes, so the source needs no 16-bit alignment.
  for (uint32_t i = 0; i < frames; ++i)
    sound->mData[i] = int16_t(uint16_t(bytes[2 * i]) | uint16_t(bytes[2 * i + 1]) << 8);
  sound->muLoopEnd = frames;
  out = sound.release();
  return kMixOk;
}

MixResult MixSound::FromFile(const char* path, MixSound*& out, std::string& error) {
  out = nullptr;
  // A sound outlives the level that loads it as often as not: the mixer's own.
  plat::HeapScope heap;
  OpenFile file(path);
  if (file.fd < 0) {
    error = "cannot open the file";
    return kMixErrFileNotFound;
  }
  auto sound = std::make_unique<MixSound>();
  unsigned char magic[4] = {};
  // pread leaves the file position at the start, so ReadRest below still gets the whole file. A
  // file shorter than four bytes takes the MP3 path.
  const bool riff = ::pread(file.fd, magic, 4, 0) == 4 && std::memcmp(magic, "RIFF", 4) == 0;
  if (riff) {
    if (!ReadWavLayout(file.fd, sound->mLayout, error))
      return kMixErrFormat;
    sound->miChannels = sound->mLayout.channels;
    sound->miRate = sound->mLayout.rate;
    sound->muFrames = sound->mLayout.frames;
    // The cue names are moved out, so the emptied list is cleared; the rest of the layout stays
    // for ReadSamples.
    for (WavCue& cue : sound->mLayout.cues)
      sound->mSyncPoints.push_back(MixSyncPoint{std::move(cue.name), cue.frame});
    sound->mLayout.cues.clear();
    sound->mPath = path;
    // From here Bytes() gives 0 while SampleBytes() gives the size to come.
    sound->mbSamplesRead = false;
  } else {
    std::vector<unsigned char> bytes;
    if (!ReadRest(file.fd, bytes)) {
      error = "cannot read the file";
      return kMixErrFileNotFound;
    }
    const MixResult result = DecodeMp3(bytes, sound->miChannels, sound->miRate, sound->mData, error);
    if (result != kMixOk)
      return result;
    // Whole frames count: 7 samples in stereo make 3 frames, and the resize drops the seventh.
    sound->muFrames = uint32_t(sound->mData.size() / size_t(sound->miChannels));
    sound->mData.resize(size_t(sound->muFrames) * size_t(sound->miChannels));
  }
  sound->muLoopEnd = sound->muFrames;
  out = sound.release();
  return kMixOk;
}

MixResult MixSound::ReadSamples(std::string& error) {
  if (mbSamplesRead.load())
    return kMixOk;
  plat::HeapScope heap;
  OpenFile file(mPath.c_str());
  if (file.fd < 0) {
    error = "the file is gone";
    return kMixErrFileNotFound;
  }
  WavLayout now;
  if (!ReadWavLayout(file.fd, now, error))
    return kMixErrFormat;
  // The frame count and sync points were taken from the first reading, so samples laid out
  // differently would no longer match them.
  if (!now.SameSamplesAs(mLayout)) {
    error = "the file's samples changed since it was opened";
    return kMixErrFormat;
  }
  if (!ReadWavSamples(file.fd, mLayout, mData, error))
    return kMixErrFormat;
  // Set after the buffer is full, so a thread that sees true also sees the samples.
  mbSamplesRead = true;
  return kMixOk;
}

MixResult MixSound::SetLoopPoints(uint32_t start, uint32_t end) {
  // An empty or reversed loop is refused, so the mixer has a positive length to wrap by; an empty
  // sound accepts no loop points.
  if (!(start < end && end <= muFrames))
    return kMixErrInvalidParam;
  muLoopStart = start;
  muLoopEnd = end;
  return kMixOk;
}

// Takes a plain int, so values outside the enum get a text as well. The strings are static and
// must not be freed.
const char* MixErrorString(int result) {
  switch (result) {
  case kMixOk: return "No errors.";
  case kMixErrNoDevice: return "No audio output device could be opened.";
  case kMixErrFileNotFound: return "File not found.";
  case kMixErrFormat: return "Unsupported or damaged sound file.";
  case kMixErrMemory: return "Not enough sound memory.";
  case kMixErrInvalidParam: return "An invalid parameter was passed.";
  case kMixErrNotReady: return "The sound system is not initialised.";
  case kMixErrChannelLost: return "The channel ended or was taken by another sound.";
  case kMixErrNoChannel: return "Every channel plays a stream.";
  default: return "Unknown error.";
  }
}

} // namespace plat::mix
