// Helpers of the profiles-file tests: profiles with recognisable values,
// their comparison, and files as bytes.
#pragma once

#include "common/application/gameprofile.h"
#include "common/application/profilesfile.h"

#include "vix/file/file_dev_std.h"
#include "vix/kernel/string_crc.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace shelltest {

// Every saved property set from the seed; the level-end figures too.
inline void FillProfile(tolv::TolvGameProfile& profile, int seed) {
  // Seed 2 gives a slot in use and marked corrupt, with 3 skulls, highest level 3 and 6 times
  // beaten. Seeds must stay below about 214 million, or seed * 10 overflows an int.
  profile.InUse = seed % 2 == 0;
  profile.Corrupt = seed == 2;
  profile.CurrSkulls = seed + 1;
  profile.CurrSalvage = seed + 2;
  profile.CurrFlowers = seed + 3;
  profile.HighestLevel = 1 + seed % 7;
  profile.TimesBeaten = seed * 3;
  for (int i = 0; i < tolv::TolvGameProfile::kNumWorlds; ++i) {
    profile.MaxSkulls[i] = seed * 10 + i;
    // Negative, so that a lost sign shows up: seed 4 gives 41 skulls and -41 salvage for world 1.
    profile.MaxSalvage[i] = -(seed * 10 + i);
  }
  profile.LastAssert[0] = char('a' + seed);
  // Above 127, so it is negative where char is signed; the saved file must still hold it as 240.
  profile.LastAssert[1] = char(0xF0);
  // snprintf writes only the text and its terminator, while ExpectSameSaved compares the whole
  // array, so old bytes behind the text would count as a difference.
  std::memset(profile.LastSceneLoaded, 0, sizeof(profile.LastSceneLoaded));
  const std::string scene = "levels/" + std::to_string(seed) + "/1/" + std::to_string(seed) + "_1";
  std::snprintf(profile.LastSceneLoaded, sizeof(profile.LastSceneLoaded), "%s", scene.c_str());
  profile.LastWorldSkulls = profile.LastWorldMaxSkulls = 90 + seed;
  profile.LastWorldSalvage = profile.LastWorldMaxSalvage = 80 + seed;
}

inline void FillProfiles(tolv::TolvGameProfile* profiles, int seed) {
  // Neighbouring slots get consecutive seeds, so swapped slots are noticed. The pointer must lead
  // to kNumSlots profiles in a row.
  for (int slot = 0; slot < tolv::ProfilesFile::kNumSlots; ++slot)
    FillProfile(profiles[slot], seed + slot);
}

// The eleven saved properties are equal.
inline void ExpectSameSaved(const tolv::TolvGameProfile& a, const tolv::TolvGameProfile& b, int slot) {
  SCOPED_TRACE("slot " + std::to_string(slot));
  EXPECT_EQ(a.InUse, b.InUse);
  EXPECT_EQ(a.Corrupt, b.Corrupt);
  EXPECT_EQ(a.CurrSkulls, b.CurrSkulls);
  EXPECT_EQ(a.CurrSalvage, b.CurrSalvage);
  EXPECT_EQ(a.CurrFlowers, b.CurrFlowers);
  EXPECT_EQ(a.HighestLevel, b.HighestLevel);
  EXPECT_EQ(a.TimesBeaten, b.TimesBeaten);
  EXPECT_EQ(0, std::memcmp(a.MaxSkulls, b.MaxSkulls, sizeof(a.MaxSkulls)));
  EXPECT_EQ(0, std::memcmp(a.MaxSalvage, b.MaxSalvage, sizeof(a.MaxSalvage)));
  EXPECT_EQ(0, std::memcmp(a.LastAssert, b.LastAssert, sizeof(a.LastAssert)));
  EXPECT_EQ(0, std::memcmp(a.LastSceneLoaded, b.LastSceneLoaded, sizeof(a.LastSceneLoaded)));
}

inline void ExpectSameSaved(const tolv::TolvGameProfile* a, const tolv::TolvGameProfile* b) {
  for (int slot = 0; slot < tolv::ProfilesFile::kNumSlots; ++slot)
    ExpectSameSaved(a[slot], b[slot], slot);
}

inline std::string ReadBytes(const std::string& path) {
  // A file that cannot be opened reads as an empty string, with no error.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline void PutWord(std::string& bytes, size_t at, uint32_t value) {
  // Lowest byte first on any machine: 0x01020304 is stored as 04 03 02 01. The four bytes must
  // already exist in the string.
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = char(value >> (8 * i));
}

inline uint32_t GetWord(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  // Without the unsigned char step, a byte such as 0xF0 could be sign-extended and set all the
  // higher bits.
  for (int i = 0; i < 4; ++i)
    value |= uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
  return value;
}

// A file holding the payload behind a header that matches it.
inline std::string MakeImage(const std::string& payload) {
  // Header bytes after the length and checksum stay zero.
  std::string bytes(tolv::ProfilesFile::kHeaderSize, '\0');
  PutWord(bytes, 0, uint32_t(payload.size()));
  PutWord(bytes, 4, vix::CrcHashMemory(payload.data(), int32_t(payload.size())));
  return bytes + payload;
}

// The standard device, whose writes stop after a number of bytes: with
// mbKill the process is killed there, otherwise the write fails as on a full
// disk.
class FailingDevice : public vix::CFileDevStd {
public:
  FailingDevice(int budget, bool kill) : miBudget(budget), mbKill(kill) {}

  vix::EFileErrCode DoWrite(vix::CFile& file, const void* src, int size) override {
    // The budget runs across all writes. With 100 left, a write of 300 puts 100 bytes in the file
    // and then fails, and later non-empty writes add nothing.
    const int now = size < miBudget ? size : miBudget;
    miBudget -= now;
    if (now > 0 && CFileDevStd::DoWrite(file, src, now) != vix::EFEC_FILE_OK)
      return vix::EFEC_FILE_SYSTEM_ERROR;
    if (now == size)
      return vix::EFEC_FILE_OK;
    // SIGKILL cannot be caught, so no destructor or clean-up code runs after the partial write.
    if (mbKill)
      std::raise(SIGKILL);
    // Set last, after the real write, so the caller finds this reason in errno.
    errno = ENOSPC;
    return vix::EFEC_FILE_SYSTEM_ERROR;
  }

private:
  int miBudget;
  bool mbKill;
};

} // namespace shelltest
