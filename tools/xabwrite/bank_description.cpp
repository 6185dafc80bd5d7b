/*
 * Turns a line-based description of samples, instruments and programs into the bytes of an audio
 * bank. ParseBankDescription fills an XabBank and resolves names to vector positions as it reads,
 * so a sample or instrument must stand above the zones that name it. BuildBank passes the bank to
 * WriteBank, which has SampleFrames render each sample as 16-bit frames and spreads the result
 * over three chunks. The indices stored in the zones hold only while the vectors keep their order
 * between parsing and writing.
 */
#include "description_lines.h"
#include "bank_description.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <sstream>
#include <string>

namespace vixtools {

using vix::lev2::AudioInstrumentZoneRecord;
using vix::lev2::AudioProgramZoneRecord;
using vix::lev2::AudioSampleRecord;

namespace {

// Sends the record through PutInt as 32-bit words, float members as their bit patterns. The words
// follow the record's memory layout, so adding or moving a member changes the file format.
template <typename Record> void PutRecord(ChunkWriter::Bytes& out, const Record& record) {
  static_assert(sizeof(Record) % 4 == 0);
  int32_t words[sizeof(Record) / 4];
  std::memcpy(words, &record, sizeof(Record));
  for (int32_t word : words)
    ChunkWriter::PutInt(out, word);
}

// Ties a word of the description to a 4-byte member of the instrument zone record by its byte
// offset.
struct ZoneField {
  const char* name;
  size_t offset;
  bool isFloat;
};

// The macro chosen must match the member's type, because the parser copies raw bytes: an INT row
// on a float member would store an integer's bit pattern there.
#define VIX_ZONE_INT(n, m) {n, offsetof(AudioInstrumentZoneRecord, m), false}
#define VIX_ZONE_FLOAT(n, m) {n, offsetof(AudioInstrumentZoneRecord, m), true}
const ZoneField kZoneFields[] = {
    VIX_ZONE_INT("keylo", miKeyLo),           VIX_ZONE_INT("keyhi", miKeyHi),
    VIX_ZONE_INT("vello", miVelLo),           VIX_ZONE_INT("velhi", miVelHi),
    VIX_ZONE_FLOAT("pan", mfPan),             VIX_ZONE_INT("coarse", miCoarseTune),
    VIX_ZONE_INT("fine", miFineTune),         VIX_ZONE_INT("root", miRootKey),
    VIX_ZONE_FLOAT("attenuation", mfAttenuation), VIX_ZONE_FLOAT("cutoff", mfFilterCutoff),
    VIX_ZONE_FLOAT("resonance", mfFilterResonance), VIX_ZONE_FLOAT("lfo1freq", mfLfo1Frequency),
    VIX_ZONE_FLOAT("lfo1pitch", mfLfo1ToPitch), VIX_ZONE_FLOAT("lfo2freq", mfLfo2Frequency),
    VIX_ZONE_FLOAT("lfo2pitch", mfLfo2ToPitch), VIX_ZONE_FLOAT("lfo2cutoff", mfLfo2ToCutoff),
    VIX_ZONE_FLOAT("lfo2volume", mfLfo2ToVolume),
};
#undef VIX_ZONE_INT
#undef VIX_ZONE_FLOAT

// The first match wins, so of two items with the same name the later one cannot be reached by a
// zone. Returns -1 when the name is not among the items read so far.
template <typename T> int IndexOf(const std::vector<T>& items, const std::string& name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].name == name)
      return int(i);
  return -1;
}

} // namespace

namespace {

// A shaped tone's value at each frame, in -1..1 before the amplitude.
std::vector<double> ShapedTone(const XabSample& sample, size_t count) {
  std::vector<double> out(count, 0.0);
  const double rate = double(sample.rate);
  const double length = double(count) / rate;
  // A sample shorter than 20 ms fades over its second half instead: one of 4 ms has a release of 2
  // ms.
  const double release = std::min(0.010, length / 2.0);
  double phase = 0.0;
  double soft = 0.0;          // the softened noise
  uint32_t seed = 0x2545F491u; // the same noise every time
  for (size_t i = 0; i < count; ++i) {
    const double t = double(i) / rate;
    double hz = sample.toneHz;
    // Interpolates by ratio, not by difference: a sweep from 440 to 1760 Hz passes 880 Hz at half
    // the length.
    if (sample.sweepHz > 0.0f && length > 0.0)
      hz = double(sample.toneHz) * std::pow(double(sample.sweepHz) / double(sample.toneHz), t / length);
    double v = std::sin(phase);
    // Dividing by one plus the gain keeps the sum within -1..1: with a gain of 0.5 the peak is at
    // most 1.5 / 1.5.
    if (sample.overtoneGain > 0.0f)
      v = (v + double(sample.overtoneGain) * std::sin(phase * double(sample.overtoneRatio))) /
          (1.0 + double(sample.overtoneGain));
    // The phase is summed frame by frame because the pitch may change; computing it as hz times t
    // would bend a sweep's pitch wrongly. It advances after use, so the first frame starts at
    // phase 0.
    phase += 2.0 * M_PI * hz / rate;
    if (sample.noise > 0.0f) {
      seed = seed * 1664525u + 1013904223u;
      // The top 24 bits of the seed, divided by 2^23 and shifted down by 1, give a value from -1
      // to just below 1.
      const double white = double(seed >> 8) / double(1u << 23) - 1.0;
      // A one-pole low-pass: each frame moves a quarter of the way to the new white value. This
      // lowers the level, which is why the blend below doubles it and clamps it to -1..1.
      soft += 0.25 * (white - soft);
      v = (1.0 - double(sample.noise)) * v + double(sample.noise) * std::fmax(-1.0, std::fmin(1.0, 2.0 * soft));
    }
    double envelope = 1.0;
    // With an attack of 0.01 s the envelope is 0.5 at 5 ms. The decay counts from the end of the
    // attack, so it starts at 1 with no jump, and a decay of 0.2 s has fallen to about 0.37 at
    // 0.21 s. With neither, the envelope stays 1.
    if (sample.attack > 0.0f && t < double(sample.attack))
      envelope = t / double(sample.attack);
    else if (sample.decay > 0.0f)
      envelope = std::exp(-(t - double(sample.attack)) / double(sample.decay));
    const double left = length - t;
    // One frame's time is taken off so that the last frame, where left equals 1 / rate, comes out
    // as zero. The fade multiplies the decay rather than replacing it.
    if (left < release)
      envelope *= std::fmax(0.0, left - 1.0 / rate) / release;
    out[i] = v * envelope;
  }
  return out;
}

} // namespace

// Given PCM wins over everything, and its own length counts, not the frames field. After that
// silence wins over the tone, and a shaped tone over a plain one; a rate of zero or less leaves
// all frames at zero.
std::vector<int16_t> SampleFrames(const XabSample& sample) {
  if (!sample.pcm.empty())
    return sample.pcm;
  // A negative frame count gives an empty sample; without the test the cast to size_t would ask
  // for a huge vector.
  std::vector<int16_t> frames(size_t(sample.frames > 0 ? sample.frames : 0), 0);
  if (!sample.silence && sample.shaped && sample.rate > 0) {
    const std::vector<double> shape = ShapedTone(sample, frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
      const double v = shape[i] * double(sample.amplitude);
      // The clamp comes before the scaling because an amplitude above 1 would otherwise leave the
      // 16-bit range. Full scale is 32767 both ways, so -32768 does not occur in a rendered tone.
      frames[i] = int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0));
    }
  } else if (!sample.silence && sample.rate > 0) {
    for (size_t i = 0; i < frames.size(); ++i) {
      // Time comes from the frame index, so no rounding error builds up. A 441 Hz tone at 44100
      // frames per second repeats every 100 frames and peaks at frame 25.
      const double t = double(i) / double(sample.rate);
      const double v = std::sin(2.0 * M_PI * double(sample.toneHz) * t) * double(sample.amplitude);
      frames[i] = int16_t(std::lround(std::fmax(-1.0, std::fmin(1.0, v)) * 32767.0));
    }
  }
  return frames;
}

void WriteBank(const XabBank& bank, ChunkWriter& writer) {
  writer.SetType("xab");
  writer.AddChunk("header");
  writer.AddChunk("progdata");
  writer.AddChunk("wavedata");
  // Taken after the table stops growing.
  const size_t first = writer.Chunks().size() - 3;
  ChunkWriter::Bytes& header = writer.Chunks()[first].payload;
  ChunkWriter::Bytes& progdata = writer.Chunks()[first + 1].payload;
  ChunkWriter::Bytes& wavedata = writer.Chunks()[first + 2].payload;
  ChunkWriter::PutInt(header, int32_t(bank.samples.size()));
  ChunkWriter::PutInt(header, int32_t(bank.instruments.size()));
  ChunkWriter::PutInt(header, int32_t(bank.programs.size()));
  // The header's numbers and the progdata records are written in step: samples, then instrument
  // zones, then program zones. A change of order in one needs the same change in the other.
  for (size_t s = 0; s < bank.samples.size(); ++s) {
    const XabSample& sample = bank.samples[s];
    ChunkWriter::PutInt(header, int32_t(s));
    AudioSampleRecord record;
    record.miNameOffset = writer.AddString(sample.name);
    // A byte offset, taken before this sample's frames are appended. If the first sample has 100
    // frames, the second starts at 200.
    record.miDataOffset = int32_t(wavedata.size());
    const std::vector<int16_t> frames = SampleFrames(sample);
    record.miNumFrames = int32_t(frames.size());
    record.miSampleRate = sample.rate;
    record.miLoopFlag = sample.loop ? 1 : 0;
    record.miLoopStart = sample.loopStart;
    record.miLoopEnd = sample.loopEnd;
    PutRecord(progdata, record);
    for (int16_t frame : frames) {
      // Low byte first, whatever the host's byte order: -2 becomes 0xFE, 0xFF.
      wavedata.push_back(static_cast<unsigned char>(uint16_t(frame) & 0xff));
      wavedata.push_back(static_cast<unsigned char>(uint16_t(frame) >> 8));
    }
  }
  for (size_t i = 0; i < bank.instruments.size(); ++i) {
    const XabInstrument& instrument = bank.instruments[i];
    ChunkWriter::PutInt(header, int32_t(i));
    ChunkWriter::PutInt(header, writer.AddString(instrument.name));
    ChunkWriter::PutInt(header, int32_t(instrument.zones.size()));
    // Zone numbers restart at 0 for each instrument; the number goes to the header, the record
    // itself to progdata.
    for (size_t z = 0; z < instrument.zones.size(); ++z) {
      ChunkWriter::PutInt(header, int32_t(z));
      PutRecord(progdata, instrument.zones[z]);
    }
  }
  for (size_t p = 0; p < bank.programs.size(); ++p) {
    const XabProgram& program = bank.programs[p];
    ChunkWriter::PutInt(header, int32_t(p));
    ChunkWriter::PutInt(header, 0); // not read
    ChunkWriter::PutInt(header, writer.AddString(program.name));
    ChunkWriter::PutInt(header, int32_t(program.zones.size()));
    for (size_t n = 0; n < program.zones.size(); ++n) {
      ChunkWriter::PutInt(header, int32_t(n));
      PutRecord(progdata, program.zones[n]);
    }
  }
}

ChunkWriter::Bytes BuildBank(const XabBank& bank) {
  ChunkWriter writer;
  WriteBank(bank, writer);
  return writer.Build();
}

// Adds to whatever the bank already holds. On failure the items from earlier lines remain in it,
// so a caller should drop the bank, as main does.
bool ParseBankDescription(std::istream& in, XabBank& bank, std::string& error) {
  // Which kind of item the next zone line belongs to. A sample line does not change it, so samples
  // may stand between an instrument and its zones.
  enum { kNone, kInstrument, kProgram } owner = kNone;
  DescriptionLines lines(in);
  std::string keyword;
  std::istringstream words;
  while (lines.Next(keyword, words)) {
    auto fail = [&](const std::string& what) { return lines.Fail(error, what); };
    std::string key, value;
    if (keyword == "sample") {
      XabSample sample;
      if (!(words >> sample.name))
        return fail("sample needs a name");
      while (words >> key) {
        if (key == "rate" || key == "frames") {
          if (!(words >> value) || !ParseInt(value, key == "rate" ? sample.rate : sample.frames))
            return fail(key + " needs an integer");
        } else if (key == "tone") {
          std::string amplitude;
          if (!(words >> value >> amplitude) || !ParseFloat(value, sample.toneHz) ||
              !ParseFloat(amplitude, sample.amplitude))
            return fail("tone needs a frequency and an amplitude");
          // The later of "tone" and "silence" on a line decides. The shaping words leave this flag
          // alone, so they are heard only together with a tone.
          sample.silence = false;
        } else if (key == "sweep" || key == "attack" || key == "decay" || key == "noise") {
          float* field = key == "sweep" ? &sample.sweepHz : key == "attack" ? &sample.attack
                       : key == "decay" ? &sample.decay : &sample.noise;
          const float most = key == "noise" ? 1.0f : key == "sweep" ? 24000.0f : 60.0f;
          // Zero is refused because in these fields it means the effect is absent. Writing the
          // test as not above 0 also turns away a NaN.
          if (!(words >> value) || !ParseFloat(value, *field) || !(*field > 0.0f) || *field > most)
            return fail(key + " needs a number above 0 and at most " + std::to_string(int(most)));
          sample.shaped = true;
        } else if (key == "overtone") {
          std::string gain;
          if (!(words >> value >> gain) || !ParseFloat(value, sample.overtoneRatio) ||
              !ParseFloat(gain, sample.overtoneGain) || !(sample.overtoneRatio > 0.0f) ||
              sample.overtoneRatio > 16.0f || !(sample.overtoneGain > 0.0f) || sample.overtoneGain > 1.0f)
            return fail("overtone needs a ratio above 0 and at most 16 and a gain above 0 and at most 1");
          sample.shaped = true;
        } else if (key == "silence") {
          sample.silence = true;
        } else if (key == "loop") {
          std::string end;
          if (!(words >> value >> end) || !ParseInt(value, sample.loopStart) ||
              !ParseInt(end, sample.loopEnd))
            return fail("loop needs a start and an end frame");
          sample.loop = true;
        } else {
          return fail("unknown sample field \"" + key + "\"");
        }
      }
      // Added only after the whole line was understood, so a bad line leaves no half-filled sample
      // behind.
      bank.samples.push_back(sample);
    } else if (keyword == "instrument" || keyword == "program") {
      std::string name;
      if (!(words >> name))
        return fail(keyword + " needs a name");
      if (keyword == "instrument") {
        bank.instruments.push_back(XabInstrument{name, {}});
        owner = kInstrument;
      } else {
        bank.programs.push_back(XabProgram{name, {}});
        owner = kProgram;
      }
    } else if (keyword == "zone" && owner == kInstrument) {
      AudioInstrumentZoneRecord zone;
      if (!(words >> key >> value) || key != "sample")
        return fail("an instrument zone starts with \"sample <name>\"");
      zone.miSampleIndex = IndexOf(bank.samples, value);
      if (zone.miSampleIndex < 0)
        return fail("unknown sample \"" + value + "\"");
      while (words >> key) {
        const ZoneField* field = nullptr;
        for (const ZoneField& f : kZoneFields)
          if (key == f.name)
            field = &f;
        if (field == nullptr)
          return fail("unknown zone field \"" + key + "\"");
        // For "root 60" this points at miRootKey inside the zone, and the four bytes of the
        // integer 60 are copied there. Fields the line does not name keep the record's defaults.
        unsigned char* at = reinterpret_cast<unsigned char*>(&zone) + field->offset;
        int32_t i = 0;
        float f = 0.0f;
        if (!(words >> value) || !(field->isFloat ? ParseFloat(value, f) : ParseInt(value, i)))
          return fail(key + " needs a value");
        if (field->isFloat)
          std::memcpy(at, &f, 4);
        else
          std::memcpy(at, &i, 4);
      }
      // The owner is set only after an instrument was added, so back() has an element here; the
      // same holds for programs below.
      bank.instruments.back().zones.push_back(zone);
    } else if (keyword == "zone" && owner == kProgram) {
      AudioProgramZoneRecord zone;
      if (!(words >> key >> value) || key != "instrument")
        return fail("a program zone starts with \"instrument <name>\"");
      zone.miInstrumentIndex = IndexOf(bank.instruments, value);
      if (zone.miInstrumentIndex < 0)
        return fail("unknown instrument \"" + value + "\"");
      while (words >> key) {
        // Picks the member the word stands for, so one parse below serves all four; a null pointer
        // marks an unknown word.
        int32_t* target = key == "keylo" ? &zone.miKeyLo : key == "keyhi" ? &zone.miKeyHi
                        : key == "vello" ? &zone.miVelLo : key == "velhi" ? &zone.miVelHi : nullptr;
        if (target == nullptr)
          return fail("unknown program zone field \"" + key + "\"");
        if (!(words >> value) || !ParseInt(value, *target))
          return fail(key + " needs an integer");
      }
      bank.programs.back().zones.push_back(zone);
    } else if (keyword == "zone") {
      return fail("a zone before any instrument or program");
    } else {
      return fail("unknown keyword \"" + keyword + "\"");
    }
  }
  return true;
}

} // namespace vixtools
