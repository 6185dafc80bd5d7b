/*
 * Connects stream assets to the audio device. Describe gives the asset class its loader and namer,
 * and the loader passes each load and destroy on to the current AudioDevice without opening the
 * file itself. A device must therefore exist before the first stream is loaded.
 */
#include "vix/lev2/aud/audiostream.h"

#include "vix/lev2/aud/audiodevice.h"
#include "vix/mem/memmanager.h"

VIX_RTTI_IMPLEMENT(vix::lev2::AudioStream, "lev2::audiostream");

namespace vix::lev2 {

void AudioStream::Describe() {
  asset::AssetClass* clazz = GetClassStatic();
  // Made when the classes are initialised, not by static initialisers; they live as long as the class.
  static AudioStreamLoader* sLoader = new AudioStreamLoader();
  static asset::FileAssetNamer* sNamer = new asset::FileAssetNamer(AddPooledLiteral("audio/streams/"));
  clazz->AddLoader(sLoader);
  clazz->SetAssetNamer(sNamer);
  clazz->RegisterTypeName("lev2::audiostream");
}

AudioStreamLoader::AudioStreamLoader() {
  AddExtension(AddPooledLiteral(".mp3"));
  AddExtension(AddPooledLiteral(".wav"));
}

bool AudioStreamLoader::LoadAsset(asset::Asset* asset, const file::Path& path) {
  MemoryTag tag("lev2::audiostream");
  AudioStream* stream = rtti::downcast<AudioStream*>(asset);
  return AudioDevice::GetDevice()->DoLoadStream(stream, PieceString(path.c_str()));
}

void AudioStreamLoader::DestroyAsset(asset::Asset* asset) {
  // The device that loaded a stream should also destroy it: AudioDeviceNULL, for one, casts the
  // stream's device data to its own type.
  AudioDevice::GetDevice()->DestroyStream(rtti::downcast<AudioStream*>(asset));
}

} // namespace vix::lev2
