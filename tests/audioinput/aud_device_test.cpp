// The audio device's note playback: slot choice, zone selection and voice
// frequencies, slot reset and stop, mix groups, listener and distances, the
// reverb properties' reflection.
#include "aud_testing.h"

#include "testing/death.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/math/functions.h"
#include "vix/reflect/Description.h"

#include <cmath>

using namespace vix::lev2;
using vix::lev2::AudioInstrumentZoneRecord;
using vixtools::XabBank;

namespace {

// A back end that records the device's calls and starts as many voices as
// the slot selected.
class RecordingDevice : public AudioDeviceNULL {
public:
  // Marks all selected voices as sounding. A count above zero keeps the slot taken until
  // DoStopSound or a test clears it, so a note that matches no zone leaves its slot free.
  void DoPlaySound(AudioInstrumentPlayback* pb) override {
    ++mPlays;
    pb->SetActiveCount(pb->GetNumVoices());
  }
  // Ends the note at once, so a second StopSound on the same playback finds nothing sounding.
  void DoStopSound(AudioInstrumentPlayback* pb) override {
    ++mStops;
    pb->SetActiveCount(0);
  }
  // Only counts the call. The active counts stay as they are, so a zero seen after ResetPlaybacks
  // was not written here.
  void DoStopAllVoices() override { ++mStopAlls; }
  int mPlays = 0;
  int mStops = 0;
  int mStopAlls = 0;
};

// Zones over one sample at the given rate.
struct ZoneBank {
  // Holds the bank in which program was looked up, so it has to be kept for as long as the program
  // is played.
  audtest::LoadedBank loaded;
  AudioProgram* program = nullptr;
};

// Takes SimpleBank's one sample, instrument and program, swaps in the rate and zones given, then
// writes the bank out, loads it and looks the program up. The default for programZones is a list
// of one default record, not an empty list.
ZoneBank MakeBank(const std::vector<AudioInstrumentZoneRecord>& zones,
                  const std::vector<vix::lev2::AudioProgramZoneRecord>& programZones = {{}},
                  int rate = 22050) {
  XabBank desc = audtest::SimpleBank();
  desc.samples[0].rate = rate;
  desc.instruments[0].zones = zones;
  desc.programs[0].zones = programZones;
  ZoneBank result;
  result.loaded = audtest::LoadBank(desc);
  // EXPECT rather than ASSERT: a fatal check returns without a value, so it cannot be used in a
  // function that returns one.
  EXPECT_TRUE(result.loaded.loaded);
  result.program = result.loaded.bank->FindProgram(vix::AddPooledString("prog"));
  return result;
}

// Both bounds are inclusive: Zone(60, 60) still matches key 60.
AudioInstrumentZoneRecord Zone(int lo, int hi) {
  AudioInstrumentZoneRecord z;
  z.miKeyLo = lo;
  z.miKeyHi = hi;
  return z;
}

AudioInstrumentPlayParam Note(int note) {
  AudioInstrumentPlayParam p;
  p.miNote = note;
  return p;
}

// The device is the silent one because InitializeOnce calls SetNoAudio(true) before the tests run.
TEST(AudioDevice, GetDeviceMakesOneSilentDevice) {
  AudioDevice* device = AudioDevice::GetDevice();
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(AudioDevice::GetDevice(), device);
  EXPECT_NE(dynamic_cast<AudioDeviceNULL*>(device), nullptr);
}

TEST(AudioDevice, ConstructionDefaults) {
  RecordingDevice device;
  // The rolloff test of the mixer starts from these four values. With a scale of 0.01, a distance
  // of 100 scales to 1, which is where the level begins to fall.
  EXPECT_EQ(device.GetDistanceScale(), 0.01f);
  EXPECT_EQ(device.GetDistanceMin(), 1.0f);
  EXPECT_EQ(device.GetDistanceMax(), 10000.0f);
  EXPECT_EQ(device.GetDistanceAttenPower(), 1.4f);
  EXPECT_EQ(device.GetListenerPos().GetX(), 0.0f);
  for (int i = 0; i < AudioDevice::kmaxplaybacks; ++i) {
    AudioInstrumentPlayback& pb = device.GetPlayback(i);
    EXPECT_EQ(pb.GetActiveCount(), 0);
    EXPECT_STREQ(pb.GetSubMixName().c_str(), "none");
    // A playback holds three voices, 0 to 2; index 3 is refused, as VoiceIndexIsChecked shows.
    for (int v = 0; v < 3; ++v) {
      EXPECT_EQ(pb.GetVoiceState(v).mfPan, 0.0f);
      EXPECT_EQ(pb.GetVoiceState(v).mfVolume, 1.0f);
      EXPECT_EQ(pb.GetVoiceState(v).mfCutoff, 2000.0f);
      EXPECT_EQ(pb.GetVoiceState(v).mfRadius, 0.9f);
      EXPECT_EQ(pb.GetChannel(v), nullptr);
      EXPECT_EQ(pb.GetFrequency(v), 0.0f);
    }
  }
}

TEST(AudioDevice, DistanceSettersWriteTheFields) {
  RecordingDevice device;
  device.SetDistanceScale(0.5f);
  device.SetDistanceMin(2.0f);
  device.SetDistanceMax(300.0f);
  device.SetDistanceAttenPower(2.0f);
  // Reads the fields directly, so a setter and a getter that shared the same wrong field could not
  // hide each other.
  EXPECT_EQ(device.mfDistanceScale, 0.5f);
  EXPECT_EQ(device.mfDistanceMin, 2.0f);
  EXPECT_EQ(device.mfDistanceMax, 300.0f);
  EXPECT_EQ(device.mfDistanceAttenPower, 2.0f);
}

TEST(AudioDevice, ListenerIsStoredUnchanged) {
  RecordingDevice device;
  // Up and forward have their nonzero component on different axes: if the two were swapped, the Y
  // of up would read 0 instead of 1.
  device.SetListener(vix::TVector3<float>(1, 2, 3), vix::TVector3<float>(0, 1, 0), vix::TVector3<float>(0, 0, -1));
  EXPECT_EQ(device.GetListenerPos().GetZ(), 3.0f);
  EXPECT_EQ(device.GetListenerUp().GetY(), 1.0f);
  EXPECT_EQ(device.GetListenerForward().GetZ(), -1.0f);
}

TEST(AudioDevice, NoteMinusOnePlaysKey60) {
  RecordingDevice device;
  ZoneBank bank = MakeBank({AudioInstrumentZoneRecord()});
  // A default parameter carries note -1, which the device replaces with key 60. On a default zone
  // that key plays the sample at its own rate, hence 22050 below.
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, AudioInstrumentPlayParam());
  EXPECT_EQ(pb->GetNote(), 60);
  EXPECT_EQ(pb->GetNumVoices(), 1);
  EXPECT_FLOAT_EQ(pb->GetFrequency(0), 22050.0f);
  EXPECT_EQ(pb->GetProgram(), bank.program);
  EXPECT_EQ(pb->GetSample(0), bank.loaded.bank->GetSample(0));
  EXPECT_EQ(device.mPlays, 1);
}

TEST(AudioDevice, FrequencyFollowsNoteAndTuning) {
  // The ratio expected is 2 to the power of ((note - root + coarse) / 12 + fine / 1200): notes and
  // coarse tuning count in semitones, fine tuning in cents.
  struct Case {
    int note, coarse, fine, root;
    double ratio;
  };
  // The last row uses all four inputs. Note 60 over root 62 is 200 cents down, coarse -1 another
  // 100 down and fine 50 up, which makes -250 cents.
  const Case cases[] = {
      {72, 0, 0, 60, 2.0},       {60, 0, 1200, 60, 2.0},   {48, 0, 0, 60, 0.5},
      {60, 12, 0, 60, 2.0},      {67, 0, 0, 60, std::pow(2.0, 7.0 / 12.0)},
      {60, -1, 50, 62, std::pow(2.0, -250.0 / 1200.0)},
  };
  for (const Case& c : cases) {
    RecordingDevice device;
    AudioInstrumentZoneRecord z;
    z.miCoarseTune = c.coarse;
    z.miFineTune = c.fine;
    z.miRootKey = c.root;
    // The {{}} is there only to reach the rate argument. A rate other than SimpleBank's 22050
    // shows that the frequency comes from the sample.
    ZoneBank bank = MakeBank({z}, {{}}, 32000);
    AudioInstrumentPlayback* pb = device.PlaySound(bank.program, Note(c.note));
    // The tolerance is one part in a million of the expected value, so it leaves room for float
    // rounding at each pitch.
    EXPECT_NEAR(pb->GetFrequency(0), 32000.0 * c.ratio, 32000.0 * c.ratio * 1e-6) << c.note << " " << c.fine;
  }
}

TEST(AudioDevice, ZonesAreSelectedByKeyInFileOrderUpToThree) {
  RecordingDevice device;
  // Traced for key 60: zone 0 ends at 59, zones 1 and 2 match, zone 3 begins at 61, and zone 4
  // takes the third and last voice. Zone 5 holds key 60 too but finds no voice left.
  ZoneBank bank = MakeBank({Zone(0, 59), Zone(60, 60), Zone(50, 70), Zone(61, 127), Zone(0, 127), Zone(55, 65)});
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, Note(60));
  ASSERT_EQ(pb->GetNumVoices(), 3);
  const AudioInstrumentZone* zones = bank.loaded.bank->GetInstrument(0).mpZones;
  EXPECT_EQ(pb->GetZone(0), &zones[1]);
  EXPECT_EQ(pb->GetZone(1), &zones[2]);
  EXPECT_EQ(pb->GetZone(2), &zones[4]);
  EXPECT_EQ(pb->GetActiveCount(), 3);
}

TEST(AudioDevice, ProgramZonesFilterByKeyAndVelocityIsIgnored) {
  RecordingDevice device;
  vix::lev2::AudioProgramZoneRecord low, high;
  low.miKeyHi = 59;
  high.miKeyLo = 60;
  // An empty range, from 127 up to 0: no velocity could pass it if it were tested.
  high.miVelLo = 127;
  high.miVelHi = 0; // never consulted
  // The one instrument zone covers all keys, so the voice count equals the number of program zones
  // that matched. Since high is listed twice, note 64 starts two voices, while note 30 passes only
  // through low.
  ZoneBank bank = MakeBank({Zone(0, 127)}, {low, high, high});
  AudioInstrumentPlayParam params = Note(64);
  params.miVelocity = 10;
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, params);
  EXPECT_EQ(pb->GetNumVoices(), 2); // both high zones, not the low one
  EXPECT_EQ(device.PlaySound(bank.program, Note(30))->GetNumVoices(), 1);
}

TEST(AudioDevice, NoMatchingZoneStillCallsTheBackEndAndLeavesTheSlotFree) {
  RecordingDevice device;
  ZoneBank bank = MakeBank({Zone(0, 10)});
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, Note(60));
  EXPECT_EQ(pb->GetNumVoices(), 0);
  EXPECT_EQ(pb->GetActiveCount(), 0);
  EXPECT_EQ(device.mPlays, 1);
  EXPECT_EQ(&device.GetPlayback(0), pb);
  // The same slot comes back although this note does match a zone: the first note left its active
  // count at 0, and that count is what the slot search goes by.
  EXPECT_EQ(device.PlaySound(bank.program, Note(5)), pb);
}

TEST(AudioDevice, NullProgramResetsAndReturnsTheSlotWithoutPlaying) {
  RecordingDevice device;
  AudioInstrumentPlayback* pb = device.PlaySound(nullptr, Note(60));
  EXPECT_EQ(pb, &device.GetPlayback(0));
  EXPECT_EQ(device.mPlays, 0);
  // The note asked for was 60. The 0 is what a reset leaves, so the slot was cleared before the
  // program was found to be null.
  EXPECT_EQ(pb->GetNote(), 0);
}

TEST(AudioDevice, SlotsFillInOrderThenTheSharedIdlePlaybackIsReturned) {
  RecordingDevice device;
  ZoneBank bank = MakeBank({AudioInstrumentZoneRecord()});
  for (int i = 0; i < AudioDevice::kmaxplaybacks; ++i)
    EXPECT_EQ(device.PlaySound(bank.program, Note(60)), &device.GetPlayback(i));
  // With all slots busy the caller still gets a playback and not null. It has no voices, so it can
  // be held or stopped like another.
  AudioInstrumentPlayback* idle = device.PlaySound(bank.program, Note(60));
  EXPECT_EQ(idle, &AudioDevice::GetIdlePlayback());
  EXPECT_EQ(device.PlaySound(bank.program, Note(60)), idle);
  EXPECT_EQ(idle->GetActiveCount(), 0);
  EXPECT_EQ(idle->GetNumVoices(), 0);
  // One call for each of the 24 slots; the two notes that found no room did not reach the back
  // end.
  EXPECT_EQ(device.mPlays, 24);
  device.StopSound(idle); // nothing to stop
  EXPECT_EQ(device.mStops, 0);
  // Clearing the count by hand stands for a voice that ran out. The search then finds this one
  // free slot in the middle of the busy ones.
  device.GetPlayback(5).SetActiveCount(0);
  EXPECT_EQ(device.PlaySound(bank.program, Note(60)), &device.GetPlayback(5));
}

TEST(AudioDevice, StopSoundCallsTheBackEndOnlyWhileSounding) {
  RecordingDevice device;
  ZoneBank bank = MakeBank({AudioInstrumentZoneRecord()});
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, Note(60));
  device.StopSound(pb);
  EXPECT_EQ(device.mStops, 1);
  // DoStopSound brought the active count to 0, so the device returns before it calls the back end
  // again.
  device.StopSound(pb);
  EXPECT_EQ(device.mStops, 1);
}

TEST(AudioDevice, ResetPlaybacksFreesEverySlotAndStopsAllVoices) {
  RecordingDevice device;
  ZoneBank bank = MakeBank({AudioInstrumentZoneRecord()});
  // Note 72 is an octave above the default, so the 22050 Hz sample plays at 44100, the frequency
  // looked for after the reset.
  AudioInstrumentPlayParam params = Note(72);
  params.mSubMixGroup = "attacks";
  AudioInstrumentPlayback* pb = device.PlaySound(bank.program, params);
  // The values written here all differ from the construction defaults, so the checks below can
  // tell a field that was reset from one that was kept.
  pb->GetVoiceState(0).mfPan = 0.25f;
  pb->GetVoiceState(0).mfVolume = 0.5f;
  pb->GetVoiceState(0).SetFilter(500.0f, 0.2f);
  pb->GetVoiceState(0).mfPhase1 = 3.0f;
  device.ResetPlaybacks();
  EXPECT_EQ(device.mStopAlls, 1);
  EXPECT_EQ(pb->GetActiveCount(), 0);
  EXPECT_EQ(pb->GetNumVoices(), 0);
  EXPECT_EQ(pb->GetZone(0), nullptr);
  EXPECT_EQ(pb->GetSample(0), nullptr);
  EXPECT_EQ(pb->GetProgram(), nullptr);
  EXPECT_EQ(pb->GetNote(), 0);
  EXPECT_EQ(pb->GetVoiceState(0).mfPhase1, 0.0f);
  // The filter goes back to its construction values, not to zero.
  EXPECT_EQ(pb->GetVoiceState(0).mfCutoff, 2000.0f);
  EXPECT_EQ(pb->GetVoiceState(0).mfRadius, 0.9f);
  // Kept by a reset: pan, volume, frequencies, parameters and sub-mix name.
  EXPECT_EQ(pb->GetVoiceState(0).mfPan, 0.25f);
  EXPECT_EQ(pb->GetVoiceState(0).mfVolume, 0.5f);
  EXPECT_FLOAT_EQ(pb->GetFrequency(0), 44100.0f);
  // GetNote reads 0 by now while the stored parameters still say 72, so after a reset the two no
  // longer agree.
  EXPECT_EQ(pb->GetPlayParam().miNote, 72);
  EXPECT_STREQ(pb->GetSubMixName().c_str(), "attacks");
}

TEST(AudioDevice, PlaybackStopGoesToTheDeviceThatPlayedIt) {
  // A playback no device played has nothing to stop.
  AudioInstrumentPlayback pb;
  pb.Stop();
  EXPECT_EQ(pb.GetActiveCount(), 0);
  EXPECT_EQ(pb.GetDevice(), nullptr);
  // A program's own devices: each playback stops on the one that started it,
  // not on the process device.
  RecordingDevice first, second;
  ZoneBank bank = MakeBank({AudioInstrumentZoneRecord()});
  AudioInstrumentPlayback* a = first.PlaySound(bank.program, Note(60));
  AudioInstrumentPlayback* b = second.PlaySound(bank.program, Note(60));
  // PlaySound records its device in the playback, which is how Stop, taking no argument, finds the
  // back end to call.
  EXPECT_EQ(a->GetDevice(), &first);
  ASSERT_EQ(b->GetActiveCount(), 1);
  // The later device's note is stopped first, so a playback that remembered the wrong device would
  // show up in first.mStops.
  b->Stop();
  EXPECT_EQ(second.mStops, 1);
  EXPECT_EQ(first.mStops, 0);
  a->Stop();
  EXPECT_EQ(first.mStops, 1);
  a->Stop(); // ended: the back end is not called again
  EXPECT_EQ(first.mStops, 1);
}

TEST(AudioDevice, SilentDeviceAlwaysFindsAFreeSlot) {
  AudioDevice* device = AudioDevice::GetDevice();
  ZoneBank bank = MakeBank({AudioInstrumentZoneRecord()});
  // Thirty notes are more than the 24 slots. Slot 0 can serve them all only because the null back
  // end, unlike RecordingDevice, leaves no voice active.
  for (int i = 0; i < 30; ++i)
    EXPECT_EQ(device->PlaySound(bank.program, Note(60)), &device->GetPlayback(0));
}

TEST(AudioDevice, MixGroups) {
  RecordingDevice device;
  // A group that was not set reads as full level.
  EXPECT_EQ(device.GetMixGroupLevel("movement"), 1.0f);
  device.SetMixGroupLevel("movement", 0.5f);
  device.SetMixGroupLevel("attacks", 0.25f);
  device.SetMixGroupLevel("movement", 0.75f);
  EXPECT_EQ(device.GetMixGroupLevel("movement"), 0.75f);
  EXPECT_EQ(device.GetMixGroupLevel("attacks"), 0.25f);
  // Group names are case sensitive, so this is a group not yet set.
  EXPECT_EQ(device.GetMixGroupLevel("Movement"), 1.0f);
}

TEST(AudioDeviceDeathTest, MixGroupTableHoldsThirtyTwo) {
  RecordingDevice device;
  for (int i = 0; i < 32; ++i) {
    vix::FixedString<24> name;
    // The names group00 to group31 fill the table exactly.
    name.format("group%02d", i);
    device.SetMixGroupLevel(name, 0.5f);
  }
  device.SetMixGroupLevel("group07", 0.1f); // replacing needs no room
  EXPECT_EQ(device.GetMixGroupLevel("group07"), 0.1f);
  // A 33rd name would bring the size to 33 against a limit of 32. The death statement runs in a
  // child process, so the table in this one is not changed.
  EXPECT_DEATH(device.SetMixGroupLevel("one more", 1.0f), vixtest::AssertCondition("(misize+1)<=kmax"));
}

TEST(AudioDeviceDeathTest, VoiceIndexIsChecked) {
  AudioInstrumentPlayback pb;
  EXPECT_DEATH(pb.GetChannel(3), vixtest::AssertMessage("invalid pb index"));
  EXPECT_DEATH(pb.SetChannel(-1, nullptr), vixtest::AssertMessage("invalid pb index"));
}

TEST(AudioReverbProperties, DefaultsAndAnnotations) {
  AudioReverbProperties props;
  EXPECT_EQ(props.mfDecayTime, 1.49f);
  EXPECT_EQ(props.mfReflections, -2602.0f);
  EXPECT_EQ(props.mfReverbDelay, 0.011f);
  EXPECT_EQ(props.mfModulationDepth, 0.0f);
  EXPECT_EQ(props.mfEnvDiffusion, 1.0f);
  EXPECT_EQ(props.mfRoom, -1000.0f);
  EXPECT_EQ(vix::rtti::Class::FindClass("lev2::AudioReverbProperties"), AudioReverbProperties::GetClassStatic());
  const auto& d = AudioReverbProperties::GetClassStatic()->Description();
  // Annotations are kept as text and compared as text: "20" would not match "20.0".
  struct Case {
    const char *name, *min, *max;
  };
  const Case cases[] = {{"DecayTime", "0.1", "20.0"},  {"Reflections", "-10000.0", "1000.0"},
                        {"ReverbDelay", "0.0", "0.1"}, {"ModulationDepth", "0.0", "1.0"},
                        {"EnvDiffusion", "0.0", "1.0"}, {"Room", "-10000.0", "0.0"}};
  for (const Case& c : cases) {
    EXPECT_NE(d.FindProperty(c.name), nullptr) << c.name;
    EXPECT_STREQ(d.GetPropertyAnnotation(c.name, "editor.range.min").c_str(), c.min) << c.name;
    EXPECT_STREQ(d.GetPropertyAnnotation(c.name, "editor.range.max").c_str(), c.max) << c.name;
  }
  // Creates the object through its reflected class alone. The caller owns the result and deletes
  // it.
  auto* made = dynamic_cast<AudioReverbProperties*>(AudioReverbProperties::GetClassStatic()->CreateObject());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->mfDecayTime, 1.49f);
  delete made;
}

} // namespace
