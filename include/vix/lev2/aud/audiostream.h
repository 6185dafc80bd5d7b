// Audio streams: long sounds (music, voice-over) played from ".mp3" or ".wav"
// files. A stream is an asset of the class "lev2::audiostream"; the device
// opens it when it loads and plays it through playback handles.
#pragma once

#include "vix/asset/Asset.h"
#include "vix/asset/FileAsset.h"

#include <cstdint>

namespace vix::lev2 {

class AudioStream : public rtti::RTTI<AudioStream, asset::Asset> {
public:
  static void Describe();

  void* GetDeviceData() const { return mpDeviceData; }
  void SetDeviceData(void* data) { mpDeviceData = data; }
  int GetNumChannels() const { return miNumChannels; }
  void SetNumChannels(int count) { miNumChannels = count; }

private:
  void* mpDeviceData = nullptr;
  int32_t miNumChannels = 0;
};

// Loader of ".mp3" and ".wav" files (tried in this order): answers the
// device's DoLoadStream; destroying hands the stream to DestroyStream.
class AudioStreamLoader : public asset::FileAssetLoader {
public:
  AudioStreamLoader();
  bool LoadAsset(asset::Asset* asset, const file::Path& path) override;
  void DestroyAsset(asset::Asset* asset) override;
};

} // namespace vix::lev2
