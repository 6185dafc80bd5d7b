/*
 * Turns a line-based text into the bytes of a WAV file or of a silent MP3. ParseWavDescription
 * reads the lines in order and fills a WavDescription as it goes: tones and silence append to its
 * interleaved float samples, while voices are added on top from the current section's start. The
 * header line has to come first, because the rate and channel count decide the shape of every
 * frame after it. BuildSound then picks the encoder by the mp3 flag; samples are clamped only
 * there, so mixing may go beyond full scale.
 */
#include "description_lines.h"
#include "wav_description.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vixtools {

namespace {

void Put32(std::vector<unsigned char>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void Put16(std::vector<unsigned char>& out, uint16_t v) {
  out.push_back(static_cast<unsigned char>(v & 0xff));
  out.push_back(static_cast<unsigned char>(v >> 8));
}
void PutId(std::vector<unsigned char>& out, const char* id) { out.insert(out.end(), id, id + 4); }

// The size field leaves out the padding byte that keeps the next chunk on an even offset. A label
// "hi" makes a body of 4 + 2 + 1 = 7 bytes: the size says 7 and a zero follows.
void PutChunk(std::vector<unsigned char>& out, const char* id, const std::vector<unsigned char>& body) {
  PutId(out, id);
  Put32(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  if (body.size() % 2 != 0)
    out.push_back(0);
}

// The whole word has to be a number: "12x" and an empty word are refused, because strtod must have
// moved and stopped at the terminator.
bool Number(const std::string& word, double& out) {
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return end != word.c_str() && *end == '\0';
}

} // namespace

void WavDescription::AddTone(float hz, float amplitude, int frames, unsigned mask) {
  const size_t start = Frames();
  for (int f = 0; f < frames; ++f)
    for (int k = 0; k < channels; ++k) {
      // Time runs from the start of the file, not of the tone, so two tones of the same frequency
      // in a row join without a jump in phase.
      const double t = double(start + size_t(f)) / double(rate);
      samples.push_back((mask >> k) & 1u ? float(amplitude * std::sin(2.0 * M_PI * hz * t)) : 0.0f);
    }
}

void WavDescription::MixNote(float hz, float amplitude, size_t start, int frames, unsigned mask) {
  if (frames <= 0)
    return;
  const size_t end = start + size_t(frames);
  if (Frames() < end)
    samples.resize(end * size_t(channels), 0.0f);
  // The fade-in takes 10 ms and the fade-out 40 ms, shortened for short notes. At 48000 Hz a note
  // of 1200 frames gets min(480, 300) = 300 and min(1920, 400) = 400. A quarter and a third add up
  // to 7/12 of the note, so the two never overlap, and with frames above 0 neither divisor below
  // is 0.
  const double attack = std::fmin(0.010 * rate, frames / 4.0);
  const double release = std::fmin(0.040 * rate, frames / 3.0);
  for (int f = 0; f < frames; ++f) {
    const double t = double(f) / double(rate);
    const double rise = std::fmin(1.0, double(f) / attack);
    const double fall = std::fmin(1.0, double(frames - f) / release);
    const double body = 0.65 + 0.35 * std::exp(-4.0 * t);
    const double phase = 2.0 * M_PI * hz * t;
    // Dividing by 1.2, the sum of both amplitudes, keeps the wave within -1 to 1.
    const double wave = (std::sin(phase) + 0.2 * std::sin(2.0 * phase)) / 1.2;
    const float v = float(amplitude * rise * fall * body * wave);
    for (int k = 0; k < channels; ++k)
      if ((mask >> k) & 1u)
        samples[(start + size_t(f)) * size_t(channels) + size_t(k)] += v;
  }
}

double NoteFrequency(const std::string& name) {
  if (name == "-")
    return 0.0;
  static const int kSteps[7] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G from C
  if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
    return -1.0;
  int step = kSteps[name[0] - 'A'];
  size_t i = 1;
  if (name[i] == '#' || name[i] == 'b') {
    step += name[i] == '#' ? 1 : -1;
    ++i;
  }
  // Exactly one octave digit must end the name. The length is tested first, so "A#" is refused
  // before the missing digit is read.
  if (i + 1 != name.size() || name[i] < '0' || name[i] > '8')
    return -1.0;
  const int octave = name[i] - '0';
  // Semitones from A4, which is step 9 of octave 4: C4 gives 0 + 0 - 9 = -9, about 261.6 Hz.
  const int fromA4 = (octave - 4) * 12 + step - 9;
  return 440.0 * std::pow(2.0, double(fromA4) / 12.0);
}

void WavDescription::AddSilence(int frames) { samples.insert(samples.end(), size_t(frames) * size_t(channels), 0.0f); }

std::vector<unsigned char> BuildWav(const WavDescription& wav) {
  std::vector<unsigned char> fmt, data, body;
  const int bytes = wav.floatSamples ? 4 : 2;
  Put16(fmt, wav.floatSamples ? 3 : 1);
  Put16(fmt, uint16_t(wav.channels));
  Put32(fmt, uint32_t(wav.rate));
  Put32(fmt, uint32_t(wav.rate * wav.channels * bytes));
  Put16(fmt, uint16_t(wav.channels * bytes));
  Put16(fmt, uint16_t(8 * bytes));
  for (float s : wav.samples) {
    const float v = std::fmax(-1.0f, std::fmin(1.0f, s));
    if (wav.floatSamples) {
      uint32_t bits;
      std::memcpy(&bits, &v, 4);
      Put32(data, bits);
    } else {
      Put16(data, uint16_t(int16_t(std::lround(v * 32767.0f))));
    }
  }
  PutId(body, "WAVE");
  PutChunk(body, "fmt ", fmt);
  PutChunk(body, "data", data);
  if (!wav.cues.empty()) {
    std::vector<unsigned char> cue, list;
    Put32(cue, uint32_t(wav.cues.size()));
    PutId(list, "adtl");
    for (size_t i = 0; i < wav.cues.size(); ++i) {
      // Ids start at 1, and the labl chunk below repeats the id to tie the text to its cue.
      Put32(cue, uint32_t(i + 1)); // id
      Put32(cue, wav.cues[i].frame); // position
      PutId(cue, "data");
      Put32(cue, 0); // chunk start
      Put32(cue, 0); // block start
      Put32(cue, wav.cues[i].frame); // sample offset
      std::vector<unsigned char> labl;
      Put32(labl, uint32_t(i + 1));
      labl.insert(labl.end(), wav.cues[i].label.begin(), wav.cues[i].label.end());
      labl.push_back(0);
      PutChunk(list, "labl", labl);
    }
    PutChunk(body, "cue ", cue);
    PutChunk(body, "LIST", list);
  }
  std::vector<unsigned char> out;
  PutChunk(out, "RIFF", body);
  return out;
}

std::vector<unsigned char> BuildSilentMp3(int rate, int channels, int frames) {
  // Sampling-frequency index of MPEG-1 and the frame length at 128 kbit/s.
  const int index = rate == 48000 ? 1 : rate == 32000 ? 2 : 0;
  // A rate other than 48000 or 32000 is treated as 44100, matching index 0, so the header and the
  // frame length agree.
  const int actualRate = index == 1 ? 48000 : index == 2 ? 32000 : 44100;
  const bool mono = channels == 1;
  std::vector<unsigned char> out;
  long long bitsSent = 0; // padding keeps the bitrate exact at 44.1 kHz
  for (int f = 0; f < frames; ++f) {
    // Total bytes due after this frame, despite the name bitsSent. At 44100 Hz a frame is 417.96
    // bytes: the totals 417 and 835 make the first frame 417 long and the second 418, which sets
    // its padding bit. The product needs 64 bits, as it passes the 32-bit range at frame 117.
    const long long exact = 144LL * 128000 * (f + 1) / actualRate;
    const int length = int(exact - bitsSent);
    const bool padding = length > 144 * 128000 / actualRate;
    bitsSent = exact;
    out.push_back(0xFF);
    out.push_back(0xFB); // MPEG-1, Layer III, no CRC
    out.push_back(static_cast<unsigned char>(0x90 | (index << 2) | (padding ? 2 : 0))); // 128 kbit/s
    out.push_back(mono ? 0xC0 : 0x00);
    out.insert(out.end(), size_t(length - 4), 0); // zero side information and main data
  }
  return out;
}

std::vector<unsigned char> BuildSound(const WavDescription& d) {
  return d.mp3 ? BuildSilentMp3(d.rate, d.channels, d.mp3Frames) : BuildWav(d);
}

bool ParseWavDescription(std::istream& in, WavDescription& out, std::string& error) {
  bool header = false;
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  while (lines.Next(keyword, words)) {
    auto fail = [&](const std::string& what) { return lines.Fail(error, what); };
    std::vector<std::string> args;
    for (std::string w; words >> w;)
      args.push_back(w);
    // Words that are not numbers become NaN, so each keyword below can refuse them with its own
    // message.
    std::vector<double> n(args.size(), 0.0);
    for (size_t i = 0; i < args.size(); ++i)
      if (!Number(args[i], n[i]))
        n[i] = std::nan("");
    if (keyword == "wav" || keyword == "mp3") {
      if (header)
        return fail("a second header line");
      header = true;
      out.mp3 = keyword == "mp3";
      for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "float") {
          out.floatSamples = true;
          continue;
        }
        if (i + 1 >= args.size() || std::isnan(n[i + 1]))
          return fail(args[i] + " needs a number");
        if (args[i] == "rate")
          out.rate = int(n[i + 1]);
        else if (args[i] == "channels")
          out.channels = int(n[i + 1]);
        else if (args[i] == "frames" && out.mp3)
          out.mp3Frames = int(n[i + 1]);
        else
          return fail("unknown field \"" + args[i] + "\"");
        ++i;
      }
      if (out.channels < 1 || out.channels > 6 || out.rate <= 0 || (out.mp3 && out.channels > 2))
        return fail("channels must be 1 to 6 (1 or 2 for MP3) and the rate positive");
    } else if (!header) {
      return fail("\"" + keyword + "\" before the wav or mp3 line");
    } else if (out.mp3) {
      return fail("an MP3 holds only silent frames");
    } else if (keyword == "tone") {
      if (args.size() < 3 || std::isnan(n[0]) || std::isnan(n[1]) || std::isnan(n[2]) || n[2] < 0)
        return fail("tone needs a frequency, an amplitude and a frame count");
      unsigned mask = ~0u;
      if (args.size() >= 5 && args[3] == "channels") {
        mask = 0;
        std::istringstream list(args[4]);
        for (std::string item; std::getline(list, item, ',');)
          mask |= 1u << (std::atoi(item.c_str()) & 7);
      }
      out.AddTone(float(n[0]), float(n[1]), int(n[2]), mask);
    } else if (keyword == "voice") {
      if (args.size() < 4 || std::isnan(n[0]) || n[0] < 1 || n[0] > 4.0 * out.rate || std::isnan(n[1]) || n[1] < 0 ||
          n[1] > 1)
        return fail("voice needs a beat length in frames (up to 4 seconds), an amplitude 0..1, channels and notes");
      unsigned mask = 0;
      std::istringstream list(args[2]);
      for (std::string item; std::getline(list, item, ',');) {
        const int k = std::atoi(item.c_str());
        if (item.size() != 1 || item[0] < '0' || item[0] > '9' || k >= out.channels)
          return fail("voice channels are channel numbers of the file, as 0,1");
        mask |= 1u << k;
      }
      // Each voice line starts again at the section's start, so several lines in one section sound
      // together rather than one after another.
      size_t at = out.sectionStart;
      for (size_t i = 3; i < args.size(); ++i) {
        std::string name = args[i];
        double beats = 1.0;
        const size_t star = name.find('*');
        if (star != std::string::npos) {
          if (!Number(name.substr(star + 1), beats) || beats <= 0 || beats > 64)
            return fail("a note lasts more than 0 and at most 64 beats: \"" + args[i] + "\"");
          name = name.substr(0, star);
        }
        const double hz = NoteFrequency(name);
        if (hz < 0)
          return fail("not a note: \"" + args[i] + "\"");
        const int frames = int(std::lround(beats * n[0]));
        if (hz > 0)
          out.MixNote(float(hz), float(n[1]), at, frames, mask);
        at += size_t(frames);
      }
      // A closing rest mixes nothing, so the length is filled up here; otherwise the next section
      // would start too early.
      if (out.Frames() < at)
        out.samples.resize(at * size_t(out.channels), 0.0f);
    } else if (keyword == "section") {
      if (!args.empty())
        return fail("section takes nothing");
      out.sectionStart = out.Frames();
    } else if (keyword == "silence") {
      if (args.size() != 1 || std::isnan(n[0]) || n[0] < 0)
        return fail("silence needs a frame count");
      out.AddSilence(int(n[0]));
    } else if (keyword == "cue") {
      if (args.size() != 2 || std::isnan(n[0]) || n[0] < 0)
        return fail("cue needs a frame and a label");
      out.cues.push_back(WavCuePoint{uint32_t(n[0]), args[1]});
    } else {
      return fail("unknown keyword \"" + keyword + "\"");
    }
  }
  if (!header) {
    error = "no wav or mp3 line";
    return false;
  }
  return true;
}

} // namespace vixtools
