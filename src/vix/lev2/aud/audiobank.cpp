#include "vix/lev2/aud/audiobank.h"

#include "vix/file/chunkfile.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/mem/memmanager.h"

#include <cstdarg>
#include <cstdio>
#include "vix/kernel/stop_note.h"

VIX_RTTI_IMPLEMENT(vix::lev2::AudioBank, "lev2::audiobank");

namespace vix::lev2 {

namespace {

// Only the three chunks of a bank get memory: any other chunk name is
// refused by the container. Every buffer goes back when the reader ends,
// except "wavedata" once a complete read has handed it to the bank (which
// then clears the chunk's pointer), so a read that fails or stops part way
// gives back everything it took.
struct AudioBankChunkAllocator {
  void* Allocate(const PoolString& name, int length) {
    if (name == AddPooledLiteral("header") || name == AddPooledLiteral("progdata") ||
        name == AddPooledLiteral("wavedata"))
      return new unsigned char[size_t(length)];
    return nullptr;
  }
  void Release(const PoolString&, void* buffer) { delete[] static_cast<unsigned char*>(buffer); }
};

using BankReader = ChunkFileReader<AudioBankChunkAllocator>;

int32_t ReadValue(ChunkInputStream& stream) {
  int32_t value = 0;
  stream.GetItem(value);
  return value;
}

// The next record of "progdata", copied out of the buffer.
template <typename Record> void ReadRecord(ChunkInputStream& stream, Record& out) {
  const Record* item = stream.RefItem<Record>();
  std::memcpy(static_cast<void*>(&out), item, sizeof(Record));
}

// Reads the `count` zones of one instrument or program: each numbered in
// "header" (in order; a wrong number stops with `numberStop`, the reason of
// the stop) and copied out of "progdata" onto the end of `zones`.
// Answers the number of the first zone whose link (`linkOf`, an index into
// the bank's samples or instruments) is not inside 0..limit-1, which is then
// the last zone of `zones`; -1 when every link is.
template <typename Record, typename Zone, typename LinkOf>
int32_t ReadZones(ChunkInputStream& header, ChunkInputStream& progdata, int32_t count,
                  const char* numberStop, int32_t limit, vector<Zone>& zones, LinkOf linkOf) {
  for (int32_t iz = 0; iz < count; ++iz) {
    VIX_ASSERT_MSG(ReadValue(header) == iz, numberStop);
    Zone zone;
    ReadRecord<Record>(progdata, zone);
    zones.push_back(zone);
    if (linkOf(zone) < 0 || linkOf(zone) >= limit)
      return iz;
  }
  return -1;
}

} // namespace

void AudioBank::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised, not by static initialisers; they live as long as the class.
  static AudioBankLoader* sLoader = new AudioBankLoader();
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral("audio/banks/"));
  clazz->AddLoader(sLoader);
  clazz->SetAssetNamer(sNamer);
  clazz->RegisterTypeName("lev2::audiobank");
}

AudioBank::~AudioBank() { Clear(); }

void AudioBank::Clear() {
  miNumSamples = miNumInstruments = miNumPrograms = 0;
  mbLoaded = false;
  mSamples.clear();
  mInstruments.clear();
  mZones.clear();
  mPrograms.clear();
  mProgramZones.clear();
  mProgramTable.clear();
  delete[] mpWaveData;
  mpWaveData = nullptr;
}

AudioSample* AudioBank::GetSample(int index) {
  VIX_ASSERT_MSG(index >= 0 && index < miNumSamples, "invalid sample index");
  return &mSamples[size_t(index)];
}

const AudioInstrument& AudioBank::GetInstrument(int index) const {
  VIX_ASSERT(index >= 0 && index < miNumInstruments);
  return mInstruments[size_t(index)];
}

const AudioProgram& AudioBank::GetProgram(int index) const {
  VIX_ASSERT(index >= 0 && index < miNumPrograms);
  return mPrograms[size_t(index)];
}

AudioProgram* AudioBank::FindProgram(const PoolString& name) const {
  auto it = mProgramTable.lower_bound(name);
  if (it == mProgramTable.end() || (*it).first != name)
    return nullptr;
  return (*it).second;
}

bool AudioBank::Fail(const char* format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  vixprintf("ERROR: audio bank <%s>: %s\n", GetName().c_str() ? GetName().c_str() : "", text);
  Clear();
  return false;
}

bool AudioBank::Read() {
  Clear();
  file::Path path(GetName());
  path.SetExtension("xab");
  // A check of the bank's contents that stops the program names the bank.
  StopNote note(path.c_str());
  BankReader reader(path, "xab");
  if (!reader.IsLoaded())
    return false;

  ChunkInputStream* header = reader.GetChunk("header");
  ChunkInputStream* progdata = reader.GetChunk("progdata");
  ChunkInputStream* wavedata = reader.GetChunk("wavedata");
  if (header == nullptr || progdata == nullptr || wavedata == nullptr)
    return Fail("the chunks \"header\", \"progdata\" and \"wavedata\" are required");

  const int32_t S = ReadValue(*header);
  const int32_t I = ReadValue(*header);
  const int32_t P = ReadValue(*header);
  if (S < 0 || I < 0 || P < 0)
    return Fail("negative count (samples %d, instruments %d, programs %d)", S, I, P);

  // Samples.
  for (int32_t isamp = 0; isamp < S; ++isamp) {
    const int32_t itsamp = ReadValue(*header);
    VIX_ASSERT(itsamp==isamp);
    AudioSample sample;
    ReadRecord<AudioSampleRecord>(*progdata, sample);
    sample.mpData = static_cast<const unsigned char*>(wavedata->GetDataAt(sample.miDataOffset));
    sample.mpName = AddPooledString(reader.GetString(sample.miNameOffset)).c_str();
    if (sample.miNumFrames < 0 ||
        int64_t(sample.miDataOffset) + 2 * int64_t(sample.miNumFrames) > wavedata->milength)
      return Fail("sample %d: %d frames at %d run past \"wavedata\" (%d bytes)", isamp,
                  sample.miNumFrames, sample.miDataOffset, wavedata->milength);
    if (sample.miSampleRate <= 0)
      return Fail("sample %d: sample rate %d Hz", isamp, sample.miSampleRate);
    if (sample.miLoopFlag != 0)
      CheckLoop(isamp, sample);
    mSamples.push_back(sample);
  }

  // Instruments and their zones (zone links are kept as indices until every
  // record is in place).
  vector<int32_t> firstZone;
  for (int32_t ii = 0; ii < I; ++ii) {
    const int32_t iii = ReadValue(*header);
    VIX_ASSERT(iii==ii);
    AudioInstrument instrument;
    instrument.mpName = AddPooledString(reader.GetString(ReadValue(*header))).c_str();
    instrument.miNumZones = ReadValue(*header);
    if (instrument.miNumZones < 0)
      return Fail("instrument %d: negative zone count %d", ii, instrument.miNumZones);
    firstZone.push_back(int32_t(mZones.size()));
    const int32_t badZone = ReadZones<AudioInstrumentZoneRecord>(
        *header, *progdata, instrument.miNumZones, "Assertion itzone==iz failed", S, mZones,
        [](const AudioInstrumentZone& zone) { return zone.miSampleIndex; });
    if (badZone >= 0)
      return Fail("instrument %d zone %d: sample index %d outside 0..%d", ii, badZone,
                  mZones.back().miSampleIndex, S - 1);
    mInstruments.push_back(instrument);
  }

  // Programs and their zones.
  vector<int32_t> firstProgramZone;
  for (int32_t ii = 0; ii < P; ++ii) {
    const int32_t iii = ReadValue(*header);
    VIX_ASSERT(iii==ii);
    ReadValue(*header); // not used
    AudioProgram program;
    program.mName = AddPooledString(reader.GetString(ReadValue(*header)));
    program.miNumZones = ReadValue(*header);
    if (program.miNumZones < 0)
      return Fail("program %d: negative zone count %d", ii, program.miNumZones);
    firstProgramZone.push_back(int32_t(mProgramZones.size()));
    const int32_t badZone = ReadZones<AudioProgramZoneRecord>(
        *header, *progdata, program.miNumZones, "Assertion itzone==pz failed", I, mProgramZones,
        [](const AudioProgramZone& zone) { return zone.miInstrumentIndex; });
    if (badZone >= 0)
      return Fail("program %d zone %d: instrument index %d outside 0..%d", ii, badZone,
                  mProgramZones.back().miInstrumentIndex, I - 1);
    mPrograms.push_back(program);
  }

  // Every record is in place: resolve the links.
  for (AudioInstrumentZone& zone : mZones)
    zone.mpSample = &mSamples[size_t(zone.miSampleIndex)];
  for (AudioProgramZone& zone : mProgramZones)
    zone.mpInstrument = &mInstruments[size_t(zone.miInstrumentIndex)];
  for (int32_t ii = 0; ii < I; ++ii) {
    AudioInstrument& instrument = mInstruments[size_t(ii)];
    if (instrument.miNumZones > 0)
      instrument.mpZones = &mZones[size_t(firstZone[size_t(ii)])];
  }
  miNumSamples = S;
  miNumInstruments = I;
  miNumPrograms = P;
  for (int32_t ii = 0; ii < P; ++ii) {
    AudioProgram& program = mPrograms[size_t(ii)];
    if (program.miNumZones > 0)
      program.mpZones = &mProgramZones[size_t(firstProgramZone[size_t(ii)])];
    mProgramTable.insert(program.mName, &program);
  }
  // A complete read: the sample data is the bank's from now on.
  mpWaveData = wavedata->mpbase;
  wavedata->mpbase = nullptr;
  mbLoaded = true;
  return true;
}

void AudioBank::CheckLoop(int32_t index, AudioSampleRecord& sample) {
  const int32_t start = sample.miLoopStart, end = sample.miLoopEnd, frames = sample.miNumFrames;
  if (0 <= start && start <= end && end < frames)
    return;
  const char* name = GetName().c_str() ? GetName().c_str() : "";
  if (frames == 0 || start > end || start >= frames || end < 0) {
    sample.miLoopFlag = 0;
    vixprintf("WARNING: audio bank <%s>: sample %d: loop %d..%d outside its %d frames; it plays unlooped\n",
              name, index, start, end, frames);
    return;
  }
  sample.miLoopStart = start < 0 ? 0 : start;
  sample.miLoopEnd = end >= frames ? frames - 1 : end;
  vixprintf("WARNING: audio bank <%s>: sample %d: loop %d..%d outside its %d frames; it loops %d..%d\n", name,
            index, start, end, frames, sample.miLoopStart, sample.miLoopEnd);
}

AudioBankLoader::AudioBankLoader() { AddExtension(AddPooledLiteral(".xab")); }

bool AudioBankLoader::LoadAsset(asset::Asset* asset, const file::Path&) {
  MemoryTag tag("lev2::audiobank");
  AudioBank* bank = rtti::downcast<AudioBank*>(asset);
  return AudioDevice::GetDevice()->LoadBank(bank);
}

void AudioBankLoader::DestroyAsset(asset::Asset* asset) {
  AudioBank* bank = rtti::downcast<AudioBank*>(asset);
  AudioDevice::GetDevice()->DestroyBank(bank);
  bank->Clear();
}

} // namespace vix::lev2
