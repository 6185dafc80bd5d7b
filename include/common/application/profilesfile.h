// The profiles file: the three profile slots kept between runs.
//
// Layout (integers little-endian): payload length L, checksum of the payload
// (vix::CrcHashMemory), 8 reserved bytes, then L bytes of payload: the three
// profiles, slot 0 first, in the XML object form, with no terminating NUL.
// A whole file fits the 16384-byte image buffer, so it is at most 16383 bytes.
//
// One static image buffer holds the header and payload of the last file
// loaded or saved. A save writes the image to a temporary file in the same
// folder, flushes it and renames it over the file; the file it replaces is
// kept beside it (".bak") when it was sound, and a load falls back to that
// copy when the file itself is missing or refused. When neither reads, the
// damaged one is moved to ".damaged" (no save writes there) and the slots
// start empty. A save that fails says why on one "ERROR: " line; the file
// stays as it was, and the next save tries again. A load removes the
// temporary file an interrupted save left.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace vix {
class CFileDev;
}

namespace tolv {

class TolvGameProfile;

class ProfilesFile {
public:
  static constexpr int kNumSlots = 3;
  static constexpr size_t kBufferSize = 16384;
  static constexpr size_t kHeaderSize = 16;
  static constexpr size_t kMaxPayload = kBufferSize - kHeaderSize - 1;

  // LoadProfiles' answers.
  enum ELoad { ELOAD_OK = 0, ELOAD_NO_FILE = 1, ELOAD_BAD_FILE = 2 };
  // SaveProfiles' answers.
  enum ESave { ESAVE_OK = 0, ESAVE_NOT_OPENED = 1, ESAVE_NOT_WRITTEN = 4 };

  // The game's folder under the settings folder ("GrixTheGame"); empty when
  // there is no usable settings folder.
  static std::filesystem::path DefaultFolder();

  // The file "profiles.qsx" in the folder (an empty folder: no usable path),
  // opened through the device (null: the one the file layer picks), whose
  // payload may take at most payloadCapacity characters.
  explicit ProfilesFile(std::filesystem::path folder, vix::CFileDev* device = nullptr,
                        size_t payloadCapacity = kMaxPayload);

  // Reads the file (or its backup) into the image buffer and the profiles.
  int Load(TolvGameProfile* profiles) const;
  // Writes the profiles into the image buffer and the file.
  int Save(const TolvGameProfile* profiles) const;
  // Reads the profiles back from the image buffer; without a sound image
  // (nothing loaded or saved yet, or the last load refused) they are reset.
  // The fields that are not saved keep their values. Always 0.
  int Restore(TolvGameProfile* profiles) const;

  // The file's bytes, checked and read as a load reads them (with no file).
  static int LoadImage(const unsigned char* bytes, size_t size, TolvGameProfile* profiles);

  // The files in use; empty when the path is unusable.
  const std::filesystem::path& GetPath() const { return mPath; }
  std::filesystem::path GetBackupPath() const;
  std::filesystem::path GetTempPath() const;
  // Where a file that neither it nor its backup could stand in for is kept.
  std::filesystem::path GetDamagedPath() const;

private:
  int LoadFile(const std::filesystem::path& path, TolvGameProfile* profiles) const;
  // Whether the file holds a sound image (it is then kept as the backup).
  bool IsSoundFile(const std::filesystem::path& path) const;
  // Writes the image to the temporary file and puts it in place.
  int WriteImage(size_t size) const;
  // Prints the failed save's line with the reason; ESAVE_NOT_WRITTEN.
  int SaveFailed(const char* reason) const;

  std::filesystem::path mFolder;
  std::filesystem::path mPath;
  vix::CFileDev* mpDevice;
  size_t mPayloadCapacity;
};

} // namespace tolv
