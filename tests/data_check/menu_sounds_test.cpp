// The menu's cursor sounds heard through the game's mixer as the menus play
// them: each is heard, and none clicks, at its start or where its sample
// ends. A click is a jump between neighbouring samples steeper than a sine of
// 1200 Hz (above both cursor tones) at the sound's own peak makes.
#include "data_check_testing.h"

#include "vix/kernel/string_pool.h"
#include "vix/lev2/aud/audiobank.h"
#include "vix/lev2/aud/audiodevice_fmod.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int kMixRate = 44100; // the mixer's

TEST(SampleSounds, MenuCursorSoundsNeverClick) {
  datacheck::Window();
  vix::lev2::AudioDeviceFMOD device(false);
  vix::lev2::AudioDevice* previous = vix::lev2::AudioDevice::ReplaceDevice(&device);
  vix::lev2::AudioBank bank;
  bank.SetName(vix::AddPooledString("data://audio/sfx/generic/menu"));
  ASSERT_TRUE(device.LoadBank(&bank));
  for (const char* name : {"cursor_move", "cursor_select"}) {
    SCOPED_TRACE(name);
    const vix::lev2::AudioProgram* program = bank.FindProgram(vix::AddPooledString(name));
    ASSERT_NE(program, nullptr);
    vix::lev2::AudioInstrumentPlayParam params; // as the menus play them
    params.mbMenu = true;
    ASSERT_NE(device.PlaySound(program, params), nullptr);
    std::vector<float> heard(size_t(kMixRate) * 2, 0.0f); // a second: longer than either
    for (int at = 0; at < kMixRate; at += 512)
      device.GetMixSystem().Render(heard.data() + size_t(at) * 2, std::min(512, kMixRate - at));
    device.Update(0.05f);
    float peak = 0.0f, step = 0.0f;
    for (size_t i = 0; i < heard.size(); ++i) {
      peak = std::max(peak, std::fabs(heard[i]));
      if (i >= 2)
        step = std::max(step, std::fabs(heard[i] - heard[i - 2]));
    }
    EXPECT_GT(peak, 0.2f) << "hardly heard";
    EXPECT_FLOAT_EQ(heard[heard.size() - 2], 0.0f) << "still sounding after a second";
    const float steepest = float(2.0 * M_PI * 1200.0) * peak / float(kMixRate);
    EXPECT_LT(step, steepest) << "peak " << peak;
  }
  device.DestroyBank(&bank);
  vix::lev2::AudioDevice::ReplaceDevice(previous);
}

} // namespace
