// The audio stream component on the recording device: playing and stopping
// by name, volume ramps per frame, the sub-mix levels of six-channel streams
// against a double-precision model of the crossfade curve, streams that end,
// and the stream map read from an object file.
#include "component_harness.h"

#include "common/components/audio/AudioStream.h"
#include "description.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/aud/audiostream.h"
#include "vix/object/LoadObject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>

namespace {

using comptest::Device;
using comptest::P;
using comptest::EntityHarness;
using tolv::ent::AudioStreamComponentData;
using tolv::ent::AudioStreamComponentInst;
using tolv::ent::LinearRamp;
using vix::AddPooledString;
using vix::PoolString;
using vix::lev2::AudioStream;
using vix::lev2::AudioStreamHandle;

// The crossfade curve in double precision.
struct ModelLevels {
  double a, b, c;
};
ModelLevels Model(double volume, double x) {
  x = std::fmin(std::fmax(x, 0.0), 1.0);
  const double a = volume * 0.73;
  const double g = x < 0.2 ? 0.0 : (x > 0.8 ? 1.0 : (x - 0.2) / 0.6);
  const double m = g * std::pow(x, 1.0 / 6.0) + (1.0 - g) * std::pow(x, 6.0);
  return {a, a * std::pow(m, 0.9), a * std::pow(1.0 - m, 0.9)};
}

class AudioStreamTest : public ::testing::Test {
protected:
  void SetUp() override {
    Device().Clear();
    // Loaded by the silent device: 3 s long, as every path under "streams".
    for (const char* name : {"theme", "layers", "voice", "e1", "e2", "e3", "e4", "e5"}) {
      auto stream = std::make_unique<AudioStream>();
      comptest::CaptureOutput(
          [&] { Device().DoLoadStream(stream.get(), (comptest::DataFolder() + "audio/streams/" + name).c_str()); });
      mData.GetStreamMap().insert(P(name), stream.get());
      mStreams.push_back(std::move(stream));
    }
    Stream("layers")->SetNumChannels(6);
    Stream("theme")->SetNumChannels(2);
    mData.GetStreamMap().insert(P("unset"), nullptr);
    mInst = mEntity.Add<AudioStreamComponentInst>(mData);
    mEntity.GetScene().mfDeltaTime = 0.5f;
  }
  void TearDown() override {
    mInst->Stop(&mEntity.GetScene());
    Device().Clear();
    for (auto& stream : mStreams)
      Device().DestroyStream(stream.get());
  }

  AudioStream* Stream(const char* name) { return mData.GetStreamMap().find(P(name))->second; }
  AudioStreamHandle Handle(const char* name) {
    const auto* playing = mInst->FindPlaying(P(name));
    return playing != nullptr ? playing->mPlayback : nullptr;
  }
  // The volumes the device received for the handle, in order.
  std::vector<float> Volumes(AudioStreamHandle handle) {
    std::vector<float> out;
    for (auto& [h, v] : Device().mVolumes)
      if (h == handle)
        out.push_back(v);
    return out;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      mInst->Update(&mEntity.GetScene());
  }

  AudioStreamComponentData mData;
  std::vector<std::unique_ptr<AudioStream>> mStreams;
  EntityHarness mEntity{"world"};
  AudioStreamComponentInst* mInst = nullptr;
};

TEST_F(AudioStreamTest, ClassesFamilyAndFunctions) {
  EXPECT_EQ(vix::rtti::Class::FindClass(P("AudioStreamComponentData")), AudioStreamComponentData::GetClassStatic());
  EXPECT_STREQ(mData.GetFamily().c_str(), "audio");
  std::vector<std::string> names = comptest::FunctionNames(AudioStreamComponentInst::GetClassStatic());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Play", "PlayAndSyncScript", "SetCrossfade", "SetDebugLevel",
                                             "SetVolume", "Stop"}));
  EXPECT_FALSE(mInst->Notify(nullptr));
}

TEST_F(AudioStreamTest, PlayStartsOnceAndStopEnds) {
  comptest::CallFunction(mInst, "Play", {"theme"});
  comptest::CallFunction(mInst, "PlayAndSyncScript", {"voice"});
  ASSERT_EQ(Device().mPlays.size(), 2u);
  const auto* theme = mInst->FindPlaying(P("theme"));
  ASSERT_NE(theme, nullptr);
  EXPECT_EQ(theme->mpStream, Stream("theme"));
  EXPECT_EQ(theme->mVolume.mfCurrent, 1.0f);
  EXPECT_EQ(theme->mVolume.mfTarget, 1.0f);
  EXPECT_EQ(theme->mCrossfade.mfCurrent, 0.0f);

  // A playing name plays on: no restart, ramps kept.
  mInst->SetVolume(P("theme"), 0.5f, 2.0f);
  Frames(1);
  mInst->Play(P("theme"));
  mInst->PlayAndSyncScript(P("theme"));
  EXPECT_EQ(Device().mPlays.size(), 2u);
  EXPECT_FLOAT_EQ(mInst->FindPlaying(P("theme"))->mVolume.mfTarget, 0.5f);
  EXPECT_FLOAT_EQ(Device().GetStreamTime(Handle("theme")), 0.0f); // the silent clock did not move

  // Names the map lacks or has without an asset start nothing.
  mInst->Play(P("missing"));
  mInst->Play(P("unset"));
  mInst->Stop(P("missing"));
  mInst->SetVolume(P("missing"), 0.1f, 0.0f);
  mInst->SetCrossfade(P("missing"), 0.1f, 0.0f);
  EXPECT_EQ(Device().mPlays.size(), 2u);
  EXPECT_EQ(mInst->GetPlaying().size(), 2u);

  AudioStreamHandle handle = Handle("theme");
  comptest::CallFunction(mInst, "Stop", {"theme"});
  EXPECT_EQ(Device().mStops, (std::vector<AudioStreamHandle>{handle}));
  EXPECT_EQ(mInst->FindPlaying(P("theme")), nullptr);
  comptest::CallFunction(mInst, "SetDebugLevel", {"true"});

  // Scene stop stops what plays and empties the table.
  AudioStreamHandle voice = Handle("voice");
  mInst->Start(&mEntity.GetScene(), vix::TMatrix4<float>());
  mInst->Stop(&mEntity.GetScene());
  EXPECT_EQ(Device().mStops.back(), voice);
  EXPECT_TRUE(mInst->GetPlaying().empty());
}

TEST_F(AudioStreamTest, VolumeRampsPerFrame) {
  struct Step {
    float target, seconds; // applied before the frame; seconds < -100: none
  };
  constexpr float kNone = -1000.0f;
  struct Case {
    const char* label;
    float dt;
    std::vector<Step> steps; // one per frame
    std::vector<float> volumes;
  } cases[] = {
      {"to 0.5 over 2 s", 0.5f, {{0.5f, 2.0f}, {0, kNone}, {0, kNone}, {0, kNone}, {0, kNone}},
       {0.875f, 0.75f, 0.625f, 0.5f, 0.5f}},
      {"0 seconds jumps on the next update", 0.1f, {{0.2f, 0.0f}, {0, kNone}}, {0.2f, 0.2f}},
      {"negative seconds jump as 0", 0.1f, {{0.2f, -1.0f}, {0, kNone}}, {0.2f, 0.2f}},
      {"the step past the target ends on it", 0.1f, {{0.3f, 0.25f}, {0, kNone}, {0, kNone}, {0, kNone}},
       {0.72f, 0.44f, 0.3f, 0.3f}},
      {"a second ramp starts from the value reached", 0.5f,
       {{0.5f, 2.0f}, {0, kNone}, {1.0f, 1.0f}, {0, kNone}, {0, kNone}}, {0.875f, 0.75f, 0.875f, 1.0f, 1.0f}},
      {"the value it has already changes nothing", 0.5f, {{1.0f, 5.0f}, {0, kNone}}, {1.0f, 1.0f}},
      {"upwards from silence", 0.25f, {{0.0f, 0.0f}, {1.0f, 1.0f}, {0, kNone}, {0, kNone}, {0, kNone}, {0, kNone}},
       {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, 1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    mInst->Stop(P("theme"));
    mInst->Play(P("theme"));
    AudioStreamHandle handle = Handle("theme");
    Device().mVolumes.clear();
    mEntity.GetScene().mfDeltaTime = c.dt;
    for (const Step& s : c.steps) {
      if (s.seconds > -100.0f)
        mInst->SetVolume(P("theme"), s.target, s.seconds);
      Frames(1);
    }
    std::vector<float> got = Volumes(handle);
    ASSERT_EQ(got.size(), c.volumes.size());
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.volumes[i], 1e-6f) << "frame " << i + 1;
  }
}

TEST_F(AudioStreamTest, RampEndsExactlyOnItsTarget) {
  LinearRamp ramp{1.0f, 0.0f, 1.0f, 0.0f};
  ramp.SetTarget(0.3f, 0.25f);
  for (int i = 0; i < 3; ++i)
    ramp.Update(0.1f);
  EXPECT_EQ(ramp.mfCurrent, 0.3f);
  EXPECT_EQ(ramp.mfStart, 0.3f);
  // With a negative duration it reaches the target instead of leaving it.
  ramp.SetTarget(0.8f, -2.0f);
  ramp.Update(0.1f);
  EXPECT_EQ(ramp.mfCurrent, 0.8f);
}

TEST_F(AudioStreamTest, SixChannelLevelsFollowTheCrossfadeCurve) {
  struct Case {
    float volume, crossfade;
    float a, b, c; // expected where the values are known; NaN: model only
  } cases[] = {
      {1.0f, 0.0f, 0.73f, 0.0f, 0.73f},
      {1.0f, 0.5f, 0.73f, 0.358f, 0.424f},
      {1.0f, 1.0f, 0.73f, 0.73f, 0.0f},
      {1.0f, 0.2f, 0.73f, 0.00012f, NAN},
      {1.0f, 0.8f, 0.73f, 0.706f, 0.037f},
      {1.0f, 0.1f, NAN, NAN, NAN},
      {1.0f, 0.35f, NAN, NAN, NAN},
      {1.0f, 0.65f, NAN, NAN, NAN},
      {1.0f, 0.9f, NAN, NAN, NAN},
      {0.5f, 0.5f, 0.365f, NAN, NAN},
      {0.25f, 0.75f, NAN, NAN, NAN},
      // Outside 0 to 1 the position counts as the nearer end.
      {1.0f, -0.5f, 0.73f, 0.0f, 0.73f},
      {1.0f, 1.5f, 0.73f, 0.73f, 0.0f},
  };
  // Relative to the full level of the volume, the single-precision curve
  // stays within this of the double-precision model.
  constexpr double kTolerance = 2e-6;
  mInst->Play(P("layers"));
  AudioStreamHandle handle = Handle("layers");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "volume " << c.volume << " crossfade " << c.crossfade);
    mInst->SetVolume(P("layers"), c.volume, 0.0f);
    mInst->SetCrossfade(P("layers"), c.crossfade, 0.0f);
    Device().mSubMixes.clear();
    Frames(1);
    ASSERT_EQ(Device().mSubMixes.size(), 1u);
    EXPECT_EQ(Device().mSubMixes[0].first, handle);
    const auto& got = Device().mSubMixes[0].second;
    const ModelLevels model = Model(c.volume, c.crossfade);
    const double scale = 0.73 * c.volume;
    EXPECT_NEAR(got.a, model.a, kTolerance * scale);
    EXPECT_NEAR(got.b, model.b, kTolerance * scale);
    EXPECT_NEAR(got.c, model.c, kTolerance * scale);
    if (!std::isnan(c.a)) {
      EXPECT_NEAR(got.a, c.a, 1e-6);
    }
    if (!std::isnan(c.b)) {
      EXPECT_NEAR(got.b, c.b, 0.0005);
    }
    if (!std::isnan(c.c)) {
      EXPECT_NEAR(got.c, c.c, 0.0005);
    }
    EXPECT_TRUE(Volumes(handle).empty()); // six channels go through the sub-mix only
  }
}

TEST_F(AudioStreamTest, CrossfadeRampIgnoredBelowSixChannels) {
  mInst->Play(P("theme"));
  mInst->SetCrossfade(P("theme"), 1.0f, 0.0f);
  mInst->SetVolume(P("theme"), 0.4f, 0.0f);
  Frames(1);
  EXPECT_TRUE(Device().mSubMixes.empty());
  EXPECT_EQ(Volumes(Handle("theme")), (std::vector<float>{0.4f}));
}

TEST_F(AudioStreamTest, EndedStreamsLeaveTheTableInTheFrameTheyEnd) {
  const char* names[] = {"e1", "e2", "e3", "e4", "e5", "theme"};
  for (const char* name : names)
    mInst->Play(P(name));
  Frames(1);
  Device().Update(3.1f); // past the 3 s of every stream
  mInst->Stop(P("theme"));
  mInst->Play(P("theme")); // a fresh start, still playing
  Device().mVolumes.clear();
  Frames(1);
  // All five that ended go at once; their playbacks are not stopped again.
  EXPECT_EQ(mInst->GetPlaying().size(), 1u);
  ASSERT_NE(mInst->FindPlaying(P("theme")), nullptr);
  EXPECT_EQ(Device().mVolumes.size(), 1u);
  EXPECT_EQ(Device().mStops.size(), 1u);
  // Play of an ended name starts it anew.
  mInst->Play(P("e3"));
  EXPECT_NE(mInst->FindPlaying(P("e3")), nullptr);
  EXPECT_EQ(Device().GetStreamTime(Handle("e3")), 0.0f);
}

TEST_F(AudioStreamTest, StreamMapFromAnObjectFile) {
  comptest::WriteDataFile("audio/streams/fixture_theme.wav", "");
  comptest::WriteDataFile("music/fixture_cued.wav", "");
  std::istringstream markers("raw\ni32 1\nf32 1.5\ni32 3\nchars hit\n");
  vixtools::ChunkWriter writer;
  std::string error;
  ASSERT_TRUE(vixtools::ParseDescription(markers, writer, error)) << error;
  auto bytes = writer.Build();
  comptest::WriteDataFile("music/fixture_cued.mkr", std::string(bytes.begin(), bytes.end()));

  std::unique_ptr<vix::Object> loaded;
  comptest::CaptureOutput([&] {
    loaded.reset(vix::LoadObject((std::string(VIX_TEST_DATA_DIR) + "/components/streams.qsx").c_str()));
  });
  auto* data = dynamic_cast<AudioStreamComponentData*>(loaded.get());
  ASSERT_NE(data, nullptr);
  const auto& map = data->GetStreamMap();
  ASSERT_EQ(map.size(), 3u);
  auto theme = map.find(P("theme"));
  auto cued = map.find(P("cued"));
  ASSERT_NE(theme->second, nullptr);
  ASSERT_NE(cued->second, nullptr);
  EXPECT_STREQ(theme->second->GetName().c_str(), "data://audio/streams/fixture_theme");
  EXPECT_EQ(map.find(P("none"))->second, nullptr);
  // Read references are declared; a scene loads them when it resolves.
  comptest::CaptureOutput([&] {
    EXPECT_TRUE(theme->second->Load());
    EXPECT_TRUE(cued->second->Load());
  });

  EntityHarness world("world");
  auto* inst = world.Add<AudioStreamComponentInst>(*data);
  world.GetScene().mfDeltaTime = 0.1f;
  inst->Play(P("cued"));
  inst->Play(P("none"));
  ASSERT_EQ(inst->GetPlaying().size(), 1u);
  // The marker file makes the stream 4.5 s long on the silent device.
  Device().Update(4.4f);
  inst->Update(&world.GetScene());
  EXPECT_EQ(inst->GetPlaying().size(), 1u);
  Device().Update(0.2f);
  inst->Update(&world.GetScene());
  EXPECT_TRUE(inst->GetPlaying().empty());
}

} // namespace
