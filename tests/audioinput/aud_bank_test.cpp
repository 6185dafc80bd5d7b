// Audio banks: reading ".xab" files into linked records, program lookup, the
// index-check stops and the load failures of damaged banks.
#include "aud_testing.h"

#include "testing/death.h"
#include "vix/asset/Asset.h"
#include "vix/lev2/aud/audiodevice.h"

#include <sstream>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature, GCC through __SANITIZE_ADDRESS__. The test is
// nested because a compiler without __has_feature could not parse the call in the same condition
// as the defined() check.
#define AUD_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define AUD_LEAK_CHECK 1
#endif
#if defined(AUD_LEAK_CHECK)
#include <sanitizer/lsan_interface.h>
#endif

using namespace vix::lev2;
using audtest::LoadBank;
using audtest::LoadBankBytes;
using audtest::SimpleBank;
using vixtools::XabBank;

namespace {

// Encodes through the writer's own PutInt, so a poked value has the same byte layout as the values
// the writer put there itself.
std::vector<unsigned char> Int(int32_t v) {
  std::vector<unsigned char> out;
  vixtools::ChunkWriter::PutInt(out, v);
  return out;
}

// Overwrites the 32-bit value at a byte position of a chunk.
void Poke(vixtools::ChunkWriter& writer, const char* chunk, size_t at, int32_t value) {
  // Chunks carry their name as a string table value, so the match relies on AddString giving the
  // same value again for a text already added. A name that matches no chunk changes nothing, and
  // at + 4 must lie within the payload because std::copy does not extend it.
  for (auto& c : writer.Chunks())
    if (c.name == writer.AddString(chunk)) {
      const auto bytes = Int(value);
      std::copy(bytes.begin(), bytes.end(), c.payload.begin() + ptrdiff_t(at));
    }
}

TEST(AudioBank, EmptyBankLoadsAndFindsNothing) {
  // No samples, instruments or programs is a valid bank: the load succeeds, and a lookup gives
  // null instead of stopping.
  auto result = LoadBank(XabBank());
  ASSERT_TRUE(result.loaded);
  EXPECT_TRUE(result.bank->IsLoaded());
  EXPECT_EQ(result.bank->GetNumSamples(), 0);
  EXPECT_EQ(result.bank->FindProgram(vix::AddPooledString("prog")), nullptr);
}

TEST(AudioBank, RecordsAreCopiedAndLinked) {
  XabBank desc = SimpleBank();
  desc.samples.push_back(vixtools::XabSample{"loop", 11025, 40, true, 0, 0, true, 4, 36, {}});
  // Only the fields set here differ from the record's defaults; the root key of 60 checked further
  // down is one of the defaults that must survive the trip through the file.
  AudioInstrumentZoneRecord second;
  second.miSampleIndex = 1;
  second.miKeyLo = 70;
  second.mfPan = -50.0f;
  second.mfLfo2Frequency = 3.5f;
  desc.instruments.push_back(vixtools::XabInstrument{"two", {AudioInstrumentZoneRecord(), second}});
  // An instrument without zones must come back with a null zone pointer, and it must not shift the
  // links of the records around it.
  desc.instruments.push_back(vixtools::XabInstrument{"none", {}});
  AudioProgramZoneRecord pz;
  // Index 1 is "two", the second instrument, so the link checked below cannot pass by falling back
  // to the first one.
  pz.miInstrumentIndex = 1;
  pz.miKeyHi = 90;
  desc.programs.push_back(vixtools::XabProgram{"other", {pz}});

  auto result = LoadBank(desc);
  ASSERT_TRUE(result.loaded);
  AudioBank& bank = *result.bank;
  EXPECT_EQ(bank.GetNumSamples(), 2);
  EXPECT_EQ(bank.GetNumInstruments(), 3);
  EXPECT_EQ(bank.GetNumPrograms(), 2);

  AudioSample* tone = bank.GetSample(0);
  EXPECT_STREQ(tone->mpName, "tone");
  EXPECT_EQ(tone->miSampleRate, 22050);
  EXPECT_EQ(tone->miNumFrames, 100);
  const auto frames = vixtools::SampleFrames(desc.samples[0]);
  // ASSERT ends the test at the first wrong frame, so one bad offset does not print a hundred
  // failures.
  for (int i = 0; i < 100; ++i)
    ASSERT_EQ(tone->GetFrame(i), frames[size_t(i)]) << i;
  AudioSample* loop = bank.GetSample(1);
  EXPECT_EQ(loop->miLoopFlag, 1);
  EXPECT_EQ(loop->miLoopStart, 4);
  EXPECT_EQ(loop->miLoopEnd, 36);
  // Sample data lies back to back in file order: the first sample's 100 frames of 16 bits take 200
  // bytes, so the second starts 200 bytes later.
  EXPECT_EQ(loop->mpData, tone->mpData + 200);

  const AudioInstrument& two = bank.GetInstrument(1);
  EXPECT_STREQ(two.mpName, "two");
  ASSERT_EQ(two.miNumZones, 2);
  // The file holds indices and the loaded records hold pointers. Comparing addresses proves that a
  // zone refers to the bank's own sample record and not to a copy with equal values.
  EXPECT_EQ(two.mpZones[0].mpSample, tone);
  EXPECT_EQ(two.mpZones[1].mpSample, loop);
  EXPECT_EQ(two.mpZones[1].miKeyLo, 70);
  EXPECT_EQ(two.mpZones[1].mfPan, -50.0f);
  EXPECT_EQ(two.mpZones[1].mfLfo2Frequency, 3.5f);
  EXPECT_EQ(two.mpZones[1].miRootKey, 60);
  EXPECT_EQ(bank.GetInstrument(2).mpZones, nullptr);

  AudioProgram* prog = bank.FindProgram(vix::AddPooledString("prog"));
  AudioProgram* other = bank.FindProgram(vix::AddPooledString("other"));
  ASSERT_NE(prog, nullptr);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(prog->mpZones[0].mpInstrument, &bank.GetInstrument(0));
  EXPECT_EQ(other->mpZones[0].mpInstrument, &two);
  EXPECT_EQ(other->mpZones[0].miKeyHi, 90);
}

TEST(AudioBank, ProgramsSharingAnInstrumentShareItsZones) {
  XabBank desc = SimpleBank();
  // The added program's default zone names the same instrument as "prog", so both must reach one
  // zone array; a copy made per program would have another address.
  desc.programs.push_back(vixtools::XabProgram{"again", {AudioProgramZoneRecord()}});
  auto result = LoadBank(desc);
  ASSERT_TRUE(result.loaded);
  AudioProgram* a = result.bank->FindProgram(vix::AddPooledString("prog"));
  AudioProgram* b = result.bank->FindProgram(vix::AddPooledString("again"));
  EXPECT_EQ(a->mpZones[0].mpInstrument->mpZones, b->mpZones[0].mpInstrument->mpZones);
}

TEST(AudioBank, FindProgramNeedsTheExactName) {
  auto result = LoadBank(SimpleBank());
  ASSERT_TRUE(result.loaded);
  // Near misses by case, prefix, trailing space and extra letter: a lookup that folded case or
  // compared just the beginning would find "prog" for one of them.
  for (const char* name : {"Prog", "pro", "prog ", "progs", ""})
    EXPECT_EQ(result.bank->FindProgram(vix::AddPooledString(name)), nullptr) << name;
  // Shows that the nulls above came from the names and not from a bank without programs.
  EXPECT_NE(result.bank->FindProgram(vix::AddPooledString("prog")), nullptr);
}

TEST(AudioBank, MissingFileLeavesTheBankUnloaded) {
  AudioBank bank;
  bank.SetName(vix::AddPooledString((audtest::DataFolder() + "banks/nothing").c_str()));
  // A missing file is an ordinary failure: the call returns false and the bank's own flag agrees,
  // so a caller may test either.
  EXPECT_FALSE(AudioDevice::GetDevice()->LoadBank(&bank));
  EXPECT_FALSE(bank.IsLoaded());
}

// Damaged banks: an "ERROR: " line and a failed load, nothing kept.
struct Damage {
  const char* label;
  // Either hook may be null. This one edits the description before it is written; the file hook
  // edits the finished chunks, for damage such as a false count or a dropped chunk.
  std::function<void(XabBank&)> bank;
  std::function<void(vixtools::ChunkWriter&)> file;
  // A fragment looked for anywhere in the output, so it needs neither the bank's name nor the full
  // wording.
  const char* message;
};

TEST(AudioBank, DamagedBanksFailWithAnError) {
  // At "header" 8 stands the program count, at "progdata" 20 the first sample's frame count. 101
  // frames need 202 bytes where "wavedata" holds 200, so one frame too many is enough to run past
  // it.
  const Damage cases[] = {
      {"negative count", nullptr, [](auto& w) { Poke(w, "header", 8, -1); }, "negative count"},
      {"zone sample index", [](XabBank& b) { b.instruments[0].zones[0].miSampleIndex = 1; }, nullptr,
       "sample index 1 outside 0..0"},
      {"negative zone sample", [](XabBank& b) { b.instruments[0].zones[0].miSampleIndex = -1; }, nullptr,
       "sample index -1"},
      {"program instrument", [](XabBank& b) { b.programs[0].zones[0].miInstrumentIndex = 1; }, nullptr,
       "instrument index 1 outside 0..0"},
      {"sample past wavedata", nullptr,
       [](auto& w) { Poke(w, "progdata", 20, 101); }, "run past \"wavedata\""},
      {"negative frames", nullptr, [](auto& w) { Poke(w, "progdata", 20, -1); }, "run past"},
      {"sample rate 0", [](XabBank& b) { b.samples[0].rate = 0; }, nullptr, "sample 0: sample rate 0 Hz"},
      {"negative sample rate", [](XabBank& b) { b.samples[0].rate = -8000; }, nullptr, "sample rate -8000 Hz"},
      {"no wavedata", nullptr, [](auto& w) { w.Chunks().pop_back(); }, "are required"},
      {"no header", nullptr, [](auto& w) { w.Chunks().erase(w.Chunks().begin()); }, "are required"},
  };
  for (const Damage& d : cases) {
    // Every case starts from a fresh description, so the damage of one does not carry over into
    // the next.
    XabBank desc = SimpleBank();
    if (d.bank)
      d.bank(desc);
    vixtools::ChunkWriter writer;
    // The order matters: the bank hook must run before this call and the file hook between it and
    // Build, or the edit would not reach the bytes.
    vixtools::WriteBank(desc, writer);
    if (d.file)
      d.file(writer);
    audtest::LoadedBank result;
    // CaptureOutput returns the printed text, so the load result leaves through the captured
    // variable.
    const std::string out = audtest::CaptureOutput([&] { result = LoadBankBytes(writer.Build()); });
    EXPECT_FALSE(result.loaded) << d.label;
    // The bank object is still there after a failed load. It must look untouched, with no samples
    // and no programs, even where the damage sits late in the file.
    EXPECT_FALSE(result.bank->IsLoaded()) << d.label;
    EXPECT_EQ(result.bank->GetNumSamples(), 0) << d.label;
    EXPECT_EQ(result.bank->FindProgram(vix::AddPooledString("prog")), nullptr) << d.label;
    // rfind with position 0 matches only at the start, so this asks that the output begins with
    // the error line.
    EXPECT_EQ(out.rfind("ERROR: audio bank <", 0), 0u) << d.label << ": " << out;
    EXPECT_NE(out.find(d.message), std::string::npos) << d.label << ": " << out;
  }
}

TEST(AudioBank, LoopPointsAreCheckedOnlyForLoopingSamples) {
  XabBank desc = SimpleBank();
  // 50..7 is reversed and would draw a warning on a looping sample; with the loop flag off it must
  // pass in silence.
  desc.samples[0].loopStart = 50;
  desc.samples[0].loopEnd = 7;
  std::string out = audtest::CaptureOutput([&] { EXPECT_TRUE(LoadBank(desc).loaded); });
  EXPECT_EQ(out, "");
  // The loop end is the loop's last frame: 0..99 is the whole of 100 frames.
  desc.samples[0].loop = true;
  desc.samples[0].loopStart = 0;
  desc.samples[0].loopEnd = 99;
  out = audtest::CaptureOutput([&] { EXPECT_TRUE(LoadBank(desc).loaded); });
  EXPECT_EQ(out, "");
}

// Loop points outside the sample are mended with a warning; the rest of the
// bank loads.
TEST(AudioBank, OddLoopPointsAreClampedOrUnloopedWithAWarning) {
  struct Case {
    const char* label;
    int32_t start, end;
    // The points are checked for unlooped results too: a loop that is dropped keeps its points as
    // written, and just the flag goes to 0.
    int32_t loops, wantStart, wantEnd; // loop flag and points after the read
    const char* message;
  };
  // A loop that overlaps frames 0..99 is cut to them, so -7..1000 becomes 0..99. One with start
  // after end, start past 99 or end below 0 has nothing to keep and loses its flag. Start equal to
  // end is a legal loop of one frame, and its null message stands for no output.
  const Case cases[] = {
      {"one-frame loop", 5, 5, 1, 5, 5, nullptr},
      {"end past the sample", 0, 100, 1, 0, 99, "loop 0..100 outside its 100 frames; it loops 0..99"},
      {"negative start", -1, 5, 1, 0, 5, "loop -1..5 outside its 100 frames; it loops 0..5"},
      {"both outside", -7, 1000, 1, 0, 99, "it loops 0..99"},
      {"reversed", 50, 7, 0, 50, 7, "loop 50..7 outside its 100 frames; it plays unlooped"},
      {"starts past the sample", 100, 120, 0, 100, 120, "it plays unlooped"},
      {"ends before the sample", -9, -2, 0, -9, -2, "it plays unlooped"},
  };
  for (const Case& c : cases) {
    XabBank desc = SimpleBank();
    desc.samples[0].loop = true;
    desc.samples[0].loopStart = c.start;
    desc.samples[0].loopEnd = c.end;
    audtest::LoadedBank result;
    const std::string out = audtest::CaptureOutput([&] { result = LoadBank(desc); });
    ASSERT_TRUE(result.loaded) << c.label << ": " << out;
    const AudioSample* sample = result.bank->GetSample(0);
    EXPECT_EQ(sample->miLoopFlag, c.loops) << c.label;
    EXPECT_EQ(sample->miLoopStart, c.wantStart) << c.label;
    EXPECT_EQ(sample->miLoopEnd, c.wantEnd) << c.label;
    EXPECT_NE(result.bank->FindProgram(vix::AddPooledString("prog")), nullptr) << c.label;
    if (c.message == nullptr) {
      EXPECT_EQ(out, "") << c.label;
    } else {
      // The prefix tells a mended bank from a refused one, which prints "ERROR: " and does not
      // load.
      EXPECT_EQ(out.rfind("WARNING: audio bank <", 0), 0u) << c.label << ": " << out;
      EXPECT_NE(out.find("sample 0: "), std::string::npos) << c.label << ": " << out;
      EXPECT_NE(out.find(c.message), std::string::npos) << c.label << ": " << out;
    }
  }
}

using AudioBankDeathTest = ::testing::Test;

// GoogleTest runs suites whose names end in DeathTest before the others, so their child processes
// start before other tests can leave threads running.
TEST(AudioBankDeathTest, IndexChecksStopTheProgram) {
  struct Case {
    // Byte offsets into 4-byte values: the three counts fill 0..11, the sample's index is at 12,
    // the instrument record runs from 16 to 31 and the program record from 32 to 51. The value
    // replaces a running index that is 0 in the intact file.
    size_t at;
    int32_t value;
    const char* text;
  };
  // Header of SimpleBank: S I P, 0, (0 name 1 0), (0 0 name 1 0).
  const Case cases[] = {
      {12, 1, "itsamp==isamp"}, {16, 1, "iii==ii"}, {28, 1, "itzone==iz"},
      {32, 1, "iii==ii"},       {48, 1, "itzone==pz"},
  };
  for (const Case& c : cases) {
    vixtools::ChunkWriter writer;
    vixtools::WriteBank(SimpleBank(), writer);
    Poke(writer, "header", c.at, c.value);
    // Built outside the death statement, so the load alone is what stops the child process.
    const auto bytes = writer.Build();
    EXPECT_DEATH(LoadBankBytes(bytes), vixtest::AssertCondition(c.text)) << c.text;
  }
}

// Every stop while a bank is read names the bank first.
const std::string kNamesTheBank =
    "ERROR: <[^>]*/banks/bank[0-9]+\\.xab> failed a check while it was read: the program stops\n";

TEST(AudioBankDeathTest, ShortChunksAndBadOffsetsStop) {
  {
    vixtools::ChunkWriter writer;
    vixtools::WriteBank(SimpleBank(), writer);
    // 20 bytes end the header just after the instrument's index. The name that follows needs bytes
    // 20..23, so the bounds check sees 24 against a length of 20.
    writer.Chunks()[0].payload.resize(20);
    const auto bytes = writer.Build();
    EXPECT_DEATH(LoadBankBytes(bytes), kNamesTheBank + vixtest::AssertCondition("(midx+isize)<=milength"));
  }
  {
    vixtools::ChunkWriter writer;
    vixtools::WriteBank(SimpleBank(), writer);
    // The valid offsets are 0..199, so this is the smallest one that must be refused.
    Poke(writer, "progdata", 8, 200); // data offset == wavedata length
    const auto bytes = writer.Build();
    EXPECT_DEATH(LoadBankBytes(bytes), kNamesTheBank + vixtest::AssertCondition("idx<milength"));
  }
  {
    vixtools::ChunkWriter writer;
    vixtools::WriteBank(SimpleBank(), writer);
    Poke(writer, "header", 20, 100000); // instrument name offset
    const auto bytes = writer.Build();
    EXPECT_DEATH(LoadBankBytes(bytes), kNamesTheBank + vixtest::AssertCondition("index<mistrtablen"));
  }
}

TEST(AudioBankDeathTest, DuplicateProgramNamesStop) {
  XabBank desc = SimpleBank();
  // Program names are the keys of a table with one entry per key, so a second "prog" stops the
  // program instead of replacing the first or failing the load.
  desc.programs.push_back(desc.programs[0]);
  const auto bytes = vixtools::BuildBank(desc);
  EXPECT_DEATH(LoadBankBytes(bytes),
               vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the "
                                      "same key, use EKEYPOLICY_MULTILUT if you want a multilut"));
}

TEST(AudioBankDeathTest, GetSampleChecksItsIndex) {
  auto result = LoadBank(SimpleBank());
  ASSERT_TRUE(result.loaded);
  // The bank has one sample: 1 is the first index past the end, and -1 shows that the lower bound
  // is checked as well.
  EXPECT_DEATH(result.bank->GetSample(1), vixtest::AssertMessage("invalid sample index"));
  EXPECT_DEATH(result.bank->GetSample(-1), vixtest::AssertMessage("invalid sample index"));
}

TEST(AudioBankDeathTest, ExtraChunksAreRefusedByTheContainer) {
  vixtools::ChunkWriter writer;
  vixtools::WriteBank(SimpleBank(), writer);
  // A chunk name the reader does not know stops the program, unlike a required chunk that is
  // absent, which just fails the load.
  writer.AddChunk("extra").push_back(1);
  const auto bytes = writer.Build();
  EXPECT_DEATH(LoadBankBytes(bytes), vixtest::AssertCondition("pdata != 0"));
}

// Under a stop handler that unwinds (as the fuzz targets run), a read that
// stops part way gives back every chunk it took, "wavedata" too.
TEST(AudioBank, AStopThatUnwindsGivesBackEveryChunk) {
#if !defined(AUD_LEAK_CHECK)
  // Without the leak checker the test could prove nothing, so it is reported as skipped and not as
  // passed.
  GTEST_SKIP() << "the leak checker of the sanitizer build sees this";
#else
  // A type of its own keeps the catch below from taking some other exception for the expected
  // stop.
  struct Unwound {};
  XabBank twice = SimpleBank();
  twice.programs.push_back(twice.programs[0]);
  vixtools::ChunkWriter refused;
  vixtools::WriteBank(SimpleBank(), refused);
  refused.AddChunk("extra").push_back(1); // refused by the container after "wavedata" got memory
  // The two files stop at different points: the first when the duplicate name meets the program
  // table, the second while the container is still handing out chunk memory.
  const std::vector<unsigned char> files[] = {vixtools::BuildBank(twice), refused.Build()};
  // Throwing from the handler unwinds the reader's stack, so its destructors run. The previous
  // handler is put back after the loop, or later tests would unwind where they expect the program
  // to end.
  const vix::StopHandler previous = vix::SetStopHandler([](const char*) { throw Unwound{}; });
  for (const auto& bytes : files) {
    bool stopped = false;
    // The catch sits inside the lambda, so the exception does not pass through CaptureOutput,
    // which can then finish normally.
    audtest::CaptureOutput([&] {
      try {
        LoadBankBytes(bytes);
      } catch (const Unwound&) {
        stopped = true;
      }
    });
    EXPECT_TRUE(stopped);
  }
  vix::SetStopHandler(previous);
  // Returns nonzero if leaks are found, without ending the process. It looks at the whole process,
  // so a leak made before this test would count too.
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST(AudioBank, LoadsAsAnAssetUnderAudioBanks) {
  // The file goes into "audio/banks" with its extension, while the asset is asked for by its bare
  // name: the loader must add both folder and extension.
  audtest::WriteFile("audio/banks/asset_bank.xab", vixtools::BuildBank(SimpleBank()));
  AudioBank* bank = vix::asset::LoadAsset<AudioBank>("asset_bank");
  ASSERT_NE(bank, nullptr);
  EXPECT_STREQ(bank->GetName().c_str(), "data://audio/banks/asset_bank");
  EXPECT_NE(bank->FindProgram(vix::AddPooledString("prog")), nullptr);
  EXPECT_EQ(AudioBank::GetClassStatic()->FindLoader("asset_bank") != nullptr, true);
}

TEST(AudioBank, AssetLoaderReportsAFailedRead) {
  vixtools::ChunkWriter writer;
  vixtools::WriteBank(SimpleBank(), writer);
  // The same one frame too many as in the damaged banks. Here the failed read must come out of the
  // asset system as null, not as an unloaded bank.
  Poke(writer, "progdata", 20, 101);
  audtest::WriteFile("audio/banks/broken_bank.xab", writer.Build());
  AudioBank* bank = nullptr;
  audtest::CaptureOutput([&] { bank = vix::asset::LoadAsset<AudioBank>("broken_bank"); });
  EXPECT_EQ(bank, nullptr);
}

// The xabwrite tool's description reads back through the engine's reader.
TEST(XabWrite, DescriptionReadsBackThroughTheBankReader) {
  std::istringstream text("# two samples, one instrument, two programs\n"
                          "sample sine rate 32000 frames 64 tone 1000 0.25 loop 0 63\n"
                          "sample quiet rate 8000 frames 10 silence\n"
                          "instrument lead\n"
                          "zone sample sine keylo 10 keyhi 70 root 62 fine -12 coarse 2 pan 30\n"
                          "zone sample quiet keylo 71 attenuation 60 cutoff 1500 resonance 480 lfo2freq 4 lfo2pitch 10 lfo2cutoff 100 lfo2volume 20 lfo1freq 5 lfo1pitch 7\n"
                          "program Lead\n"
                          "zone instrument lead keylo 0 keyhi 100\n"
                          "program Empty\n");
  // The parser turns names into indices, the writer stores those, and the reader links them to
  // pointers, so the checks below cover all three steps.
  XabBank desc;
  std::string error;
  ASSERT_TRUE(vixtools::ParseBankDescription(text, desc, error)) << error;
  auto result = LoadBank(desc);
  ASSERT_TRUE(result.loaded);
  AudioBank& bank = *result.bank;
  ASSERT_EQ(bank.GetNumSamples(), 2);
  EXPECT_EQ(bank.GetSample(0)->miSampleRate, 32000);
  EXPECT_EQ(bank.GetSample(0)->miLoopEnd, 63); // the loop's last frame
  EXPECT_EQ(bank.GetSample(1)->GetFrame(3), 0);
  // At 32000 frames a second a 1000 Hz period takes 32 frames, so frame 8 is the sine's peak: 0.25
  // * 32767 = 8191.75, rounded to 8192.
  EXPECT_EQ(bank.GetSample(0)->GetFrame(8), int16_t(std::lround(0.25 * 32767.0))); // a quarter period
  const AudioInstrumentZone* zones = bank.GetInstrument(0).mpZones;
  EXPECT_EQ(zones[0].miKeyLo, 10);
  EXPECT_EQ(zones[0].miKeyHi, 70);
  EXPECT_EQ(zones[0].miRootKey, 62);
  EXPECT_EQ(zones[0].miFineTune, -12);
  EXPECT_EQ(zones[0].miCoarseTune, 2);
  EXPECT_EQ(zones[0].mfPan, 30.0f);
  // The first zone line gives no lfo1freq, so this is the record's default; the second zone's 5
  // shows that the key does override it.
  EXPECT_EQ(zones[0].mfLfo1Frequency, 8.176f);
  // The zone names its sample by text, and "quiet" must resolve to the second sample in order of
  // declaration.
  EXPECT_EQ(zones[1].mpSample, bank.GetSample(1));
  EXPECT_EQ(zones[1].mfAttenuation, 60.0f);
  EXPECT_EQ(zones[1].mfFilterCutoff, 1500.0f);
  EXPECT_EQ(zones[1].mfFilterResonance, 480.0f);
  EXPECT_EQ(zones[1].mfLfo2Frequency, 4.0f);
  EXPECT_EQ(zones[1].mfLfo2ToPitch, 10.0f);
  EXPECT_EQ(zones[1].mfLfo2ToCutoff, 100.0f);
  EXPECT_EQ(zones[1].mfLfo2ToVolume, 20.0f);
  EXPECT_EQ(zones[1].mfLfo1Frequency, 5.0f);
  EXPECT_EQ(zones[1].mfLfo1ToPitch, 7.0f);
  // This zone line has no keyhi either, so the range stays open to the top key.
  EXPECT_EQ(zones[1].miKeyHi, 127);
  AudioProgram* lead = bank.FindProgram(vix::AddPooledString("Lead"));
  // The program "Lead" and the instrument "lead" differ only in case and live in separate lists,
  // so neither hides the other.
  ASSERT_NE(lead, nullptr);
  EXPECT_EQ(lead->mpZones[0].miKeyHi, 100);
  AudioProgram* empty = bank.FindProgram(vix::AddPooledString("Empty"));
  ASSERT_NE(empty, nullptr);
  // A program without zones is still found by name, with a zero count and a null zone pointer.
  EXPECT_EQ(empty->miNumZones, 0);
  EXPECT_EQ(empty->mpZones, nullptr);
}

TEST(XabWrite, DescriptionErrorsNameTheLine) {
  // In turn: a zone with no instrument or program to belong to, a rate that is no number, an
  // unknown sample, an unknown zone key, an unknown instrument and an unknown first word.
  const char* cases[] = {
      "zone sample x\n", "sample a rate x\n", "instrument i\nzone sample nope\n",
      "sample a\ninstrument i\nzone sample a bogus 1\n", "program p\nzone instrument none\n",
      "frobnicate\n",
  };
  for (const char* body : cases) {
    std::istringstream text(body);
    XabBank desc;
    std::string error;
    EXPECT_FALSE(vixtools::ParseBankDescription(text, desc, error)) << body;
    // The message must begin with the line's position, so a tool can print it as it stands.
    EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
  }
}

} // namespace
