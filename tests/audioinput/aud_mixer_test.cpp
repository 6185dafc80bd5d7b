// The mixer back end rendered into memory: bank voices at the frequencies
// PlaySound chose, loops, the voice filter, rolloff and 3D placement, mix
// groups, pause, reverb, and streams from WAV and MP3 files.
#include "aud_mixer_testing.h"

#include "testing/death.h"
#include "vix/application/app_context.h"
#include "vix/kernel/debug.h"
#include "vix/lev2/aud/audiodevice_fmod.h"
#include "vix/lev2/aud/audiostream.h"
#include "wav_description.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <sstream>

using namespace vix::lev2;
using vix::TVector3;

namespace {

using namespace mixtest;

// Holds a device together with the banks and streams made on it. A test starts sounds, pulls
// frames with Render and calls Update, which carries levels to the voices and ends back to the
// slots.
class Mixer : public ::testing::Test {
protected:
  // Hands banks and streams back to the device while all of them still exist. The members are then
  // destroyed in reverse order of declaration, the device last.
  void TearDown() override {
    for (auto& bank : mBanks)
      mDevice.DestroyBank(bank.loaded.bank.get());
    for (auto& stream : mStreams)
      mDevice.DestroyStream(stream.get());
  }
  // The program belongs to a bank kept in mBanks, so the pointer returned can be used until the
  // end of the test.
  AudioProgram* Bank(const std::vector<AudioInstrumentZoneRecord>& zones = {AudioInstrumentZoneRecord()},
                     bool loop = true, int frames = 4400) {
    mBanks.push_back(MakeBank(mDevice, zones, loop, frames));
    return mBanks.back().program;
  }
  AudioStream* Stream(const std::string& name, const vixtools::WavDescription& description, bool expectLoad = true) {
    audtest::WriteFile(name, vixtools::BuildSound(description));
    return Open(name, expectLoad);
  }
  // The stream of a file already written.
  AudioStream* Open(const std::string& name, bool expectLoad = true) {
    // Held by pointer, so a stream keeps its address when the vector grows; the tests go on using
    // the raw pointer.
    mStreams.push_back(std::make_unique<AudioStream>());
    AudioStream* stream = mStreams.back().get();
    bool loaded = false;
    // What the load prints is kept both for the tests that compare it and for the message of the
    // check below.
    mLastOutput = audtest::CaptureOutput(
        [&] { loaded = mDevice.DoLoadStream(stream, (audtest::DataFolder() + name).c_str()); });
    EXPECT_EQ(loaded, expectLoad) << mLastOutput;
    return stream;
  }

  // Made without an audio output, so sound advances only by the frames a test renders and the
  // results do not depend on timing.
  AudioDeviceFMOD mDevice{false};
  std::vector<MixerBank> mBanks;
  std::vector<std::unique_ptr<AudioStream>> mStreams;
  std::string mLastOutput;
};

vixtools::WavDescription Tone(int channels, float seconds, float hz = 441.0f) {
  vixtools::WavDescription d;
  d.channels = channels;
  d.AddTone(hz, 0.5f, int(seconds * kRate));
  return d;
}

TEST_F(Mixer, VoiceSoundsAtTheChosenFrequency) {
  AudioProgram* program = Bank();
  AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60));
  EXPECT_EQ(pb->GetActiveCount(), 1);
  EXPECT_NEAR(Frequency(Render(mDevice, kRate / 2)), 441.0, 1.0);
  mDevice.StopSound(pb);
  // A voice's end reaches its slot in Update, so the count is read only after it.
  mDevice.Update(0.0f);
  EXPECT_EQ(pb->GetActiveCount(), 0);
  // Twelve semitones above key 60 the sample is read at twice its rate, so its 441 Hz tone sounds
  // at 882 Hz.
  AudioInstrumentPlayback* octave = mDevice.PlaySound(program, Note(72));
  EXPECT_FLOAT_EQ(octave->GetFrequency(0), 2.0f * kRate);
  EXPECT_NEAR(Frequency(Render(mDevice, kRate / 2)), 882.0, 2.0);
}

TEST_F(Mixer, LoopingVoiceRunsUntilStopped) {
  // At 44100 frames a second a 441 Hz period is 100 frames long, so 4400 frames hold 44 whole
  // periods and the loop joins the end of one to the start of the next.
  AudioProgram* program = Bank({AudioInstrumentZoneRecord()}, true, 4400);
  AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60));
  const auto out = Render(mDevice, kRate); // ten times the sample
  mDevice.Update(0.0f);
  EXPECT_EQ(pb->GetActiveCount(), 1);
  // Measures only the last 4400 frames. By then the sample has been played through nine times, so
  // what sounds here comes from looping.
  EXPECT_GT(Rms(out, 0, kRate - 4400), 0.2);
  EXPECT_NEAR(Frequency(out), 441.0, 1.0); // no click at the loop: still one clean tone
  mDevice.StopSound(pb);
  mDevice.Update(0.0f);
  EXPECT_EQ(pb->GetActiveCount(), 0);
}

TEST_F(Mixer, OneShotVoiceEndsAndItsSlotGoesIdleAtTheNextUpdate) {
  AudioProgram* program = Bank({AudioInstrumentZoneRecord()}, false, 2000);
  AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60));
  // Twice the length of the 2000-frame sample, so the voice has certainly run out.
  Render(mDevice, 4000);
  EXPECT_EQ(pb->GetActiveCount(), 1); // the end reaches the slot in Update
  mDevice.Update(0.0f);
  EXPECT_EQ(pb->GetActiveCount(), 0);
}

// A level's memory is dropped whole when it ends. A voice started in one
// level ends in the next, and the mixer renders on: the voice's records and
// the mixer's working lists are not in the memory of the level current when
// they were made.
TEST_F(Mixer, AVoiceStartedInOneLevelEndsInTheNext) {
  AudioProgram* program = Bank({AudioInstrumentZoneRecord()}, false, 2000);
  vix::AppContextStack& contexts = vix::AppContextStack::GetRef();
  contexts.Push();
  AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60));
  // Plays 512 of the sample's 2000 frames, so the voice is still in the middle of its sound when
  // the level's memory goes.
  EXPECT_GT(Rms(Render(mDevice, 512), 0), 0.1);
  contexts.Pop();
  contexts.Push();
  {
    // The next level's first blocks, written over.
    std::vector<uint8_t> next(1 << 16, 0xCD);
    const std::vector<float> out = Render(mDevice, 4000);
    EXPECT_EQ(pb->GetActiveCount(), 1);
    mDevice.Update(0.0f);
    EXPECT_EQ(pb->GetActiveCount(), 0);
    // The other direction: ending the voice wrote nothing into memory that the new level had
    // already handed out.
    EXPECT_EQ(std::count(next.begin(), next.end(), uint8_t(0xCD)), ptrdiff_t(next.size()));
  }
  contexts.Pop();
}

TEST_F(Mixer, FilterAttenuatesAboveTheCutoffAndCutoffZeroPasses) {
  AudioInstrumentZoneRecord open, filtered;
  filtered.mfFilterCutoff = 100.0f;
  filtered.mfFilterResonance = 960.0f; // pole radius 0.99
  // A device and a bank of its own for each measurement, so no slot level or filter history
  // carries over from the one before.
  auto level = [&](const AudioInstrumentZoneRecord& zone, int note) {
    AudioDeviceFMOD device(false);
    MixerBank bank = MakeBank(device, {zone});
    device.PlaySound(bank.program, Note(note));
    device.Update(0.0f); // the zone's filter reaches the DSP
    // Leaves the first 2000 frames out of the measurement, which keeps the start of the note from
    // weighing on the level.
    const double rms = Rms(Render(device, kRate / 4), 0, 2000);
    device.DestroyBank(bank.loaded.bank.get());
    return rms;
  };
  const double through = level(open, 84); // 1764 Hz, far above 100 Hz
  // A sine of amplitude 0.5 has an RMS of 0.5 x sqrt(0.5), and the centre pan gives each side
  // another sqrt(0.5): 0.25 in all.
  EXPECT_NEAR(through, 0.5 * std::sqrt(0.5) * std::sqrt(0.5), 0.01); // amplitude 0.5, centre pan
  EXPECT_LT(level(filtered, 84), 0.2 * through);
}

// A note sounds from its first frame with its zone's filter and level: the
// device's next Update, which works them out again, changes nothing heard.
// Each case plays after a note of another zone left its level in the slot.
TEST_F(Mixer, ANoteSoundsWithItsZonesFilterAndLevelFromItsStart) {
  AudioInstrumentZoneRecord open, quiet, filtered;
  quiet.mfAttenuation = 60.0f; // 6 dB down
  filtered.mfFilterCutoff = 300.0f;
  filtered.mfFilterResonance = 600.0f;
  for (const AudioInstrumentZoneRecord* zone : {&open, &quiet, &filtered}) {
    // The sum is only a label that tells the three zones apart when a check fails.
    SCOPED_TRACE(zone->mfAttenuation + zone->mfFilterCutoff);
    AudioDeviceFMOD device(false);
    MixerBank before = MakeBank(device, {AudioInstrumentZoneRecord()});
    MixerBank bank = MakeBank(device, {*zone});
    AudioInstrumentPlayParam velocity = Note(72);
    velocity.miVelocity = 90; // a slot left at another level
    AudioInstrumentPlayback* earlier = device.PlaySound(before.program, velocity);
    device.Update(0.0f);
    earlier->Stop();
    // Lets the stopped note fade out; the Update that follows then delivers its end. That frees
    // the slot, and the note under test takes it over with the old level still in it.
    Render(device, 4096);
    device.Update(0.0f);
    device.PlaySound(bank.program, Note(84)); // 1764 Hz: under the reset filter's 2000 Hz peak
    // Rendered with no Update since PlaySound, so the zone's filter and level must have been set
    // by PlaySound itself.
    const auto first = Render(device, 2048);
    device.Update(0.0f);
    const auto next = Render(device, 2048);
    // Only the second half of the first block is measured, past the start ramp but still ahead of
    // the Update.
    const double a = Rms(first, 0, 1024), b = Rms(next, 0);
    // Without this, two silent blocks would agree with each other and pass.
    ASSERT_GT(b, 0.01);
    EXPECT_NEAR(a, b, b * 0.02);
    device.DestroyBank(bank.loaded.bank.get());
    device.DestroyBank(before.loaded.bank.get());
  }
}

TEST_F(Mixer, VoicesOnDifferentChannelsKeepTheirOwnFilterState) {
  AudioInstrumentZoneRecord a, b;
  a.mfFilterCutoff = 300.0f;
  a.mfFilterResonance = 600.0f;
  b.mfFilterCutoff = 3000.0f;
  // Renders voice A, voice B or both on a new device. The notes, keys 60 and 67, and the cutoffs
  // differ, so the two voices run their filters on different signals.
  auto render = [&](bool first, bool second) {
    AudioDeviceFMOD device(false);
    MixerBank bankA = MakeBank(device, {a});
    MixerBank bankB = MakeBank(device, {b});
    if (first)
      device.PlaySound(bankA.program, Note(60));
    else
      device.PlaySound(nullptr, Note(60));
    if (second)
      device.PlaySound(bankB.program, Note(67));
    device.Update(0.0f);
    auto out = Render(device, 8000);
    device.DestroyBank(bankA.loaded.bank.get());
    device.DestroyBank(bankB.loaded.bank.get());
    return out;
  };
  // Mixing adds up, so both voices together must equal the sum of each alone, sample by sample. If
  // they shared filter state, the history of one would leak into the other and break the sum.
  const auto onlyA = render(true, false), onlyB = render(false, true), both = render(true, true);
  // Two silent renders would satisfy the sum as well, so each voice must be heard first.
  ASSERT_GT(Rms(onlyA, 0), 0.01);
  ASSERT_GT(Rms(onlyB, 0), 0.01);
  for (size_t i = 0; i < both.size(); ++i)
    ASSERT_NEAR(both[i], onlyA[i] + onlyB[i], 1e-4) << i;
}

TEST_F(Mixer, RolloffFollowsTheDistanceFields) {
  AudioProgram* program = Bank();
  mDevice.SetListener(TVector3<float>(0, 0, 0), TVector3<float>(0, 1, 0), TVector3<float>(0, 0, -1));
  AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60, true));
  Render(mDevice, kRamp); // past the start ramp
  // Puts the sound straight ahead of the listener, so only the distance changes and not the
  // balance between the sides. Update has to run before the new position is heard.
  auto levelAt = [&](float distance) {
    mDevice.DoSetSoundSpatial(pb, TVector3<float>(0, 0, -distance));
    mDevice.Update(0.0f);
    return Rms(Render(mDevice, 4400), 0, kRamp); // the level it glides to
  };
  const double near = levelAt(50.0f); // defaults: gain 1 up to 100
  EXPECT_NEAR(levelAt(100.0f), near, near * 1e-3);
  // The gain is 1 / (scale x distance)^power: 0.01 x 400 is 4, and 4^1.4 is about 6.96. The result
  // does not rise above 1, which is why 50 and 100 sound alike.
  EXPECT_NEAR(levelAt(400.0f), near / std::pow(4.0, 1.4), near * 1e-3);
  // With a scale of 0.1 the fall begins at a distance of 10. The new minimum of 20 lies beyond
  // that, so the three levels below are all on the falling part.
  mDevice.SetDistanceScale(0.1f);
  mDevice.SetDistanceAttenPower(2.0f);
  mDevice.SetDistanceMin(20.0f);
  mDevice.SetDistanceMax(50.0f);
  EXPECT_NEAR(levelAt(5.0f), near / 4.0, near * 1e-3);    // raised to the minimum: (0.1 x 20)^2
  EXPECT_NEAR(levelAt(30.0f), near / 9.0, near * 1e-3);   // (0.1 x 30)^2
  EXPECT_NEAR(levelAt(500.0f), near / 25.0, near * 1e-3); // lowered to the maximum: (0.1 x 50)^2
}

TEST_F(Mixer, SpatialPlacesThreeDVoicesAndPutsOthersInFront) {
  AudioProgram* program = Bank();
  // Facing down negative Z with Y up, the listener has positive X on the right. The sound at X 20
  // is 10 units away, which scales to 0.1, so rolloff does not lower it.
  mDevice.SetListener(TVector3<float>(10, 0, 0), TVector3<float>(0, 1, 0), TVector3<float>(0, 0, -1));
  AudioInstrumentPlayback* right = mDevice.PlaySound(program, Note(60, true));
  mDevice.DoSetSoundSpatial(right, TVector3<float>(20, 0, 0)); // to the listener's right
  mDevice.Update(0.0f);
  Render(mDevice, kRamp);
  auto out = Render(mDevice, 4410);
  // Fully to one side, the tone keeps its whole RMS of 0.5 x sqrt(0.5), about 0.35, in the right
  // channel.
  EXPECT_GT(Rms(out, 1), 0.3);
  EXPECT_LT(Rms(out, 0), 0.01);
  // The looping voice would go on sounding on the right and upset the comparison of the two sides,
  // so it is stopped first.
  mDevice.StopSound(right);
  mDevice.Update(0.0f);
  AudioInstrumentPlayback* front = mDevice.PlaySound(program, Note(60, false));
  mDevice.DoSetSoundSpatial(front, TVector3<float>(20, 0, 0)); // ignored: in front of the listener
  mDevice.Update(0.0f);
  Render(mDevice, kRamp); // the stopped voice's fade and the new one's start ramp
  out = Render(mDevice, 4410);
  // Equal sides, though the position passed was the one that put the first voice hard right: the
  // note was started without the 3D flag.
  EXPECT_NEAR(Rms(out, 0), Rms(out, 1), 1e-4);
  EXPECT_GT(Rms(out, 0), 0.2);
}

TEST_F(Mixer, MixGroupLevelsScaleVoicesAtEachUpdate) {
  AudioProgram* program = Bank();
  AudioInstrumentPlayParam params = Note(60);
  params.mSubMixGroup = "attacks";
  mDevice.PlaySound(program, params);
  mDevice.Update(0.0f);
  Render(mDevice, kRamp);
  const double full = Rms(Render(mDevice, 4400), 0);
  // Writes the table only. Update takes the level over to the voices, and the mixer then glides to
  // it within kRamp frames.
  mDevice.SetMixGroupLevel("attacks", 0.5f);
  EXPECT_NEAR(Rms(Render(mDevice, 4400), 0), full, full * 1e-3); // not before the update
  mDevice.Update(0.0f);
  EXPECT_NEAR(Rms(Render(mDevice, 4400), 0, kRamp), full * 0.5, full * 1e-3); // past the glide
}

TEST_F(Mixer, PauseNests) {
  AudioProgram* program = Bank();
  mDevice.PlaySound(program, Note(60));
  mDevice.SetPauseState(true);
  mDevice.SetPauseState(true);
  // Compared with exact zero: a paused device gives pure silence, with no fade left over from the
  // voice.
  EXPECT_EQ(Peak(Render(mDevice, 1000)), 0.0);
  mDevice.SetPauseState(false);
  // Two pauses need two resumes. After the first resume the count is 1 and the device stays
  // silent.
  EXPECT_EQ(mDevice.GetPauseCount(), 1);
  EXPECT_EQ(Peak(Render(mDevice, 1000)), 0.0);
  mDevice.SetPauseState(false);
  EXPECT_GT(Peak(Render(mDevice, 1000)), 0.3);
}

// Notes asked for while paused (the pause menu's cursor sounds) start
// nothing: they do not wait to sound together when play resumes.
TEST_F(Mixer, NotesAskedForWhilePausedAreNotKeptForTheResume) {
  AudioProgram* program = Bank();
  mDevice.SetPauseState(true);
  for (int i = 0; i < 6; ++i) {
    AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60));
    // The playback returned has no active voice, so its slot is not held by a note that did not
    // start.
    EXPECT_EQ(pb->GetActiveCount(), 0);
  }
  Render(mDevice, 1000);
  mDevice.SetPauseState(false);
  // Compared with exact zero over 4400 frames, the whole length of the sample, so a note kept back
  // would be heard.
  EXPECT_EQ(Peak(Render(mDevice, 4400)), 0.0);
  // Once resumed a note plays as ever.
  mDevice.PlaySound(program, Note(60));
  EXPECT_GT(Peak(Render(mDevice, 1000)), 0.3);
}

TEST_F(Mixer, BankVoicesGetAReverbTailStreamsNone) {
  AudioReverbProperties props;
  mDevice.SetReverbProperties(&props);
  // A one-shot sample of 2200 frames. The first render uses up exactly that length, so what the
  // second one holds can only be reverb.
  AudioProgram* program = Bank({AudioInstrumentZoneRecord()}, false, 2200);
  mDevice.PlaySound(program, Note(60));
  Render(mDevice, 2200);
  EXPECT_GT(Peak(Render(mDevice, 4410)), 0.001); // the tail after the voice ended
  // A stream on a device with the same reverb leaves no tail.
  AudioDeviceFMOD other(false);
  other.SetReverbProperties(&props);
  audtest::WriteFile("sfx/short.wav", vixtools::BuildSound(Tone(1, 0.05f)));
  AudioStream stream;
  audtest::CaptureOutput([&] { EXPECT_TRUE(other.DoLoadStream(&stream, (audtest::DataFolder() + "sfx/short.wav").c_str())); });
  other.PlayStream(&stream);
  auto render = [&](int frames) {
    // Two floats for each frame, left and right in turn.
    std::vector<float> out(size_t(frames) * 2);
    other.GetMixSystem().Render(out.data(), frames);
    return out;
  };
  // The stream's whole length: 0.05 s at 44100 frames a second is 2205 frames.
  EXPECT_GT(Peak(render(2205)), 0.3);
  // Exact zero from the first frame after the end: the stream did not feed the reverb, though the
  // device has it switched on.
  EXPECT_EQ(Peak(render(4410)), 0.0);
  // The stream is a local that the fixture does not know, so it is handed back here, while its
  // device still exists.
  other.DestroyStream(&stream);
}

TEST_F(Mixer, StreamsUnderMusicLoopOthersPlayOnce) {
  AudioStream* music = Stream("Music/theme.wav", Tone(2, 0.1f));
  EXPECT_NE(mLastOutput.find("loadstream<" + audtest::DataFolder() + "Music/theme.wav>\n"), std::string::npos)
      << mLastOutput;
  AudioStream* once = Stream("sfx/hit.wav", Tone(2, 0.1f));
  AudioStreamHandle looping = mDevice.PlayStream(music);
  AudioStreamHandle single = mDevice.PlayStream(once);
  ASSERT_NE(looping, nullptr);
  ASSERT_NE(single, nullptr);
  Render(mDevice, kRate / 4);
  mDevice.Update(0.0f);
  EXPECT_GE(mDevice.GetStreamTime(looping), 0.0f);
  // A quarter of a second into a loop of 0.1 s is two full passes and 0.05 s of the third.
  EXPECT_NEAR(mDevice.GetStreamTime(looping), 0.05f, 0.002f);
  // An ended stream reports a time of -1, and its handle is marked free for a later PlayStream.
  EXPECT_EQ(mDevice.GetStreamTime(single), -1.0f);
  EXPECT_TRUE(static_cast<FmodStreamPlaybackHandle*>(single)->mbFree);
  // More folder names whose streams loop. Each file lasts 0.02 s and 0.1 s is rendered, so a
  // stream played once would have ended and would report -1.
  for (const char* word : {"music", "stings", "Stings"}) {
    AudioStream* s = Stream(std::string(word) + "/x.wav", Tone(1, 0.02f));
    AudioStreamHandle h = mDevice.PlayStream(s);
    Render(mDevice, kRate / 10);
    mDevice.Update(0.0f);
    EXPECT_GE(mDevice.GetStreamTime(h), 0.0f) << word;
    mDevice.StopStream(h);
  }
  mDevice.StopStream(looping);
  mDevice.Update(0.0f);
  EXPECT_EQ(mDevice.GetStreamTime(looping), -1.0f);
}

TEST_F(Mixer, WavCueMarkersAndEnd) {
  vixtools::WavDescription d = Tone(2, 1.0f);
  // Cues are given in frames and come back as seconds: 22050 / 44100 is 0.5 and 33075 / 44100 is
  // 0.75.
  d.cues.push_back({22050, "intro"});
  d.cues.push_back({33075, "drop"});
  AudioStream* stream = Stream("sfx/cues.wav", d);
  EXPECT_EQ(stream->GetNumChannels(), 2);
  AudioStreamMarkerMap markers;
  mDevice.GetStreamMarkers(stream, markers);
  // Two cues and the END marker that is added to them. The size is checked before the lookups,
  // since operator[] would insert a name that is not there.
  ASSERT_EQ(markers.size(), 3u);
  EXPECT_FLOAT_EQ(markers[vix::AddPooledString("intro")], 0.5f);
  EXPECT_FLOAT_EQ(markers[vix::AddPooledString("drop")], 0.75f);
  EXPECT_FLOAT_EQ(markers[vix::AddPooledString("END")], 1.0f);
  EXPECT_FLOAT_EQ(mDevice.GetStreamLength(stream), 1.0f);
}

TEST_F(Mixer, WavWithoutCuesHasOnlyTheEnd) {
  vixtools::WavDescription d = Tone(1, 0.5f);
  d.floatSamples = true;
  AudioStream* stream = Stream("sfx/float.wav", d);
  AudioStreamMarkerMap markers;
  mDevice.GetStreamMarkers(stream, markers);
  ASSERT_EQ(markers.size(), 1u);
  // The one marker left is the end, at the stream's length of half a second.
  EXPECT_FLOAT_EQ(markers.begin()->second, 0.5f);
  mDevice.PlayStream(stream);
  EXPECT_NEAR(Rms(Render(mDevice, 4400), 0), 0.25, 0.01); // float samples, centred: 0.5 x sqrt(0.5) x sqrt(0.5)
}

// A WAV stream reads its format, length and markers when it opens and its
// samples when it first plays, from its file as the file is then. What
// happens to the file between the two decides what plays.
TEST_F(Mixer, AWavStreamReadsItsSamplesWhenItFirstPlays) {
  // Builds a mono 441 Hz file. Amplitude, length and sample format are what the cases vary against
  // the file that was opened.
  auto tone = [](float amplitude, float seconds, bool floatSamples) {
    vixtools::WavDescription d;
    d.floatSamples = floatSamples;
    d.AddTone(441.0f, amplitude, int(seconds * kRate));
    return vixtools::BuildSound(d);
  };
  const std::vector<unsigned char> opened = tone(0.5f, 0.1f, false);
  // Given when the file still reads as a WAV but its length or sample format is no longer what was
  // found at opening. A file with a broken structure gives its own reason, as the row for the one
  // cut short shows.
  const std::string changed = "Unsupported or damaged sound file. (the file's samples changed since it was opened)";
  struct Case {
    const char* label;
    bool remove;                       // the file removed before the first play
    std::vector<unsigned char> before; // else what the file holds then
    double rms;                        // of the first play; 0 when it does not play
    std::string reason;                // why it does not play
  };
  // A centred mono tone of amplitude a sounds at a x sqrt(0.5) x sqrt(0.5).
  const Case cases[] = {
      {"unchanged", false, opened, 0.25, ""},
      {"rewritten alike, other samples", false, tone(0.25f, 0.1f, false), 0.125, ""},
      {"removed", true, {}, 0.0, "File not found. (the file is gone)"},
      {"longer", false, tone(0.5f, 0.2f, false), 0.0, changed},
      {"float samples", false, tone(0.5f, 0.1f, true), 0.0, changed},
      {"cut short", false, std::vector<unsigned char>(opened.begin(), opened.end() - 100), 0.0,
       "Unsupported or damaged sound file. (the RIFF length runs past the end of the file)"},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A file of its own for each case, so that no case sees what an earlier one removed or
    // rewrote.
    const std::string name = "lazy/s" + std::to_string(index++) + ".wav";
    audtest::WriteFile(name, opened);
    AudioStream* stream = Open(name);
    auto* sound = static_cast<plat::mix::MixSound*>(stream->GetDeviceData());
    ASSERT_NE(sound, nullptr) << c.label;
    EXPECT_FALSE(sound->SamplesRead()) << c.label;
    EXPECT_FLOAT_EQ(mDevice.GetStreamLength(stream), 0.1f) << c.label;
    // Opening took the length from the file but no samples, so no sound memory is counted yet.
    EXPECT_EQ(mDevice.GetMixSystem().SoundMemoryUsed(), 0u) << c.label;
    const std::string path = audtest::DataFolder() + name;
    if (c.remove)
      std::remove(path.c_str());
    else
      audtest::WriteFile(name, c.before);
    AudioStreamHandle handle = nullptr;
    const std::string out = audtest::CaptureOutput([&] { handle = mDevice.PlayStream(stream); });
    // A failed first play gives a null handle and exactly one line of output, and leaves the sound
    // unread with no memory counted, so a later play can try again.
    if (c.rms == 0.0) {
      EXPECT_EQ(handle, nullptr) << c.label;
      EXPECT_EQ(out, "ERROR: stream <" + path + "> does not play: " + c.reason + "\n") << c.label;
      EXPECT_FALSE(sound->SamplesRead()) << c.label;
      EXPECT_EQ(mDevice.GetMixSystem().SoundMemoryUsed(), 0u) << c.label;
      // As it was again: it plays, and says nothing more.
      audtest::WriteFile(name, opened);
      // The failure is not remembered: with the first bytes back in place, the same stream reads
      // its samples and plays without being opened again.
      EXPECT_EQ(audtest::CaptureOutput([&] { handle = mDevice.PlayStream(stream); }), "") << c.label;
      ASSERT_NE(handle, nullptr) << c.label;
      EXPECT_NEAR(Rms(Render(mDevice, 2048), 0, kRamp), 0.25, 0.01) << c.label;
    } else {
      ASSERT_NE(handle, nullptr) << c.label << ": " << out;
      EXPECT_EQ(out, "") << c.label;
      EXPECT_NEAR(Rms(Render(mDevice, 2048), 0, kRamp), c.rms, 0.01) << c.label;
    }
    EXPECT_TRUE(sound->SamplesRead()) << c.label;
    // This is the only sound with samples at this point, because each case destroys its stream
    // before the next begins.
    EXPECT_EQ(mDevice.GetMixSystem().SoundMemoryUsed(), sound->SampleBytes()) << c.label;
    // Once read, the samples stay: the file is not needed again.
    std::remove(path.c_str());
    mDevice.StopStream(handle);
    mDevice.Update(0.0f);
    // The file is gone by now, so this second play can only use the samples already in memory.
    handle = mDevice.PlayStream(stream);
    ASSERT_NE(handle, nullptr) << c.label;
    EXPECT_GT(Rms(Render(mDevice, 2048), 0, kRamp), 0.1) << c.label;
    mDevice.StopStream(handle);
    mDevice.Update(0.0f);
    // The fixture still lists this stream, and TearDown passes it to DestroyStream once more, so
    // that call has to accept a stream already destroyed.
    mDevice.DestroyStream(stream);
    EXPECT_EQ(mDevice.GetMixSystem().SoundMemoryUsed(), 0u) << c.label;
  }
}

TEST_F(Mixer, Mp3LengthsAndPositions) {
  vixtools::WavDescription d;
  d.mp3 = true;
  d.channels = 2;
  d.mp3Frames = 40; // 40 x 1152 frames
  AudioStream* stream = Stream("sfx/silence.mp3", d);
  EXPECT_EQ(stream->GetNumChannels(), 2);
  // The length is cut to whole milliseconds: 40 x 1152 x 1000 / 44100 is 1044.9, which becomes
  // 1044, so 1.044 s.
  const float seconds = float(uint32_t(40 * 1152 * 1000 / kRate)) * 0.001f;
  EXPECT_FLOAT_EQ(mDevice.GetStreamLength(stream), seconds);
  AudioStreamHandle h = mDevice.PlayStream(stream);
  EXPECT_FLOAT_EQ(mDevice.GetStreamPlaybackLength(h), seconds);
  const auto out = Render(mDevice, 4410);
  // The file holds silence, so playback can only be followed through the reported position.
  EXPECT_EQ(Peak(out), 0.0);
  // 4410 frames are 0.1 s. The tolerance of 1.5 ms leaves room for a position that is counted in
  // whole milliseconds.
  EXPECT_NEAR(mDevice.GetStreamTime(h), 0.1f, 0.0015f);
  mDevice.SetStreamTime(h, 0.5f);
  // Nothing is rendered after the seek: the new position can be read at once.
  EXPECT_NEAR(mDevice.GetStreamTime(h), 0.5f, 0.0015f);
  AudioStreamMarkerMap markers;
  mDevice.GetStreamMarkers(stream, markers);
  EXPECT_FLOAT_EQ(markers[vix::AddPooledString("END")], seconds);
}

TEST_F(Mixer, SubMixRoutesTheThreePairs) {
  vixtools::WavDescription d;
  d.channels = 6;
  // The last argument is a mask with one bit for each channel. The two tones follow one another,
  // so frames 0 to 4409 carry only the first pair and frames 4410 to 8819 only the third.
  d.AddTone(441.0f, 0.5f, 4410, 0b000011); // pair (0,1)
  d.AddTone(882.0f, 0.5f, 4410, 0b110000); // pair (4,5), after the first
  AudioStream* stream = Stream("sfx/six.wav", d);
  EXPECT_EQ(stream->GetNumChannels(), 6);
  AudioStreamHandle h = mDevice.PlayStream(stream);
  mDevice.SetStreamSubMix(h, 0.0f, 1.0f, 0.5f); // pair 0 muted, pair 2 at half
  const auto out = Render(mDevice, 8820);
  // The first 4410 frames at two floats each, the stretch where only the muted pair has sound.
  EXPECT_EQ(Peak(std::vector<float>(out.begin(), out.begin() + 2 * 4410)), 0.0);
  const double tail = Rms(out, 0, 4410);
  // Amplitude 0.5 at level 0.5 gives 0.25, and sqrt(0.5) turns that into the RMS of a sine, about
  // 0.177. No centre-pan factor comes in: the pair goes straight to left and right.
  EXPECT_NEAR(tail, 0.25 * std::sqrt(0.5), 0.01);
  EXPECT_NEAR(Rms(out, 1, 4410), tail, 1e-4);
}

TEST(MixerDeathTest, SubMixOfAStereoStreamStops) {
  // The whole set-up is inside the death statement, so the device and its stream exist only in the
  // child process that is to stop. Setting the pair levels requires a stream of six channels.
  EXPECT_DEATH(
      {
        AudioDeviceFMOD device(false);
        vixtools::WavDescription d = Tone(2, 0.1f);
        audtest::WriteFile("sfx/stereo.wav", vixtools::BuildSound(d));
        AudioStream stream;
        device.DoLoadStream(&stream, (audtest::DataFolder() + "sfx/stereo.wav").c_str());
        device.SetStreamSubMix(device.PlayStream(&stream), 1, 1, 1);
      },
      vixtest::AssertCondition("inumchannels==6"));
}

TEST_F(Mixer, DamagedStreamFilesFailToOpen) {
  const vixtools::WavDescription good = Tone(1, 0.01f);
  std::vector<unsigned char> wav = vixtools::BuildWav(good);
  struct Case {
    const char* label;
    std::vector<unsigned char> bytes;
  };
  std::vector<unsigned char> longData = wav, longRiff = wav, badFormat = wav, noData(wav.begin(), wav.begin() + 36);
  // Lengths are stored low byte first, so setting the two low bytes makes this one 65535, far more
  // than a tone of 0.01 s takes up. The RIFF length at offset 4 is treated the same way.
  longData[40] = 0xff, longData[41] = 0xff; // "data" length past the end
  longRiff[4] = 0xff, longRiff[5] = 0xff;
  badFormat[20] = 2; // not PCM
  noData[4] = 28;
  const Case cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
      {"data past the end", longData},
      {"riff past the end", longRiff},
      {"compressed", badFormat},
      {"no data chunk", noData},
      {"empty", {}},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string name = "bad/s" + std::to_string(index++) + ".wav";
    audtest::WriteFile(name, c.bytes);
    AudioStream stream;
    // Starts as true, so the check fails unless the load itself reports false.
    bool loaded = true;
    const std::string out = audtest::CaptureOutput(
        [&] { loaded = mDevice.DoLoadStream(&stream, (audtest::DataFolder() + name).c_str()); });
    EXPECT_FALSE(loaded) << c.label;
    // A failed open attaches nothing to the stream, and playing that stream gives a null handle
    // instead of ending the process.
    EXPECT_EQ(stream.GetDeviceData(), nullptr) << c.label;
    EXPECT_NE(out.find("ERROR: stream <"), std::string::npos) << c.label << ": " << out;
    EXPECT_EQ(mDevice.PlayStream(&stream), nullptr) << c.label;
  }
}

// PlayStream returns null for a stream it cannot play, so callers may pass its result straight on
// to these calls. Even SetStreamSubMix, which stops the process for a stereo stream, lets null
// through.
TEST_F(Mixer, NullStreamHandlesAreIgnored) {
  EXPECT_EQ(mDevice.GetStreamTime(nullptr), -1.0f);
  EXPECT_EQ(mDevice.GetStreamPlaybackLength(nullptr), 0.0f);
  mDevice.SetStreamVolume(nullptr, 0.5f);
  mDevice.SetStreamTime(nullptr, 1.0f);
  mDevice.StopStream(nullptr);
  mDevice.SetStreamSubMix(nullptr, 1, 1, 1);
}

TEST_F(Mixer, FullHandleRingGivesNullWithAWarning) {
  AudioStream* stream = Stream("Music/ring.wav", Tone(1, 0.1f));
  // A stopped stream keeps its handle until Update delivers its end.
  for (int i = 0; i < AudioDeviceFMOD::kmaxstreams; ++i) {
    AudioStreamHandle h = mDevice.PlayStream(stream);
    // Each handle is stopped right after it starts but stays taken, so the loop fills the ring
    // with streams that no longer need to sound.
    ASSERT_NE(h, nullptr) << i;
    mDevice.StopStream(h);
  }
  AudioStreamHandle h = nullptr;
  const std::string out = audtest::CaptureOutput([&] { h = mDevice.PlayStream(stream); });
  EXPECT_EQ(h, nullptr);
  // Searching backwards from position 0 finds the text only at the very start, so the output must
  // begin with the warning.
  EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
  mDevice.Update(0.0f); // the stopped streams report their end
  EXPECT_NE(mDevice.PlayStream(stream), nullptr);
}

TEST_F(Mixer, OperationsOpenTheirCheckpointScopes) {
  AudioProgram* program = Bank();
  AudioInstrumentPlayback* pb = mDevice.PlaySound(program, Note(60));
  mDevice.Update(0.0f);
  mDevice.StopSound(pb);
  std::vector<std::string> ring;
  // Copies all slots of the ring as strings before a further call can write over them. The order
  // does not matter, since has only looks for a text.
  for (int i = 0; i < vix::kgchkpointcount; ++i)
    ring.push_back(vix::CheckpointSlot((vix::CheckpointWriteIndex() + i) % vix::kgchkpointcount));
  auto has = [&](const std::string& text) { return std::find(ring.begin(), ring.end(), text) != ring.end(); };
  // A scope leaves one entry when it opens and one when it closes, so the pair shows that the
  // operation was also left properly.
  for (const char* name : {"AudioDeviceFMOD::DoPlaySound", "AudioDeviceFMOD::Update", "AudioDeviceFMOD::DoStopSound"}) {
    EXPECT_TRUE(has(std::string("beg ") + name)) << name;
    EXPECT_TRUE(has(std::string("end ") + name)) << name;
  }
  EXPECT_STREQ(AudioDeviceFMOD::GetCritSect().GetName(), "fmod_critsect");
}

} // namespace

namespace {

// The device with its output open on SDL's dummy driver: the output thread
// mixes and Update delivers the end of a one-shot voice.
TEST(MixerOutput, DeviceMixesThroughSdlAudio) {
  // The default argument opens the output, so from here on the mixing runs on another thread and
  // not through Render.
  AudioDeviceFMOD device;
  MixerBank bank = MakeBank(device, {AudioInstrumentZoneRecord()}, false, 441);
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, Note(60));
  // Holds even if the output thread has already finished the 10 ms of sound, since the slot learns
  // of the end only in Update.
  EXPECT_EQ(pb->GetActiveCount(), 1);
  // 10 ms of sound: the output thread finishes it well within the bound.
  for (int i = 0; i < 500 && pb->GetActiveCount() != 0; ++i) {
    // Waits at most 500 x 10 ms, five seconds, and leaves as soon as an Update has brought the
    // count to 0.
    SDL_Delay(10);
    device.Update(0.01f);
  }
  EXPECT_EQ(pb->GetActiveCount(), 0);
  device.DestroyBank(bank.loaded.bank.get());
}

TEST(MixerOutputDeathTest, NoOutputDeviceEndsTheProcess) {
  // Runs in a child process. SDL's audio is shut down first so that the driver named next is the
  // one opened, and since no such driver exists the constructor ends the process with its message.
  VIXTEST_EXPECT_EXIT_WITH_OUTPUT(
      {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        AudioDeviceFMOD device;
      },
      ::testing::ExitedWithCode(255), "FMOD error! \\(1\\) No audio output device could be opened\\.");
}

// The wavwrite description reads back through the mixer's readers.
TEST(WavWrite, DescriptionReadsBack) {
  // In the wav line "channels 2" is a count, while in the tone line "channels 1" names the second
  // channel, counted from 0. That is why the first channel reads as silence below.
  std::istringstream text("# stereo, two cues\n"
                          "wav rate 22050 channels 2\n"
                          "tone 441 0.5 2205 channels 1\n"
                          "silence 100\n"
                          "cue 0 start\n"
                          "cue 2205 gap\n");
  vixtools::WavDescription d;
  std::string error;
  ASSERT_TRUE(vixtools::ParseWavDescription(text, d, error)) << error;
  const std::string path = audtest::WriteFile("wavwrite/out.wav", vixtools::BuildSound(d));
  plat::mix::MixSound* sound = nullptr;
  ASSERT_EQ(plat::mix::MixSound::FromFile(path.c_str(), sound, error), plat::mix::kMixOk) << error;
  EXPECT_EQ(sound->Channels(), 2);
  EXPECT_EQ(sound->Rate(), 22050);
  // 2205 frames of tone followed by 100 of silence.
  EXPECT_EQ(sound->Frames(), 2305u);
  // FromFile gives only the format, length and cue points; the samples need this second call
  // before Data can be used.
  ASSERT_EQ(sound->ReadSamples(error), plat::mix::kMixOk) << error;
  EXPECT_EQ(sound->Data()[2 * 5], 0);        // channel 0 silent
  // At 22050 frames a second a 441 Hz period is 50 frames, so frame 5 is a tenth of it: the sine
  // of pi / 5 times 0.5 times 32767, rounded, is 9630.
  EXPECT_EQ(sound->Data()[2 * 5 + 1], int16_t(std::lround(0.5 * std::sin(M_PI / 5.0) * 32767.0))); // a tenth of a period
  ASSERT_EQ(sound->SyncPoints().size(), 2u);
  EXPECT_EQ(sound->SyncPoints()[1].name, "gap");
  EXPECT_EQ(sound->SyncPoints()[1].frame, 2205u);
  // The caller owns what FromFile returns, so it is deleted before the pointer is used for the
  // next file.
  delete sound;

  std::istringstream mp3("mp3 rate 48000 channels 1 frames 5\n");
  vixtools::WavDescription m;
  ASSERT_TRUE(vixtools::ParseWavDescription(mp3, m, error)) << error;
  const std::string mp3Path = audtest::WriteFile("wavwrite/out.mp3", vixtools::BuildSound(m));
  ASSERT_EQ(plat::mix::MixSound::FromFile(mp3Path.c_str(), sound, error), plat::mix::kMixOk) << error;
  EXPECT_EQ(sound->Channels(), 1);
  EXPECT_EQ(sound->Rate(), 48000);
  // Each MP3 frame decodes to 1152 sample frames, so the five of them make 5760.
  EXPECT_EQ(sound->Frames(), 5u * 1152u);
  delete sound;
}

TEST(WavWrite, DescriptionErrorsNameTheLine) {
  // In order: a tone before the format line, too many channels, an unknown word, a tone in an MP3
  // description, a tone with values left out, and a second format line.
  for (const char* body : {"tone 1 1 1\n", "wav channels 7\n", "wav\nbogus 1\n", "mp3\ntone 1 1 1\n",
                           "wav\ntone 1\n", "wav\nwav\n"}) {
    std::istringstream text(body);
    vixtools::WavDescription d;
    std::string error;
    EXPECT_FALSE(vixtools::ParseWavDescription(text, d, error)) << body;
    // The message must begin with the word line, so that a user can find the faulty line in the
    // description.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

} // namespace

namespace {

// The mixer takes a plain function as its callback, which cannot capture a local list. The ends
// are therefore collected in a static list shared by the whole process, and a test clears it
// before it counts.
struct EndRecord {
  static std::vector<std::pair<plat::mix::MixChannelId, void*>>& Ends() {
    static std::vector<std::pair<plat::mix::MixChannelId, void*>> ends;
    return ends;
  }
  static int Callback(plat::mix::MixChannelId id, void* user, int, int, int) {
    Ends().push_back({id, user});
    return 0;
  }
};

TEST(MixSystem, AFullSystemTakesTheQuietestThenOldestChannelAndReportsItsEnd) {
  using namespace plat::mix;
  MixSystem system;
  ASSERT_EQ(system.Init(MixSystem::kMaxChannels, false), kMixOk);
  const int16_t pcm[4] = {1000, 2000, 3000, 4000};
  MixSound* sound = nullptr;
  ASSERT_EQ(system.CreateSoundFromMemory(pcm, 4, 8000, sound), kMixOk);
  // The sound has only four frames. Looping keeps the channels playing, so none frees itself
  // before the system is full.
  sound->SetLoop(true);
  MixChannelId ids[MixSystem::kMaxChannels];
  // Each channel gets the address of its own element as user data, so the callback's record shows
  // which channel ended.
  static int users[MixSystem::kMaxChannels];
  for (int i = 0; i < MixSystem::kMaxChannels; ++i) {
    ASSERT_EQ(system.PlaySound(sound, i == 3, ids[i]), kMixOk);
    int index = -1;
    system.GetIndex(ids[i], index);
    EXPECT_EQ(index, i);
    system.SetUserData(ids[i], &users[i]);
    system.SetCallback(ids[i], kMixCallbackEnd, &EndRecord::Callback, 0);
  }
  // Channels 9 and 12 are now equally quiet and below all the others, so age has to decide between
  // them.
  system.SetVolume(ids[9], 0.25f);
  system.SetVolume(ids[12], 0.25f);
  EndRecord::Ends().clear();
  MixChannelId taken = 0;
  ASSERT_EQ(system.PlaySound(sound, false, taken), kMixOk);
  int index = -1;
  system.GetIndex(taken, index);
  EXPECT_EQ(index, 9); // quietest, and older than 12
  bool playing = true;
  // An id stands for one playing and not for the channel. The old id is reported as lost, though
  // channel 9 is sounding again under a new one.
  EXPECT_EQ(system.IsPlaying(ids[9], playing), kMixErrChannelLost);
  EXPECT_FALSE(playing);
  EXPECT_TRUE(EndRecord::Ends().empty()); // delivered by Update
  // The end of the channel taken over waits until here; PlaySound itself does not call the
  // callback.
  system.Update();
  ASSERT_EQ(EndRecord::Ends().size(), 1u);
  EXPECT_EQ(EndRecord::Ends()[0].first, ids[9]);
  EXPECT_EQ(EndRecord::Ends()[0].second, &users[9]);
  ASSERT_EQ(system.PlaySound(sound, false, taken), kMixOk);
  system.GetIndex(taken, index);
  // Channel 9 now plays the new sound at full volume, which leaves 12 as the quietest.
  EXPECT_EQ(index, 12);
  // A paused channel does not advance.
  uint32_t ms = 99;
  float block[2 * 64];
  system.Render(block, 64);
  system.GetPositionMs(ids[3], ms);
  EXPECT_EQ(ms, 0u);
  system.ReleaseSound(sound);
  // The memory is given back at once, even though channels were still playing the sound when it
  // was released.
  EXPECT_EQ(system.SoundMemoryUsed(), 0u);
}

} // namespace

namespace {

// A mono WAV file of raw samples of any width.
std::vector<unsigned char> RawWav(int bits, const std::vector<unsigned char>& samples) {
  std::vector<unsigned char> out;
  // Both writers put the low byte first, the order RIFF files use.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i)
      out.push_back(uint8_t(v >> (8 * i)));
  };
  auto put16 = [&](uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  const uint16_t block = uint16_t(bits / 8);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  // The RIFF length leaves out its own eight bytes and counts the rest: 4 for WAVE, 8 + 16 for the
  // format chunk, 8 for the data header, then the samples. Five 8-bit samples give 41.
  put32(uint32_t(4 + 8 + 16 + 8 + samples.size()));
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  put32(16);
  put16(1); // integer PCM
  put16(1);
  put32(22050);
  // Bytes per second: the rate times the size of one mono frame.
  put32(22050u * block);
  put16(block);
  put16(uint16_t(bits));
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  put32(uint32_t(samples.size()));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

TEST(WavReader, EightAndTwentyFourBitPcmReadAsSixteen) {
  // Holds the raw bytes of the data chunk and the 16-bit values they must read as.
  struct Case {
    const char* name;
    int bits;
    std::vector<unsigned char> bytes;
    std::vector<int16_t> frames;
  };
  // 8-bit samples are unsigned with 128 as zero, so a byte b reads as (b - 128) x 256: 255 gives
  // 32512 and 64 gives -16384. 24-bit samples are signed with the low byte first, and their lowest
  // byte is dropped: 56 34 12 reads as 0x1234.
  const Case cases[] = {
      {"8-bit", 8, {128, 255, 0, 64, 129}, {0, 32512, -32768, -16384, 256}},
      {"24-bit", 24,
       {0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x56, 0x34, 0x12, 0xFF, 0xFF, 0xFF},
       {0, 32767, -32768, 0x1234, -1}},
  };
  for (const Case& c : cases) {
    const std::string path = audtest::WriteFile(std::string("wavbits/") + c.name + ".wav", RawWav(c.bits, c.bytes));
    plat::mix::MixSound* sound = nullptr;
    std::string error;
    ASSERT_EQ(plat::mix::MixSound::FromFile(path.c_str(), sound, error), plat::mix::kMixOk) << c.name << ": " << error;
    ASSERT_EQ(sound->ReadSamples(error), plat::mix::kMixOk) << c.name << ": " << error;
    EXPECT_EQ(sound->Rate(), 22050) << c.name;
    // Both cases hold five frames: five bytes at 8 bits, fifteen at 24.
    ASSERT_EQ(sound->Frames(), c.frames.size()) << c.name;
    for (size_t i = 0; i < c.frames.size(); ++i)
      EXPECT_EQ(sound->Data()[i], c.frames[i]) << c.name << " frame " << i;
    delete sound;
  }
  // Other widths are still refused.
  const std::string path = audtest::WriteFile("wavbits/12.wav", RawWav(12, {0, 0, 0}));
  plat::mix::MixSound* sound = nullptr;
  std::string error;
  // An unsupported width is refused when the file is opened, before samples are asked for, and no
  // sound is handed out to delete.
  EXPECT_EQ(plat::mix::MixSound::FromFile(path.c_str(), sound, error), plat::mix::kMixErrFormat);
  EXPECT_EQ(sound, nullptr);
}

} // namespace
