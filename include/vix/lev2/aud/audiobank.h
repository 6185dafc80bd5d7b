// Audio banks: 16-bit mono samples, instruments (named lists of zones mapping
// key ranges to a sample with tuning, filter and modulation) and programs
// (named lists of zones mapping key ranges to an instrument). A bank is an
// asset of the class "lev2::audiobank" read from an ".xab" chunk file (see
// audiobank_format.h); its records are copied out of the file into the
// structures below, their links resolved to pointers.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/FileAsset.h"
#include "vix/kernel/string_pool.h"
#include "vix/kernel/vixlut.h"
#include "vix/kernel/vixvector.h"
#include "vix/lev2/aud/audiobank_format.h"

#include <cstdint>

namespace vix::lev2 {

struct AudioSample : AudioSampleRecord {
  const char* mpName = nullptr;          // pooled
  const unsigned char* mpData = nullptr; // 2 x frames bytes of little-endian PCM, maybe unaligned
  void* mpDeviceSound = nullptr;         // the back end's sound

  // Frame i of the sample (0 .. frames-1).
  int16_t GetFrame(int32_t i) const {
    return int16_t(uint16_t(mpData[2 * i]) | uint16_t(mpData[2 * i + 1]) << 8);
  }
};

struct AudioInstrumentZone : AudioInstrumentZoneRecord {
  AudioSample* mpSample = nullptr;
};

struct AudioInstrument {
  const char* mpName = nullptr;            // pooled
  AudioInstrumentZone* mpZones = nullptr;  // null when there are none
  int32_t miNumZones = 0;
};

struct AudioProgramZone : AudioProgramZoneRecord {
  AudioInstrument* mpInstrument = nullptr;
};

struct AudioProgram {
  PoolString mName;
  AudioProgramZone* mpZones = nullptr; // null when there are none
  int32_t miNumZones = 0;
};

class AudioBank : public rtti::RTTI<AudioBank, asset::Asset> {
public:
  static void Describe();
  AudioBank() = default;
  ~AudioBank() override;
  AudioBank(const AudioBank&) = delete;
  AudioBank& operator=(const AudioBank&) = delete;

  int GetNumSamples() const { return miNumSamples; }
  int GetNumInstruments() const { return miNumInstruments; }
  int GetNumPrograms() const { return miNumPrograms; }
  bool IsLoaded() const { return mbLoaded; }

  // Stops the program with "invalid sample index" for an index outside the bank.
  AudioSample* GetSample(int index);
  const AudioInstrument& GetInstrument(int index) const;
  // Programs in file order.
  const AudioProgram& GetProgram(int index) const;
  // The program of exactly that name, or null.
  AudioProgram* FindProgram(const PoolString& name) const;

  // Reads the bank's file ("<asset name>.xab"): false with the bank unloaded
  // when the file does not exist, or (after an "ERROR: " line) when its
  // content breaks the format. Broken index checks stop the program. Loop
  // points outside their sample are mended with a "WARNING: " line.
  bool Read();
  // Drops everything read.
  void Clear();

private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Loop points outside the sample are clamped to it, or the sample plays
  // unlooped when nothing of the loop lies inside; either with a "WARNING: ".
  void CheckLoop(int32_t index, AudioSampleRecord& sample);

  int32_t miNumSamples = 0;
  int32_t miNumInstruments = 0;
  int32_t miNumPrograms = 0;
  bool mbLoaded = false;
  vector<AudioSample> mSamples;
  vector<AudioInstrument> mInstruments;
  vector<AudioInstrumentZone> mZones;
  vector<AudioProgram> mPrograms;
  vector<AudioProgramZone> mProgramZones;
  vixlut<PoolString, AudioProgram*> mProgramTable;
  unsigned char* mpWaveData = nullptr;
};

// Loader of ".xab" files: loads through the device's LoadBank and answers
// its result; destroying hands the bank to the device's DestroyBank.
class AudioBankLoader : public asset::FileAssetLoader {
public:
  AudioBankLoader();
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset* asset) override;
};

} // namespace vix::lev2
