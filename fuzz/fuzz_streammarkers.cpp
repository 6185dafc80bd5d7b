// Feeds arbitrary bytes to the silent device's stream-marker reader as the
// ".mkr" file beside a stream, then lists the markers. Damaged files end the
// read with a "WARNING: " line; two markers of one name (or one named "END")
// end in the engine's orderly stop by design, which unwinds here and leaves
// nothing behind. Only sanitizer reports (leaks among them) are faults.
#include "fuzz_folder.h"
#include "fuzz_stop.h"
#include "vix/lev2/aud/audiodevice_null.h"
#include "vix/lev2/aud/audiostream.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string& Stem() {
  static const std::string stem = vixfuzz::OwnFolder("mkr") + "/song";
  return stem;
}

} // namespace

static int RunOne(const uint8_t* data, size_t size) {
  if (!vixfuzz::WriteInputFile(Stem() + ".mkr", data, size))
    return 0;

  static vix::lev2::AudioDeviceNULL* device = new vix::lev2::AudioDeviceNULL();
  vix::lev2::AudioStream stream;
  device->DoLoadStream(&stream, (Stem() + ".wav").c_str());
  vix::lev2::AudioStreamMarkerMap markers;
  device->GetStreamMarkers(&stream, markers);
  vix::lev2::AudioStreamHandle handle = device->PlayStream(&stream);
  device->Update(1.0f);
  device->GetStreamPlaybackLength(handle);
  device->StopStream(handle);
  device->DestroyStream(&stream);
  return 0;
}

// A damaged input that reaches an orderly stop ends that input only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vixfuzz::RunPastStops([&] { RunOne(data, size); });
  return 0;
}
