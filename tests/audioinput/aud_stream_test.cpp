// Streams on the silent device: loading through the stream asset class,
// marker files, clocked playback handles and their pool.
#include "aud_testing.h"

#include "description.h"
#include "testing/death.h"
#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/aud/audiostream.h"

#include <sstream>

using namespace vix::lev2;

namespace {

// A marker file from a raw chunkwrite description.
void WriteMarkers(const std::string& name, const std::string& description) {
  // The "raw" line goes in front, so callers pass only the chunk lines. A failed ASSERT here
  // leaves just this helper: the file is not written, and the calling test runs on without it.
  std::istringstream text("raw\n" + description);
  vixtools::ChunkWriter writer;
  std::string error;
  ASSERT_TRUE(vixtools::ParseDescription(text, writer, error)) << error;
  audtest::WriteFile(name, writer.Build());
}

std::string DataPath(const std::string& name) { return audtest::DataFolder() + name; }

// Time of the named marker, or -100 when the map lacks it. No time expected in these tests is
// negative, so a missing marker fails the comparison instead of passing as a real time.
float Marker(const AudioStreamMarkerMap& markers, const char* name) {
  auto it = markers.find(vix::AddPooledString(name));
  return it == markers.end() ? -100.0f : it->second;
}

// Each test gets a fresh device, so every handle starts free. Streams loaded through Load are
// owned here and lose their device data in TearDown, while both the device and the streams still
// exist.
class NullStreams : public ::testing::Test {
protected:
  // A stream loaded by the test's own device from a path.
  AudioStream* Load(const std::string& path, std::string* output = nullptr) {
    // Held by pointer, so the address returned to the test stays valid when a later Load grows the
    // vector.
    mStreams.push_back(std::make_unique<AudioStream>());
    AudioStream* stream = mStreams.back().get();
    // The output is captured even when the caller does not ask for it. A failed load is recorded
    // as a test failure, but the stream is still returned.
    std::string out = audtest::CaptureOutput([&] { EXPECT_TRUE(mDevice.DoLoadStream(stream, path.c_str())); });
    if (output != nullptr)
      *output = out;
    return stream;
  }
  // Also reaches streams a test has already destroyed itself, so DestroyStream has to accept a
  // second call for the same stream.
  void TearDown() override {
    for (auto& stream : mStreams)
      mDevice.DestroyStream(stream.get());
  }

  AudioDeviceNULL mDevice;
  std::vector<std::unique_ptr<AudioStream>> mStreams;
};

TEST_F(NullStreams, StreamUnderStreamsReadsNoMarkers) {
  // The marker at 9 would show if the file were read: the map would then hold two entries and END
  // would be 12.
  WriteMarkers("audio/streams/song.mkr", "i32 1\nf32 9\ni32 1\nchars a\n");
  AudioStream* stream = Load(DataPath("audio/streams/song.wav"));
  AudioStreamMarkerMap markers;
  mDevice.GetStreamMarkers(stream, markers);
  ASSERT_EQ(markers.size(), 1u);
  EXPECT_EQ(Marker(markers, "END"), 3.0f);
  AudioStreamHandle h = mDevice.PlayStream(stream);
  EXPECT_EQ(mDevice.GetStreamPlaybackLength(h), 3.0f);
  mDevice.StopStream(h);
}

TEST_F(NullStreams, MarkersAreReadPrintedAndSetTheLength) {
  // The layout is a count, then for each marker its time, name length and characters. "chorus_1"
  // has 8 characters, the longest length accepted; the damaged-file cases below show 9 being
  // refused.
  WriteMarkers("music/theme.mkr", "i32 2\n"
                                  "f32 1.5\ni32 5\nchars intro\n"
                                  "f32 4.0\ni32 8\nchars chorus_1\n");
  std::string out;
  AudioStream* stream = Load(DataPath("music/theme.mp3"), &out);
  EXPECT_EQ(out, "StreamMarker<0> time<1.500000> name<intro>\n"
                 "StreamMarker<1> time<4.000000> name<chorus_1>\n");
  AudioStreamMarkerMap markers;
  mDevice.GetStreamMarkers(stream, markers);
  EXPECT_EQ(markers.size(), 3u);
  EXPECT_EQ(Marker(markers, "intro"), 1.5f);
  EXPECT_EQ(Marker(markers, "chorus_1"), 4.0f);
  // The end lies three seconds after the last marker: 4.0 + 3.0. Without markers it is 3.0.
  EXPECT_EQ(Marker(markers, "END"), 7.0f);
}

TEST_F(NullStreams, MissingMarkerFileGivesOnlyTheEnd) {
  AudioStream* stream = Load(DataPath("music/nothing.wav"));
  AudioStreamMarkerMap markers;
  markers[vix::AddPooledString("END")] = 1.0f; // an existing entry keeps its time
  mDevice.GetStreamMarkers(stream, markers);
  EXPECT_EQ(markers.size(), 1u);
  EXPECT_EQ(Marker(markers, "END"), 1.0f);
  // An empty map shows the stream's own end, which the preset entry above had hidden.
  AudioStreamMarkerMap fresh;
  mDevice.GetStreamMarkers(stream, fresh);
  EXPECT_EQ(Marker(fresh, "END"), 3.0f);
}

TEST_F(NullStreams, DamagedMarkerFilesKeepWhatWasRead) {
  // "kept" counts the markers read before the damage, without END. "length" is the time of the
  // last kept marker plus 3, or 3 when none was kept.
  struct Case {
    const char* label;
    const char* description;
    size_t kept;
    float length;
  };
  // A marker counts only once its name has been read too. With a name length of -4 the second
  // marker's time of 5 is dropped, so the length is 2 + 3 = 5. In the huge count case the one
  // marker present has an empty name and is still kept, giving 1 + 3 = 4.
  const Case cases[] = {
      {"negative count", "i32 -1\n", 0, 3.0f},
      {"count beyond the file", "i32 3\nf32 2\ni32 1\nchars a\nf32 5\ni32 1\nchars b\n", 2, 8.0f},
      {"negative name length", "i32 2\nf32 2\ni32 1\nchars a\nf32 5\ni32 -4\n", 1, 5.0f},
      {"name longer than 8", "i32 2\nf32 2\ni32 1\nchars a\nf32 5\ni32 9\nchars ninechars\n", 1, 5.0f},
      {"name past the end", "i32 1\nf32 2\ni32 6\nchars abc\n", 0, 3.0f},
      {"huge count", "i32 0x7fffffff\nf32 1\ni32 0\n", 1, 4.0f},
      {"empty file", "", 0, 3.0f},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string stem = "damaged/m" + std::to_string(index++);
    WriteMarkers(stem + ".mkr", c.description);
    std::string out;
    AudioStream* stream = Load(DataPath(stem + ".wav"), &out);
    // Damage gives a warning but does not fail the load, since Load expects success for each case.
    EXPECT_NE(out.find("WARNING: marker file <"), std::string::npos) << c.label << ": " << out;
    AudioStreamMarkerMap markers;
    mDevice.GetStreamMarkers(stream, markers);
    // One more than the kept markers, for the END entry that GetStreamMarkers adds.
    EXPECT_EQ(markers.size(), c.kept + 1) << c.label;
    EXPECT_EQ(Marker(markers, "END"), c.length) << c.label;
  }
}

TEST_F(NullStreams, HandlesAdvanceAndReturnToThePoolPastTheLength) {
  WriteMarkers("music/short.mkr", "i32 1\nf32 1\ni32 1\nchars x\n"); // length 4
  AudioStream* stream = Load(DataPath("music/short.wav"));
  AudioStreamHandle a = mDevice.PlayStream(stream);
  AudioStreamHandle b = mDevice.PlayStream(stream);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  // The pool holds eight handles and two are playing.
  EXPECT_EQ(mDevice.GetFreeStreamCount(), 6);
  // Moves b ahead, so the two handles of one stream run on separate clocks and finish on different
  // updates.
  mDevice.SetStreamTime(b, 2.0f);
  mDevice.Update(1.5f);
  EXPECT_EQ(mDevice.GetStreamTime(a), 1.5f);
  EXPECT_EQ(mDevice.GetStreamTime(b), 3.5f);
  mDevice.Update(1.0f); // b passes 4.0 and goes back on this update
  EXPECT_EQ(mDevice.GetFreeStreamCount(), 7);
  EXPECT_EQ(mDevice.GetStreamTime(b), 4.5f); // keeps its last time
  // Takes a from 2.5 to 4.5, past the length of 4, so it goes back as well.
  mDevice.Update(2.0f);
  EXPECT_EQ(mDevice.GetFreeStreamCount(), 8);
  AudioStreamHandle again = mDevice.PlayStream(stream);
  // Either handle may come back, as the order of reuse is left open. What matters is that its
  // clock restarts at zero.
  EXPECT_TRUE(again == a || again == b);
  EXPECT_EQ(mDevice.GetStreamTime(again), 0.0f);
  EXPECT_EQ(mDevice.GetStreamTime(nullptr), -1.0f);
  // 5.0 is the answer when there is no stream data to ask, for a null handle as well as for one
  // that was stopped.
  EXPECT_EQ(mDevice.GetStreamPlaybackLength(nullptr), 5.0f);
  EXPECT_EQ(mDevice.GetStreamPlaybackLength(again), 4.0f);
}

TEST_F(NullStreams, StopReturnsTheHandle) {
  AudioStream* stream = Load(DataPath("audio/streams/stop.wav"));
  AudioStreamHandle h = mDevice.PlayStream(stream);
  mDevice.StopStream(h);
  EXPECT_EQ(mDevice.GetFreeStreamCount(), 8);
  EXPECT_EQ(mDevice.GetStreamPlaybackLength(h), 5.0f); // its data was cleared
  // Returning the handle twice would put it in the pool twice, and the free count would read 9.
  mDevice.StopStream(h); // no longer used: nothing happens
  EXPECT_EQ(mDevice.GetFreeStreamCount(), 8);
}

TEST_F(NullStreams, AllEightHandlesInUseGivesNullWithAWarning) {
  AudioStream* stream = Load(DataPath("audio/streams/many.wav"));
  for (int i = 0; i < 8; ++i)
    EXPECT_NE(mDevice.PlayStream(stream), nullptr);
  AudioStreamHandle h = nullptr;
  const std::string out = audtest::CaptureOutput([&] { h = mDevice.PlayStream(stream); });
  EXPECT_EQ(h, nullptr);
  // Searching backwards from position 0 can match only at the start, so the output has to begin
  // with the warning.
  EXPECT_EQ(out.rfind("WARNING: ", 0), 0u) << out;
}

TEST_F(NullStreams, DestroyedStreamLeavesItsHandlesWithoutData) {
  AudioStream* stream = Load(DataPath("audio/streams/gone.wav"));
  AudioStreamHandle h = mDevice.PlayStream(stream);
  // Only the stream's data goes; the handle stays in use and falls back to the length of 5.0.
  mDevice.DestroyStream(stream);
  EXPECT_EQ(stream->GetDeviceData(), nullptr);
  EXPECT_EQ(mDevice.GetStreamPlaybackLength(h), 5.0f);
  // Far beyond 5.0, yet the handle is not returned: the free count stays at 7 because the fallback
  // length does not end playback.
  mDevice.Update(100.0f); // a handle without data runs on until stopped
  EXPECT_EQ(mDevice.GetFreeStreamCount(), 7);
  mDevice.StopStream(h);
}

TEST(NullStreamsDeathTest, DuplicateMarkerNamesStop) {
  // The times differ and only the names match, so the name is the key that must be unique.
  WriteMarkers("music/dup.mkr", "i32 2\nf32 1\ni32 1\nchars a\nf32 2\ni32 1\nchars a\n");
  AudioDeviceNULL device;
  AudioStream stream;
  // The load runs in the death test's child process, so this process's stream never gets device
  // data and needs no destroying.
  EXPECT_DEATH(device.DoLoadStream(&stream, DataPath("music/dup.wav").c_str()),
               vixtest::AssertMessage("lut is a singlekey lut and can not have multiple items with the "
                                      "same key, use EKEYPOLICY_MULTILUT if you want a multilut"));
}

// Under a stop handler that unwinds (as the fuzz targets run), the stopped
// load leaves the stream without device data: nothing was handed out.
TEST(NullStreamsUnwinding, ADuplicateNameLeavesTheStreamWithoutData) {
  struct Unwound {};
  WriteMarkers("music/dup2.mkr", "i32 2\nf32 1\ni32 1\nchars a\nf32 2\ni32 1\nchars a\n");
  AudioDeviceNULL device;
  AudioStream stream;
  // Throwing carries control out of DoLoadStream, where the stop would otherwise end the process.
  // The handler is global, so the previous one is kept and put back before the checks.
  const vix::StopHandler previous = vix::SetStopHandler([](const char*) { throw Unwound{}; });
  bool stopped = false;
  audtest::CaptureOutput([&] {
    // Caught inside the lambda, so the exception does not pass through CaptureOutput and the
    // capture ends normally.
    try {
      device.DoLoadStream(&stream, DataPath("music/dup2.wav").c_str());
    } catch (const Unwound&) {
      stopped = true;
    }
  });
  vix::SetStopHandler(previous);
  EXPECT_TRUE(stopped);
  EXPECT_EQ(stream.GetDeviceData(), nullptr);
  // The device goes on: the same stream loads from a sound marker file.
  WriteMarkers("music/dup2.mkr", "i32 1\nf32 1\ni32 1\nchars a\n");
  audtest::CaptureOutput([&] { EXPECT_TRUE(device.DoLoadStream(&stream, DataPath("music/dup2.wav").c_str())); });
  AudioStreamMarkerMap markers;
  device.GetStreamMarkers(&stream, markers);
  // The marker "a" and END; nothing is left over from the stopped load.
  EXPECT_EQ(markers.size(), 2u);
  device.DestroyStream(&stream);
}

TEST(AudioStreamAsset, LoaderTriesMp3ThenWavUnderAudioStreams) {
  AudioStreamLoader loader;
  // An ASSERT, because the next lines index both entries.
  ASSERT_EQ(loader.GetExtensions().size(), 2u);
  EXPECT_STREQ(loader.GetExtensions()[0].c_str(), ".mp3");
  EXPECT_STREQ(loader.GetExtensions()[1].c_str(), ".wav");

  audtest::WriteFile("audio/streams/asset_song.wav", {0});
  AudioStream* stream = vix::asset::LoadAsset<AudioStream>("asset_song");
  ASSERT_NE(stream, nullptr);
  EXPECT_STREQ(stream->GetName().c_str(), "data://audio/streams/asset_song");
  AudioStreamMarkerMap markers;
  // Assets load through the global device, so the markers are asked of that one and not of a local
  // device.
  AudioDevice::GetDevice()->GetStreamMarkers(stream, markers);
  EXPECT_EQ(Marker(markers, "END"), 3.0f);

  // A full name outside "streams" reads the marker file beside the file found.
  audtest::WriteFile("music/asset_tune.mp3", {0});
  WriteMarkers("music/asset_tune.mkr", "i32 1\nf32 2\ni32 3\nchars hit\n");
  AudioStream* tune = nullptr;
  audtest::CaptureOutput([&] { tune = vix::asset::LoadAsset<AudioStream>("data://music/asset_tune"); });
  ASSERT_NE(tune, nullptr);
  // Needed because GetStreamMarkers keeps an existing END: the 3.0 from the first stream would
  // remain and the 5.0 expected below would fail.
  markers.clear();
  AudioDevice::GetDevice()->GetStreamMarkers(tune, markers);
  EXPECT_EQ(Marker(markers, "hit"), 2.0f);
  EXPECT_EQ(Marker(markers, "END"), 5.0f);
}

} // namespace
