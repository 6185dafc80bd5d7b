// The effects bank heard through the game's mixer: every effect is a shaped
// sound (it swells in, dies away and has fallen silent before its sample
// ends), not a tone held at one level and cut, and it stands above the
// music: its loudest 10 ms are at least twice as loud (root mean square) as
// each music loop over its first three seconds. And every sound of the
// characters, enemies and pickups is heard over the music from where the
// game listens: the game camera, through the level's distance model. 1_1's
// fire is heard near it and not across the level.
#include "data_check_testing.h"
#include "played_level.h"

#include "common/archetypes/WorldController.h"
#include "common/components/audio/AudioEffectComponent.h"
#include "common/components/audio/AudioEffectData.h"
#include "common/components/camera/CameraComponent.h"
#include "common/components/camera/CameraMovable.h"
#include "common/components/control/SimpleMovable.h"
#include "pkg/ent/archetype.h"
#include "pkg/ent/archetypeasset.h"
#include "vix/asset/Asset.h"

#include "vix/kernel/string_pool.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/aud/audiostream.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100; // the mixer's
constexpr int kWindow = kRate / 100;

// Renders stereo frames from the mixer.
std::vector<float> Render(vix::lev2::AudioDeviceFMOD& device, int frames) {
  std::vector<float> out(size_t(frames) * 2, 0.0f);
  for (int at = 0; at < frames; at += 512)
    device.GetMixSystem().Render(out.data() + size_t(at) * 2, std::min(512, frames - at));
  return out;
}

// The root mean square of each 10 ms window.
std::vector<double> Windows(const std::vector<float>& stereo) {
  std::vector<double> rms;
  for (size_t from = 0; from + size_t(kWindow) * 2 <= stereo.size(); from += size_t(kWindow) * 2) {
    double sum = 0;
    for (size_t i = from; i < from + size_t(kWindow) * 2; ++i)
      sum += double(stereo[i]) * stereo[i];
    rms.push_back(std::sqrt(sum / double(kWindow * 2)));
  }
  return rms;
}

double Whole(const std::vector<float>& stereo) {
  double sum = 0;
  for (float v : stereo)
    sum += double(v) * v;
  return std::sqrt(sum / double(stereo.size()));
}

// The root mean square of the loudest music loop over its first three
// seconds, played whole through the mixer; `top` gets the loudest 10 ms of
// any loop.
double LoudestMusic(vix::lev2::AudioDeviceFMOD& device, double* top = nullptr) {
  double loudest = 0.0;
  for (const char* name : {"data://audio/streams/music/menu.wav", "data://audio/streams/music/world1.wav"}) {
    SCOPED_TRACE(name);
    vix::lev2::AudioStream stream;
    EXPECT_TRUE(device.DoLoadStream(&stream, name));
    vix::lev2::AudioStreamHandle playing = device.PlayStream(&stream);
    EXPECT_NE(playing, nullptr);
    if (playing == nullptr)
      continue;
    const std::vector<float> heard = Render(device, 3 * kRate);
    const double rms = Whole(heard);
    EXPECT_GT(rms, 0.01) << "the music is silent";
    loudest = std::max(loudest, rms);
    if (top != nullptr)
      for (double window : Windows(heard))
        *top = std::max(*top, window);
    device.StopStream(playing);
    Render(device, 2048);
    device.Update(0.05f);
    device.DestroyStream(&stream);
  }
  return loudest;
}

TEST(SampleSounds, EffectsAreShapedAndStandAboveTheMusic) {
  datacheck::Window();
  vix::lev2::AudioDeviceFMOD device(false);
  vix::lev2::AudioDevice* previous = vix::lev2::AudioDevice::ReplaceDevice(&device);

  const double loudestMusic = LoudestMusic(device);

  vix::lev2::AudioBank bank;
  bank.SetName(vix::AddPooledString("data://audio/banks/effects"));
  ASSERT_TRUE(device.LoadBank(&bank));
  int effects = 0;
  for (const char* name : {"jump", "land", "attack", "hurt", "skull_pickup", "salvage_pickup", "item_pickup", "gong"}) {
    SCOPED_TRACE(name);
    const vix::lev2::AudioProgram* program = bank.FindProgram(vix::AddPooledString(name));
    ASSERT_NE(program, nullptr);
    vix::lev2::AudioInstrumentPlayParam params;
    params.miNote = 60;
    params.miVelocity = 127; // as the entities play them
    ASSERT_NE(device.PlaySound(program, params), nullptr);
    const std::vector<double> rms = Windows(Render(device, kRate)); // a second: longer than any effect
    device.Update(0.05f);
    const auto top = std::max_element(rms.begin(), rms.end());
    ASSERT_GT(*top, 0.0) << "silent";
    // Where it sounds: the windows above a thousandth of the top.
    size_t last = rms.size();
    while (last > 0 && rms[last - 1] < *top * 1e-3)
      --last;
    ASSERT_GE(last, 4u) << "shorter than 40 ms";
    const size_t peakAt = size_t(top - rms.begin());
    EXPECT_LE(peakAt, last / 3) << "the loudest moment comes late: no attack and decay";
    EXPECT_LT(rms[last - 1], *top * 0.2) << "held at one level to its end (" << rms[last - 1] << " of " << *top << ")";
    EXPECT_LT(rms[(peakAt + last) / 2], *top * 0.7) << "it does not die away";
    EXPECT_GE(*top, 2.0 * loudestMusic) << "not above the music (" << *top << " against " << loudestMusic << ")";
    ++effects;
  }
  EXPECT_EQ(effects, 8);
  device.DestroyBank(&bank);
  vix::lev2::AudioDevice::ReplaceDevice(previous);
}

// Where the game places what it hears: the listener at the game camera, the
// distance model the level's audio manager gives the device.
struct Hearing {
  std::string level;
  float distance; // from the camera to the lead
  float scale, min, max, power;
};

// The loudest 10 ms of a program of the effects bank heard for a second from
// `distance` away through the mixer, with the distance model given, as the
// game runs its frames: the sound placed, the device's update, a frame's
// mixing.
double HeardFrom(vix::lev2::AudioDeviceFMOD& device, const vix::lev2::AudioProgram& program, int note, int velocity,
                 const Hearing& hearing) {
  device.SetDistanceScale(hearing.scale);
  device.SetDistanceMin(hearing.min);
  device.SetDistanceMax(hearing.max);
  device.SetDistanceAttenPower(hearing.power);
  device.SetListener({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
  vix::lev2::AudioInstrumentPlayParam params;
  params.miNote = note;
  params.miVelocity = velocity;
  params.mbEnable3D = true;
  vix::lev2::AudioInstrumentPlayback* playback = device.PlaySound(&program, params);
  EXPECT_NE(playback, nullptr);
  if (playback == nullptr)
    return 0.0;
  std::vector<float> heard;
  for (int frame = 0; frame < 30; ++frame) {
    device.DoSetSoundSpatial(playback, {0.0f, 0.0f, hearing.distance});
    device.Update(1.0f / 30.0f);
    const std::vector<float> part = Render(device, kRate / 30);
    heard.insert(heard.end(), part.begin(), part.end());
  }
  playback->Stop();
  Render(device, 2048);
  device.Update(0.05f);
  const std::vector<double> rms = Windows(heard);
  return *std::max_element(rms.begin(), rms.end());
}

// Every sound of the characters, enemies and pickups as the player hears it
// from the game camera of each level: made by the lead, from as far as the
// camera, at rest after the level's opening, stands from whichever of the
// team leads (the farthest: the level's distance model is the same for
// all), at its own note and velocity, through the per-frame voice
// update and the distance model the level sets. Its loudest 10 ms stand a
// quarter above the music's loudest 10 ms: the player hears it over the
// music at any moment.
TEST(SampleSounds, EveryEntitySoundIsHeardAboveTheMusicFromTheGameCamera) {
  std::vector<Hearing> hearings;
  for (const char* level : {"levels/1/0/1_0", "levels/1/1/1_1", "levels/1/7/1_7", "levels/2/1/2_1"}) {
    std::optional<Hearing> farthest;
    for (int leader = 0; leader < 4; ++leader) {
      SCOPED_TRACE(level);
      datacheck::PlayedLevel played(level, {}, leader);
      tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
      ASSERT_NE(world, nullptr);
      vix::ent::Entity* lead = datacheck::Leader(*world);
      const auto* camera = played.Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
      ASSERT_TRUE(lead != nullptr && camera != nullptr);
      const std::string heard = std::string(level) + " led by " + lead->GetName().c_str();
      // The camera come to rest behind the lead after the opening (its eye
      // springs back from the cinematic's for some seconds): the distance
      // it keeps in play.
      auto away = [&] { return (camera->GetEye() - lead->GetPosition()).Mag(); };
      float was = away();
      for (int second = 0; second < 20; ++second) {
        played.Frames(30);
        const float now = away();
        if (std::fabs(now - was) < 1.0f)
          break;
        was = now;
      }
      const vix::TVector3<float> d = camera->GetEye() - lead->GetPosition();
      const vix::lev2::AudioDevice* game = vix::lev2::AudioDevice::GetDevice();
      if (!farthest || d.Mag() > farthest->distance)
        farthest = Hearing{heard, d.Mag(), game->GetDistanceScale(), game->GetDistanceMin(), game->GetDistanceMax(),
                           game->GetDistanceAttenPower()};
    }
    hearings.push_back(*farthest);
  }

  datacheck::Window();
  vix::lev2::AudioDeviceFMOD device(false);
  vix::lev2::AudioDevice* previous = vix::lev2::AudioDevice::ReplaceDevice(&device);
  double music = 0.0;
  LoudestMusic(device, &music);
  std::map<std::string, std::unique_ptr<vix::lev2::AudioBank>> banks; // this mixer's, by name
  int sounds = 0;
  for (const std::string& name : datacheck::DataFiles("archetypes", ".qsx")) {
    vix::ent::ArchetypeAsset* asset = nullptr;
    datacheck::Printed([&] { asset = vix::asset::LoadAsset<vix::ent::ArchetypeAsset>(("data://" + name).c_str()); });
    ASSERT_TRUE(asset != nullptr && asset->GetArchetype() != nullptr) << name;
    const auto* audio = asset->GetArchetype()->GetComponentDataTable().GetTypedData<tolv::ent::AudioEffectComponentData>();
    if (audio == nullptr)
      continue;
    for (const auto& [key, value] : audio->GetSoundMap()) {
      const auto* single = dynamic_cast<const tolv::ent::AudioEffectPlayData*>(value);
      if (single == nullptr || !single->mbEnable3D)
        continue;
      SCOPED_TRACE(name + " \"" + key.c_str() + "\"");
      auto bank = audio->GetBankMap().find(single->mBankName);
      ASSERT_TRUE(bank != audio->GetBankMap().end() && bank->second != nullptr);
      std::unique_ptr<vix::lev2::AudioBank>& ours = banks[bank->second->GetName().c_str()];
      if (ours == nullptr) {
        ours = std::make_unique<vix::lev2::AudioBank>();
        ours->SetName(bank->second->GetName());
        ASSERT_TRUE(device.LoadBank(ours.get()));
      }
      const vix::lev2::AudioProgram* program = ours->FindProgram(single->mProgramName);
      ASSERT_NE(program, nullptr);
      for (const Hearing& hearing : hearings) {
        SCOPED_TRACE(hearing.level);
        const double top = HeardFrom(device, *program, single->miNote, single->miVelocity, hearing);
        EXPECT_GE(top, 1.25 * music) << "drowned by the music " << hearing.distance << " units away (" << top
                                     << " against the music's " << music << ")";
      }
      ++sounds;
    }
  }
  EXPECT_GT(sounds, 20);
  for (auto& [name, bank] : banks)
    device.DestroyBank(bank.get());
  vix::lev2::AudioDevice::ReplaceDevice(previous);
}

// 1_1's fire crackles every second and a half while it burns. From the game
// camera over the lead stood at points of the level's route (its start, the
// signal post, the gong, the grunt's place, beside the fire, the exit), each
// crackle is heard through the mixer and the level's distance model: beside
// the fire its loudest 10 ms are at least half the music's loudest 10 ms
// (six decibels down at the most: heard with the music); from a lead more
// than kFar units from the fire they are under a quarter of the music's
// (twelve decibels down: under the music, not a hiss across the level).
TEST(SampleSounds, TheFireIsHeardNearItAndNotAcrossTheLevel) {
  constexpr float kNear = 250.0f, kFar = 1000.0f;
  struct Point {
    const char* name;
    vix::TVector3<float> at;
  };
  const Point route[] = {{"the start", {-700.0f, 0.0f, -700.0f}}, {"the signal post", {-450.0f, 0.0f, -380.0f}},
                         {"the gong", {-300.0f, 0.0f, -130.0f}},  {"the grunt's place", {100.0f, 0.0f, -20.0f}},
                         {"beside the fire", {150.0f, 0.0f, 650.0f - kNear}}, {"the exit", {600.0f, 150.0f, 600.0f}}};
  std::vector<std::pair<std::string, Hearing>> hearings;
  vix::TVector3<float> fire;
  int note = 60, velocity = 127;
  {
    datacheck::PlayedLevel played("levels/1/1/1_1");
    tolv::WorldControllerInst* world = played.WorldAfterTheOpening();
    ASSERT_NE(world, nullptr);
    datacheck::Printed([&] { world->PauseAllEnemies(true); });
    vix::ent::Entity* lead = datacheck::Leader(*world);
    vix::ent::Entity* burning = played.Find("fire");
    auto* game = played.Find("world")->GetTypedComponent<tolv::ent::CameraMovableInst>();
    const auto* camera = played.Find("world")->GetTypedComponent<tolv::ent::CameraComponentInst>();
    ASSERT_TRUE(lead != nullptr && burning != nullptr && game != nullptr && camera != nullptr);
    fire = burning->GetPosition();
    const auto* audio = burning->GetTypedComponent<tolv::ent::AudioEffectComponentInst>();
    ASSERT_NE(audio, nullptr);
    const auto& sounds = audio->GetEffectData()->GetSoundMap();
    const auto crackle = sounds.find(vix::AddPooledString("crackle"));
    ASSERT_NE(crackle, sounds.end());
    const auto* single = dynamic_cast<const tolv::ent::AudioEffectPlayData*>(crackle->second);
    ASSERT_NE(single, nullptr);
    note = single->miNote;
    velocity = single->miVelocity;
    for (const Point& point : route) {
      datacheck::Stand(lead, point.at + vix::TVector3<float>(0.0f, 10.0f, 0.0f), 0.0f);
      game->mbPlaced = false;
      played.Frames(2);
      const vix::lev2::AudioDevice* device = vix::lev2::AudioDevice::GetDevice();
      hearings.emplace_back(point.name, Hearing{"levels/1/1/1_1", (camera->GetEye() - fire).Mag(),
                                                device->GetDistanceScale(), device->GetDistanceMin(),
                                                device->GetDistanceMax(), device->GetDistanceAttenPower()});
      hearings.back().first += " (" + std::to_string(int(datacheck::Flat(lead->GetPosition(), fire))) + " units away)";
    }
  }
  datacheck::Window();
  vix::lev2::AudioDeviceFMOD device(false);
  vix::lev2::AudioDevice* previous = vix::lev2::AudioDevice::ReplaceDevice(&device);
  double music = 0.0;
  LoudestMusic(device, &music);
  vix::lev2::AudioBank bank;
  bank.SetName(vix::AddPooledString("data://audio/banks/effects"));
  ASSERT_TRUE(device.LoadBank(&bank));
  const vix::lev2::AudioProgram* program = bank.FindProgram(vix::AddPooledString("crackle"));
  ASSERT_NE(program, nullptr);
  for (size_t i = 0; i < hearings.size(); ++i) {
    const double top = HeardFrom(device, *program, note, velocity, hearings[i].second);
    const float away = datacheck::Flat(route[i].at, fire);
    std::printf("the fire from the camera over %s: %.0f units from the eye, loudest 10 ms %.4f (the music's %.4f)\n",
                hearings[i].first.c_str(), double(hearings[i].second.distance), top, music);
    if (away <= kNear) {
      EXPECT_GE(top, 0.5 * music) << "the fire is not heard beside it, from " << hearings[i].first;
    }
    if (away > kFar) {
      EXPECT_LT(top, 0.25 * music) << "the fire is heard from " << hearings[i].first << ", "
                                   << hearings[i].second.distance << " units from the camera";
    }
  }
  device.DestroyBank(&bank);
  vix::lev2::AudioDevice::ReplaceDevice(previous);
}

} // namespace
