// The life of the mixer's channels under the device: end notices counted
// against the playback that played, streams never taken, gain ramps at start
// and stop, the output limited to full scale, pitch and loop seams, and the
// clock of a lost output.
#include "aud_mixer_testing.h"

#include "testing/temp_folder.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/mem/memmanager.h"
#include "wav_description.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace vix::lev2;
using namespace mixtest;
using plat::mix::MixChannelId;
using plat::mix::MixSystem;

namespace {

MixChannelId VoiceChannel(const AudioInstrumentPlayback* pb, int voice) {
  return MixChannelId(reinterpret_cast<uintptr_t>(pb->GetChannel(voice)));
}

// Every slot's active count is the number of its voices the mixer still plays.
void ExpectCountsMatchTheMixer(AudioDeviceFMOD& device, const std::string& where) {
  for (int i = 0; i < AudioDevice::kmaxplaybacks; ++i) {
    const AudioInstrumentPlayback& pb = device.GetPlayback(i);
    int live = 0;
    for (int v = 0; v < pb.GetNumVoices(); ++v) {
      bool playing = false;
      const MixChannelId id = VoiceChannel(&pb, v);
      if (id != 0 && device.GetMixSystem().IsPlaying(id, playing) == plat::mix::kMixOk && playing)
        ++live;
    }
    EXPECT_EQ(pb.GetActiveCount(), live) << where << ", slot " << i;
  }
}

int BusySlots(AudioDeviceFMOD& device) {
  int busy = 0;
  for (int i = 0; i < AudioDevice::kmaxplaybacks; ++i)
    busy += device.GetPlayback(i).GetActiveCount() != 0 ? 1 : 0;
  return busy;
}

class Channels : public ::testing::Test {
protected:
  void TearDown() override {
    for (auto& bank : mBanks)
      mDevice.DestroyBank(bank.loaded.bank.get());
    for (auto& stream : mStreams)
      mDevice.DestroyStream(stream.get());
  }
  AudioProgram* Bank(bool loop, int frames = 4400, const AudioInstrumentZoneRecord& zone = {}) {
    mBanks.push_back(MakeBank(mDevice, {zone}, loop, frames));
    return mBanks.back().program;
  }
  AudioStream* Stream(const std::string& name, int frames) {
    vixtools::WavDescription d;
    d.AddTone(441.0f, 0.5f, frames);
    audtest::WriteFile(name, vixtools::BuildSound(d));
    mStreams.push_back(std::make_unique<AudioStream>());
    AudioStream* stream = mStreams.back().get();
    audtest::CaptureOutput(
        [&] { EXPECT_TRUE(mDevice.DoLoadStream(stream, (audtest::DataFolder() + name).c_str())); });
    return stream;
  }

  AudioDeviceFMOD mDevice{false};
  std::vector<MixerBank> mBanks;
  std::vector<std::unique_ptr<AudioStream>> mStreams;
};

// The frame orders of a game: a one-shot that ends, a voice taken by a 17th,
// a scene's ResetPlaybacks, and a stop followed by a play, each followed by
// a play before the next Update. Run for many rounds, every slot's count
// follows its own voices and every slot is free once they end.
TEST_F(Channels, EndNoticesCountAgainstThePlaybackThatPlayed) {
  AudioProgram* oneShot = Bank(false, 441);
  AudioProgram* loop = Bank(true, 4400);
  struct Order {
    const char* name;
    std::function<void()> round;
  };
  std::vector<AudioInstrumentPlayback*> playing;
  auto stopAll = [&] {
    for (AudioInstrumentPlayback* pb : playing)
      mDevice.StopSound(pb);
    playing.clear();
  };
  const Order orders[] = {
      {"a one-shot ends",
       [&] {
         mDevice.PlaySound(oneShot, Note(60));
         mDevice.Update(0.0f);
         Render(mDevice, 1000); // past its end
         mDevice.PlaySound(oneShot, Note(60));
         Render(mDevice, 1000);
       }},
      {"a 17th voice takes one",
       [&] {
         for (int i = 0; i < 17; ++i)
           playing.push_back(mDevice.PlaySound(loop, Note(60)));
         Render(mDevice, 512);
         mDevice.Update(0.0f);
         ExpectCountsMatchTheMixer(mDevice, "after the taking");
         stopAll();
       }},
      {"the scene resets",
       [&] {
         mDevice.PlaySound(loop, Note(60));
         mDevice.Update(0.0f);
         mDevice.ResetPlaybacks();
         playing.push_back(mDevice.PlaySound(loop, Note(60)));
         mDevice.Update(0.0f);
         ExpectCountsMatchTheMixer(mDevice, "after the reset");
         stopAll();
       }},
      {"a stop, then a play",
       [&] {
         AudioInstrumentPlayback* a = mDevice.PlaySound(loop, Note(60));
         mDevice.Update(0.0f);
         mDevice.StopSound(a);
         playing.push_back(mDevice.PlaySound(loop, Note(60)));
         mDevice.Update(0.0f);
         EXPECT_EQ(a->GetActiveCount(), 0);
         EXPECT_EQ(playing.back()->GetActiveCount(), 1);
         stopAll();
       }},
  };
  for (const Order& order : orders) {
    SCOPED_TRACE(order.name);
    for (int round = 0; round < 30; ++round) {
      order.round();
      mDevice.Update(0.0f);
      ExpectCountsMatchTheMixer(mDevice, "round " + std::to_string(round));
    }
    Render(mDevice, 2000);
    mDevice.Update(0.0f);
    EXPECT_EQ(BusySlots(mDevice), 0);
    for (int i = 0; i < MixSystem::kMaxChannels; ++i) {
      MixChannelId id = 0;
      EXPECT_NE(mDevice.GetMixSystem().GetChannel(i, id), plat::mix::kMixOk) << "channel " << i << " still plays";
    }
  }
}

TEST_F(Channels, StopSoundSilencesWhatItNames) {
  AudioProgram* loop = Bank(true);
  AudioInstrumentPlayback* a = mDevice.PlaySound(loop, Note(60));
  mDevice.Update(0.0f);
  Render(mDevice, 1000);
  mDevice.StopSound(a);
  AudioInstrumentPlayback* b = mDevice.PlaySound(loop, Note(67)); // same frame, same channel index
  mDevice.Update(0.0f);
  ASSERT_EQ(b->GetActiveCount(), 1);
  mDevice.StopSound(b);
  mDevice.Update(0.0f);
  const auto out = Render(mDevice, 2000);
  EXPECT_EQ(Peak(std::vector<float>(out.begin() + 2 * kRamp, out.end())), 0.0);
  EXPECT_EQ(BusySlots(mDevice), 0);
}

#if !defined(VIX_SYSTEM_ALLOCATOR)
// A channel's end may be reported after the level whose memory was current
// when it started is gone: the voice record the channel reports to is not
// made in that memory.
TEST_F(Channels, AVoicesRecordIsNotInTheLevelsMemory) {
  AudioInstrumentPlayback* pb = mDevice.PlaySound(Bank(false), Note(60));
  mDevice.Update(0.0f);
  const MixChannelId id = VoiceChannel(pb, 0);
  ASSERT_NE(id, 0u);
  void* record = nullptr;
  ASSERT_EQ(mDevice.GetMixSystem().GetUserData(id, record), plat::mix::kMixOk);
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(vix::IsManagedMemory(record));
}
#endif

TEST_F(Channels, StreamsAreNeverTakenByEffects) {
  AudioStream* music = Stream("Music/keep.wav", kRate / 2);
  AudioStreamHandle handle = mDevice.PlayStream(music);
  ASSERT_NE(handle, nullptr);
  AudioProgram* loop = Bank(true);
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(mDevice.PlaySound(loop, Note(60))->GetActiveCount(), 1) << i;
  Render(mDevice, 4410);
  mDevice.Update(0.0f);
  EXPECT_NEAR(mDevice.GetStreamTime(handle), 0.1f, 0.002f); // still playing, on time
  EXPECT_EQ(BusySlots(mDevice), MixSystem::kMaxChannels - 1);
  mDevice.StopStream(handle);
}

TEST_F(Channels, WithAStreamOnEveryChannelAnEffectStaysSilent) {
  AudioStream* music = Stream("Music/every.wav", kRate / 2);
  std::vector<AudioStreamHandle> handles;
  for (int i = 0; i < MixSystem::kMaxChannels; ++i)
    handles.push_back(mDevice.PlayStream(music));
  AudioStreamHandle extra = nullptr;
  const std::string out = audtest::CaptureOutput([&] { extra = mDevice.PlayStream(music); });
  EXPECT_EQ(extra, nullptr);
  EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
  AudioInstrumentPlayback* pb = mDevice.PlaySound(Bank(true), Note(60));
  EXPECT_EQ(pb->GetActiveCount(), 0);
  mDevice.Update(0.0f);
  for (AudioStreamHandle h : handles)
    EXPECT_GE(mDevice.GetStreamTime(h), 0.0f);
}

// A stream set to its very end ends there, reading nothing past its data
// (80 ms: its data ends on an allocation boundary, where a read past it shows).
TEST_F(Channels, AStreamSetToItsEndEndsThere) {
  AudioStream* once = Stream("voice/end.wav", 3528);
  AudioStreamHandle handle = mDevice.PlayStream(once);
  ASSERT_NE(handle, nullptr);
  mDevice.SetStreamTime(handle, 0.08f);
  EXPECT_FLOAT_EQ(mDevice.GetStreamTime(handle), 0.08f);
  Render(mDevice, 256);
  mDevice.Update(0.0f);
  EXPECT_EQ(mDevice.GetStreamTime(handle), -1.0f);
}

// A level played into one channel of the mixer itself: a constant, so that
// every step of the output shows.
struct Dc {
  MixSystem system;
  plat::mix::MixSound* sound = nullptr;
  Dc() {
    EXPECT_EQ(system.Init(MixSystem::kMaxChannels, false), plat::mix::kMixOk);
    const std::vector<int16_t> pcm(1000, 16384); // 0.5
    EXPECT_EQ(system.CreateSoundFromMemory(pcm.data(), uint32_t(pcm.size()), kRate, sound), plat::mix::kMixOk);
    sound->SetLoop(true);
  }
  ~Dc() { system.ReleaseSound(sound); }
  MixChannelId Play(float volume) {
    MixChannelId id = 0;
    EXPECT_EQ(system.PlaySound(sound, false, id), plat::mix::kMixOk);
    system.SetVolume(id, volume);
    system.SetReverbRoom(id, -10000);
    return id;
  }
  std::vector<float> Left(int frames) {
    std::vector<float> stereo(size_t(frames) * 2), left;
    system.Render(stereo.data(), frames);
    for (int f = 0; f < frames; ++f)
      left.push_back(stereo[size_t(f) * 2]);
    return left;
  }
};

double LargestStep(const std::vector<float>& samples, float before) {
  double step = 0.0;
  for (float v : samples) {
    step = std::max(step, double(std::fabs(v - before)));
    before = v;
  }
  return step;
}

TEST(ChannelRamps, StartStopAndTakingRampOverTheirFrames) {
  Dc dc;
  const float full = 0.5f * std::sqrt(0.5f); // centre pan
  const MixChannelId id = dc.Play(1.0f);
  auto left = dc.Left(2 * kRamp);
  EXPECT_EQ(left[0], 0.0f);
  EXPECT_LT(LargestStep(left, 0.0f), 1.5 * full / kRamp);
  EXPECT_NEAR(left[kRamp], full, 1e-6);
  // Stopped: the level falls to nothing over the ramp, split over blocks.
  dc.system.Stop(id);
  left = dc.Left(kRamp / 2);
  const auto rest = dc.Left(kRamp);
  left.insert(left.end(), rest.begin(), rest.end());
  EXPECT_LT(LargestStep(left, full), 1.5 * full / kRamp);
  EXPECT_EQ(left[kRamp], 0.0f);

  // A channel taken by a 17th sound fades as the new one rises.
  std::vector<MixChannelId> ids;
  for (int i = 0; i < MixSystem::kMaxChannels; ++i)
    ids.push_back(dc.Play(1.0f / 16.0f));
  dc.system.SetVolume(ids[5], 1.0f / 32.0f); // the quietest is taken
  dc.Left(2 * kRamp);
  const float before = dc.Left(1)[0];
  dc.Play(1.0f / 32.0f);
  bool playing = true;
  EXPECT_EQ(dc.system.IsPlaying(ids[5], playing), plat::mix::kMixErrChannelLost);
  left = dc.Left(2 * kRamp);
  EXPECT_LT(LargestStep(left, before), 1.5 * full / 32.0f / kRamp);
}

// A level or direction set between two blocks, and the master pause and
// resume, glide over the ramp from the level the output had: no step.
TEST(ChannelRamps, ChangesBetweenBlocksGlideOverTheRamp) {
  const float full = 0.5f * std::sqrt(0.5f); // centre pan
  struct Case {
    const char* label;
    std::function<void(MixSystem&, MixChannelId)> change;
    float after; // the left level it comes to
  };
  const Case cases[] = {
      {"volume", [](MixSystem& s, MixChannelId id) { s.SetVolume(id, 0.25f); }, full * 0.25f},
      {"pan", [](MixSystem& s, MixChannelId id) { s.SetPan(id, 1.0f); }, 0.0f},
      {"3D distance",
       [](MixSystem& s, MixChannelId id) {
         s.Set3DAttributes(id, {0.0f, 0.0f, 4.0f}); // from 1 unit ahead to 4
         s.Update();
       },
       full * 0.25f},
      {"master pause", [](MixSystem& s, MixChannelId) { s.SetMasterPaused(true); }, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Dc dc;
    const MixChannelId id = dc.Play(1.0f);
    if (std::string(c.label) == "3D distance") {
      dc.system.Set3DAttributes(id, {0.0f, 0.0f, 1.0f});
      dc.system.Set3D(id, true);
    }
    const float before = dc.Left(2 * kRamp).back();
    ASSERT_NEAR(before, full, 1e-6);
    c.change(dc.system, id);
    auto left = dc.Left(kRamp / 2); // the glide split over blocks
    const auto rest = dc.Left(kRamp);
    left.insert(left.end(), rest.begin(), rest.end());
    EXPECT_LT(LargestStep(left, before), 1.5 * std::fabs(full - c.after) / kRamp);
    EXPECT_NEAR(left.back(), c.after, 1e-6);
  }
  // Resumed, the sound rises again where it stopped.
  Dc dc;
  dc.Play(1.0f);
  dc.Left(2 * kRamp);
  dc.system.SetMasterPaused(true);
  dc.Left(2 * kRamp);
  dc.system.SetMasterPaused(false);
  const auto left = dc.Left(2 * kRamp);
  EXPECT_LT(LargestStep(left, 0.0f), 1.5 * full / kRamp);
  EXPECT_NEAR(left.back(), full, 1e-6);
}

TEST(ChannelLimit, TheMixStaysWithinFullScale) {
  Dc dc;
  dc.Play(4.0f); // 1.41 before the limit
  auto left = dc.Left(4000);
  for (float v : left)
    ASSERT_LE(std::fabs(v), 1.0f);
  EXPECT_NEAR(left.back(), 1.0f, 1e-3);
  // A level within full scale comes through unchanged once the gain recovered.
  Dc quiet;
  quiet.Play(1.0f);
  left = quiet.Left(2 * kRamp);
  EXPECT_FLOAT_EQ(left.back(), 0.5f * std::sqrt(0.5f));
}

TEST_F(Channels, MixGroupLevelsAboveOneDoNotClip) {
  AudioInstrumentPlayParam params = Note(60);
  params.mSubMixGroup = "voicefx";
  mDevice.SetMixGroupLevel("voicefx", 3.0f);
  mDevice.PlaySound(Bank(true), params);
  mDevice.Update(0.0f);
  const auto out = Render(mDevice, 8820);
  EXPECT_LE(Peak(out), 1.0);
  EXPECT_GT(Peak(out), 0.9);
}

// A note far above its root key plays at the highest rate the mixer takes.
TEST_F(Channels, ANoteFarAboveItsRootPlaysAtTheHighestRate) {
  AudioInstrumentZoneRecord zone;
  zone.miRootKey = 0;
  zone.miCoarseTune = 100; // 227 semitones up: far past any rate
  AudioInstrumentPlayback* pb = mDevice.PlaySound(Bank(true, 4400, zone), Note(127));
  ASSERT_EQ(pb->GetActiveCount(), 1);
  float hz = 0.0f;
  EXPECT_EQ(mDevice.GetMixSystem().GetFrequency(VoiceChannel(pb, 0), hz), plat::mix::kMixOk);
  EXPECT_EQ(hz, MixSystem::kMaxFrequency);
  mDevice.Update(0.016f);
  EXPECT_EQ(mDevice.GetMixSystem().GetFrequency(VoiceChannel(pb, 0), hz), plat::mix::kMixOk);
  EXPECT_EQ(hz, MixSystem::kMaxFrequency);
  Render(mDevice, 512);
}

// A 100-frame loop written 0..99 (its last frame) holds exactly one period of
// 441 Hz: in tune and without a step at the seam.
TEST_F(Channels, AWholeSampleLoopPlaysInTuneWithoutAClick) {
  AudioInstrumentPlayback* pb = mDevice.PlaySound(Bank(true, 100), Note(60));
  ASSERT_EQ(pb->GetActiveCount(), 1);
  mDevice.Update(0.0f); // the zone turns the voice filter off
  const auto out = Render(mDevice, kRate);
  EXPECT_NEAR(Frequency(out), 441.0, 0.2);
  std::vector<float> left;
  for (size_t f = 2 * kRamp; f < out.size() / 2; ++f)
    left.push_back(out[2 * f]);
  const double slope = 2.0 * M_PI * 441.0 / kRate * 0.5 * std::sqrt(0.5); // the tone's own largest step
  EXPECT_LT(LargestStep(left, left[0]), 1.05 * slope);
}

// A second of sound through the output: a one-shot from a bank and a stream,
// played on the test's device, with the real time each was started at.
struct SecondOfSound {
  explicit SecondOfSound(AudioDeviceFMOD& device, const std::string& name) : mDevice(device) {
    mBank = MakeBank(device, {AudioInstrumentZoneRecord()}, false, kRate);
    vixtools::WavDescription d;
    d.AddTone(441.0f, 0.5f, kRate);
    audtest::WriteFile(name, vixtools::BuildSound(d));
    audtest::CaptureOutput([&] { device.DoLoadStream(&mStream, (audtest::DataFolder() + name).c_str()); });
    mStarted = SDL_GetTicks64();
    mPlayback = device.PlaySound(mBank.program, Note(60));
    mHandle = device.PlayStream(&mStream);
  }
  ~SecondOfSound() {
    mDevice.DestroyStream(&mStream);
    mDevice.DestroyBank(mBank.loaded.bank.get());
  }
  double Seconds() const { return double(SDL_GetTicks64() - mStarted) / 1000.0; }
  bool Playing() { return mPlayback->GetActiveCount() != 0 || mDevice.GetStreamTime(mHandle) >= 0.0f; }

  AudioDeviceFMOD& mDevice;
  MixerBank mBank;
  AudioStream mStream;
  uint64_t mStarted = 0;
  AudioInstrumentPlayback* mPlayback = nullptr;
  AudioStreamHandle mHandle = nullptr;
};

// A working output plays in real time: with updates spaced as frames are, a
// one-second sound ends after about a second, not sooner (the output taken
// for lost while its callback delivers would play it twice over).
TEST(ChannelClock, AWorkingOutputPlaysASecondInASecond) {
  AudioDeviceFMOD device;
  ASSERT_NE(device.GetMixSystem().OutputDevice(), 0u);
  SecondOfSound sound(device, "clock/second.wav");
  ASSERT_NE(sound.mHandle, nullptr);
  ASSERT_EQ(sound.mPlayback->GetActiveCount(), 1);
  while (sound.Playing() && sound.Seconds() < 3.0) {
    device.Update(1.0f / 60.0f);
    SDL_Delay(16);
  }
  EXPECT_FALSE(sound.Playing());
  EXPECT_GT(sound.Seconds(), 0.9);
}

// A stall of the caller's thread, then updates back to back, each with its
// frame's time, as a game catches up: the output went on delivering through
// the stall, and the updates render nothing themselves. Played further than
// the real time since its start (and the output's few blocks ahead), a sound
// would have skipped.
TEST(ChannelClock, AStallThenBackToBackUpdatesSkipNothing) {
  AudioDeviceFMOD device;
  ASSERT_NE(device.GetMixSystem().OutputDevice(), 0u);
  SecondOfSound sound(device, "clock/stall.wav");
  ASSERT_NE(sound.mHandle, nullptr);
  for (int frame = 0; frame < 6; ++frame) {
    device.Update(1.0f / 60.0f);
    SDL_Delay(16);
  }
  SDL_Delay(500);
  for (int frame = 0; frame < 30; ++frame)
    device.Update(1.0f / 60.0f);
  const float played = device.GetStreamTime(sound.mHandle);
  const double real = sound.Seconds();
  ASSERT_LT(real, 0.95) << "the machine was too slow to tell";
  EXPECT_EQ(sound.mPlayback->GetActiveCount(), 1);
  EXPECT_GE(played, 0.0f);
  EXPECT_LT(played, real + 0.1);
}

// With the output lost, Update's clock plays on: one-shots and streams end on
// time. The output is lost when SDL closes it, or when its callback has not
// delivered for a quarter second of real time.
TEST(ChannelClock, ALostOutputStillEndsSoundsOnTime) {
  struct Case {
    const char* name;
    std::function<void(uint32_t)> lose, restore;
  };
  const Case cases[] = {
      {"closed", [](uint32_t device) { SDL_CloseAudioDevice(device); }, [](uint32_t) {}},
      {"callback held", [](uint32_t device) { SDL_LockAudioDevice(device); },
       [](uint32_t device) { SDL_UnlockAudioDevice(device); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioDeviceFMOD device;
    MixerBank bank = MakeBank(device, {AudioInstrumentZoneRecord()}, false, 4410); // 0.1 s
    vixtools::WavDescription d;
    d.AddTone(441.0f, 0.5f, 8820); // 0.2 s, played once
    const std::string name = std::string("lost/") + (c.name[0] == 'c' ? "a" : "b") + ".wav";
    audtest::WriteFile(name, vixtools::BuildSound(d));
    AudioStream stream;
    audtest::CaptureOutput([&] { device.DoLoadStream(&stream, (audtest::DataFolder() + name).c_str()); });
    const uint32_t output = device.GetMixSystem().OutputDevice();
    ASSERT_NE(output, 0u);
    c.lose(output);
    AudioInstrumentPlayback* pb = device.PlaySound(bank.program, Note(60));
    AudioStreamHandle handle = device.PlayStream(&stream);
    ASSERT_NE(handle, nullptr);
    const uint64_t start = SDL_GetTicks64();
    float t = 0.0f;
    for (; t < 2.0f && (pb->GetActiveCount() != 0 || device.GetStreamTime(handle) >= 0.0f); t += 0.05f) {
      device.Update(0.05f);
      SDL_Delay(50);
    }
    const double real = double(SDL_GetTicks64() - start) / 1000.0;
    c.restore(output);
    EXPECT_EQ(pb->GetActiveCount(), 0);
    EXPECT_EQ(device.GetStreamTime(handle), -1.0f);
    // The stream's 0.2 s, found lost after a quarter second of real time
    // at most (the time since then is owed at once).
    EXPECT_LE(t, 0.55f) << real << " s of real time";
    device.DestroyStream(&stream);
    device.DestroyBank(bank.loaded.bank.get());
  }
}

// No sound output (here SDL has no driver of the name asked for): one
// "ERROR: " line with the reason and the way to play silent, and the end
// through the platform's stop with status 255. The exit handlers never run
// (one registered here would change the status): static destructors would
// run while the memory zones are in use.
TEST(ChannelClockDeathTest, NoSoundOutputEndsWithOneErrorLineAndStatus255) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child is this program started again: its parent's number names the file.
  auto printedBy = [](pid_t parent) { return vixtest::TempDir() + "nooutput-" + std::to_string(parent) + ".txt"; };
  const std::string printed = printedBy(::getpid());
  std::remove(printed.c_str());
  EXPECT_EXIT(
      {
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        if (std::freopen(printedBy(::getppid()).c_str(), "w", stdout) == nullptr)
          std::_Exit(5);
        std::atexit([] { std::_Exit(3); });
        AudioDeviceFMOD device;
        std::_Exit(4);
      },
      ::testing::ExitedWithCode(AudioDeviceFMOD::kNoSoundOutputStatus), "");
  std::ifstream in(printed);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string line = text.str();
  const std::string start = "ERROR: FMOD error! (" + std::to_string(int(plat::mix::kMixErrNoDevice)) +
                            ") No audio output device could be opened. (";
  const std::string end = "): to play without sound, start grix with SDL_AUDIODRIVER=dummy\n";
  EXPECT_EQ(line.rfind(start, 0), 0u) << line;
  EXPECT_GT(line.size(), start.size() + end.size()) << "no reason given: " << line;
  EXPECT_EQ(line.find(end), line.size() - end.size()) << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
  std::remove(printed.c_str());
}

} // namespace
