// Feeds arbitrary bytes to the profiles-file loader as the file's contents,
// then restores the profiles from the image the load left. The same bytes go
// through once more with their header made to match (length and checksum),
// so that the payload reader sees every mutation too. Damaged files are
// refused or mark slots corrupt; only sanitizer reports and stops are faults.
//
// With VIX_FUZZ_SEED_XML and VIX_FUZZ_SEED_OUT set, it first reads the three
// profiles of the payload text named by the first (fuzz/seeds/profiles.xml)
// and saves them as "profiles.qsx" in the folder named by the second, which
// makes a seed for the corpus.
#include "fuzz_stop.h"

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"

#include "vix/kernel/string_crc.h"
#include "vix/lev2/aud/audiodevice.h"
#include "vix/rtti/Class.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The bytes with a header that matches the rest of them.
std::string WithMatchingHeader(const uint8_t* data, size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  const size_t payload = size - tolv::ProfilesFile::kHeaderSize;
  const uint32_t words[2] = {uint32_t(payload),
                             vix::CrcHashMemory(image.data() + tolv::ProfilesFile::kHeaderSize, int32_t(payload))};
  for (int w = 0; w < 2; ++w)
    for (int i = 0; i < 4; ++i)
      image[size_t(4 * w + i)] = char(words[w] >> (8 * i));
  return image;
}

void Load(const unsigned char* data, size_t size) {
  vixfuzz::RunPastStops([&] {
    tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
    tolv::ProfilesFile::LoadImage(data, size, profiles);
    tolv::ProfilesFile(std::filesystem::path()).Restore(profiles);
  });
}

void WriteSeed(const char* xml_path, const char* out_folder) {
  std::ifstream in(xml_path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = std::string(tolv::ProfilesFile::kHeaderSize, '\0') + text.str();
  const std::string image = WithMatchingHeader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  tolv::TolvGameProfile profiles[tolv::ProfilesFile::kNumSlots];
  if (tolv::ProfilesFile::LoadImage(reinterpret_cast<const unsigned char*>(image.data()), image.size(), profiles) !=
      0) {
    std::fprintf(stderr, "the seed %s does not read\n", xml_path);
    return;
  }
  // The profiles file takes absolute folders only (a relative one would
  // depend on the working folder); the seed's folder is named from here.
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::absolute(out_folder, error);
  if (error || tolv::ProfilesFile(folder).Save(profiles) != 0)
    std::fprintf(stderr, "the seed could not be saved in %s\n", out_folder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vix::lev2::AudioDevice::SetNoAudio(true);
  vix::rtti::Class::InitializeClasses();
  const char* xml = std::getenv("VIX_FUZZ_SEED_XML");
  const char* out = std::getenv("VIX_FUZZ_SEED_OUT");
  if (xml != nullptr && out != nullptr)
    WriteSeed(xml, out);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Load(data, size);
  if (size >= tolv::ProfilesFile::kHeaderSize && size < tolv::ProfilesFile::kBufferSize) {
    const std::string image = WithMatchingHeader(data, size);
    Load(reinterpret_cast<const unsigned char*>(image.data()), image.size());
  }
  return 0;
}
