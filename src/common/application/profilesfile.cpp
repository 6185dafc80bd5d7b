#include "common/application/profilesfile.h"

#include "common/application/gameprofile.h"
#include "platform/win32/configfolder.h"

#include "vix/file/file.h"
#include "vix/file/path.h"
#include "vix/kernel/debug.h"
#include "vix/kernel/string_crc.h"
#include "vix/reflect/Command.h"
#include "vix/reflect/Description.h"
#include "vix/reflect/serialize/XMLDeserializer.h"
#include "vix/reflect/serialize/XMLSerializer.h"
#include "vix/stream/input_stream.h"
#include "vix/stream/output_stream.h"
#include "vix/stream/resizable_string.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace tolv {

namespace {

constexpr const char kGameFolder[] = "GrixTheGame";
constexpr const char kFileName[] = "profiles.qsx";
constexpr const char kProfileClass[] = "TolvGameProfile";

// The image of the last file loaded or saved: header and payload.
unsigned char sMemcardBuffer[ProfilesFile::kBufferSize];
// Set only when the buffer holds a sound image: a load that accepted its
// file, or a save that built its image.
bool sbImageValid = false;

uint32_t ReadWord(const unsigned char* bytes) {
  return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void WriteWord(unsigned char* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[i] = static_cast<unsigned char>(value >> (8 * i));
}

// True when the bytes are a whole file: a header whose length is the rest of
// the file and whose checksum is that of the payload.
bool IsSoundImage(const unsigned char* bytes, size_t size) {
  if (size < ProfilesFile::kHeaderSize || size >= ProfilesFile::kBufferSize)
    return false;
  const uint32_t length = ReadWord(bytes);
  if (length != size - ProfilesFile::kHeaderSize)
    return false;
  return vix::CrcHashMemory(bytes + ProfilesFile::kHeaderSize, int32_t(length)) == ReadWord(bytes + 4);
}

// The text the file layer would open for this path is the path itself: it
// fits a file path and nothing in it (a '?', a '\', a URL base) changes what
// is opened. Anything else is not used.
bool IsUsablePath(const std::filesystem::path& path) {
  const std::string text = path.string();
  if (text.empty() || !path.is_absolute() || !vix::file::Path::Fits(text.c_str()))
    return false;
  vix::file::Path absolute;
  vix::file::Path(text.c_str()).ToAbsolute(absolute, vix::file::Path::EPATHTYPE_NATIVE);
  return text == absolute.c_str();
}

// The saved properties in the order the file keeps them.
constexpr const char* kSavedProperties[] = {
    "InUse",        "Corrupt",     "CurrSkulls", "CurrSalvage", "CurrFlowers",     "HighestLevel",
    "TimesBeaten",  "MaxSkulls",   "MaxSalvage", "LastAssert",  "LastSceneLoaded",
};

// Writes one profile object with its properties in file order.
bool WriteProfile(vix::reflect::ISerializer& writer, const TolvGameProfile& profile) {
  const vix::reflect::Description& description = TolvGameProfile::GetClassStatic()->Description();
  vix::reflect::Command object(vix::reflect::Command::EOBJECT, kProfileClass);
  bool written = writer.BeginCommand(object);
  written = writer.ReferenceObject(&profile) && written;
  for (const char* name : kSavedProperties) {
    vix::reflect::Command property(vix::reflect::Command::EPROPERTY, name);
    if (!writer.BeginCommand(property)) {
      written = false;
      continue;
    }
    written = writer.Serialize(description.FindProperty(name), &profile) && written;
    written = writer.EndCommand(property) && written;
  }
  return writer.EndCommand(object) && written;
}

// Reads one profile object; only the profile class itself is accepted.
bool ReadProfile(vix::reflect::serialize::XMLDeserializer& reader, TolvGameProfile& profile, int slot) {
  vix::reflect::Command command;
  if (!reader.BeginCommand(command))
    return false;
  if (command.Type() != vix::reflect::Command::EOBJECT || command.Name() != vix::PieceString(kProfileClass)) {
    vixprintf("ERROR: profile slot %d holds <%s>, not a %s\n", slot, command.Name().c_str(), kProfileClass);
    reader.EndCommand(command);
    return false;
  }
  bool read = profile.Read(reader);
  read = reader.EndCommand(command) && read;
  return read;
}

// Reads the three slots from the payload through one reader: once a slot
// fails, it and every later slot are marked corrupt.
void ReadSlots(const unsigned char* payload, size_t length, TolvGameProfile* profiles) {
  const char* text = reinterpret_cast<const char*>(payload);
  const size_t textLength = strnlen(text, length);
  vix::stream::StringInputStream input(vix::PieceString(text, textLength));
  vix::reflect::serialize::XMLDeserializer reader(input);
  bool read = true;
  for (int slot = 0; slot < ProfilesFile::kNumSlots; ++slot) {
    read = read && ReadProfile(reader, profiles[slot], slot);
    if (!read)
      profiles[slot].Corrupt = true;
    profiles[slot].TerminateSceneName();
  }
}

// Resets the saved properties; the level-end figures stay.
void ResetSaved(TolvGameProfile& profile) {
  const int32_t skulls = profile.LastWorldSkulls;
  const int32_t maxSkulls = profile.LastWorldMaxSkulls;
  const int32_t salvage = profile.LastWorldSalvage;
  const int32_t maxSalvage = profile.LastWorldMaxSalvage;
  profile.Reset();
  profile.LastWorldSkulls = skulls;
  profile.LastWorldMaxSkulls = maxSkulls;
  profile.LastWorldSalvage = salvage;
  profile.LastWorldMaxSalvage = maxSalvage;
}

// The system's reason for the last failed call, or the fallback when the
// system gave none.
const char* Reason(int error, const char* fallback) { return error != 0 ? std::strerror(error) : fallback; }

const char* LoadState(int result) { return result == ProfilesFile::ELOAD_NO_FILE ? "missing" : "damaged"; }

} // namespace

std::filesystem::path ProfilesFile::DefaultFolder() {
  std::filesystem::path settings = plat::GetApplicationDataFolder();
  if (settings.empty())
    return {};
  return settings / kGameFolder;
}

ProfilesFile::ProfilesFile(std::filesystem::path folder, vix::CFileDev* device, size_t payloadCapacity)
    : mFolder(std::move(folder)), mpDevice(device), mPayloadCapacity(std::min(payloadCapacity, kMaxPayload)) {
  if (!mFolder.empty()) {
    std::filesystem::path path = (mFolder / kFileName).lexically_normal();
    // The backup's name is the longest of the three.
    if (IsUsablePath(path) && IsUsablePath(std::filesystem::path(path.string() + ".bak")))
      mPath = std::move(path);
  }
}

std::filesystem::path ProfilesFile::GetBackupPath() const {
  return mPath.empty() ? mPath : std::filesystem::path(mPath.string() + ".bak");
}

std::filesystem::path ProfilesFile::GetTempPath() const {
  return mPath.empty() ? mPath : std::filesystem::path(mPath.string() + ".tmp");
}

std::filesystem::path ProfilesFile::GetDamagedPath() const {
  return mPath.empty() ? mPath : std::filesystem::path(mPath.string() + ".damaged");
}

int ProfilesFile::SaveFailed(const char* reason) const {
  vixprintf("ERROR: Couldn't save the profiles to \"%s\": %s\n", mPath.c_str(), reason);
  return ESAVE_NOT_WRITTEN;
}

int ProfilesFile::LoadImage(const unsigned char* bytes, size_t size, TolvGameProfile* profiles) {
  // A file that does not fit the buffer is never copied into it.
  if (size >= kBufferSize)
    return ELOAD_BAD_FILE;
  std::memcpy(sMemcardBuffer, bytes, size);
  std::memset(sMemcardBuffer + size, 0, kBufferSize - size);
  if (!IsSoundImage(sMemcardBuffer, size)) {
    sbImageValid = false;
    return ELOAD_BAD_FILE;
  }
  ReadSlots(sMemcardBuffer + kHeaderSize, ReadWord(sMemcardBuffer), profiles);
  sbImageValid = true;
  return ELOAD_OK;
}

int ProfilesFile::LoadFile(const std::filesystem::path& path, TolvGameProfile* profiles) const {
  unsigned char bytes[kBufferSize];
  int length = 0;
  {
    vix::CFile file(path.c_str(), vix::EFM_READ, mpDevice);
    if (!file.IsOpen())
      return ELOAD_NO_FILE;
    if (file.GetLength(length) != vix::EFEC_FILE_OK || length < int(kHeaderSize))
      return ELOAD_BAD_FILE;
    if (size_t(length) >= kBufferSize)
      return ELOAD_BAD_FILE;
    if (file.Read(bytes, length) != vix::EFEC_FILE_OK)
      return ELOAD_BAD_FILE;
  }
  return LoadImage(bytes, size_t(length), profiles);
}

int ProfilesFile::Load(TolvGameProfile* profiles) const {
  if (mPath.empty())
    return ELOAD_NO_FILE;
  // What an interrupted save left behind: the file and its backup were
  // never touched.
  for (const std::filesystem::path& temp : {GetTempPath(), plat::CopyTempPath(GetBackupPath())}) {
    std::error_code error;
    if (std::filesystem::exists(std::filesystem::symlink_status(temp, error)))
      plat::RemoveFile(temp);
  }
  const int result = LoadFile(mPath, profiles);
  if (result == ELOAD_OK)
    return result;
  const std::filesystem::path backup = GetBackupPath();
  const int fallback = LoadFile(backup, profiles);
  if (fallback == ELOAD_OK) {
    vixprintf("WARNING: the profiles file \"%s\" is %s; its backup \"%s\" was loaded\n", mPath.c_str(),
              LoadState(result), backup.c_str());
    return ELOAD_OK;
  }
  if (result == ELOAD_NO_FILE && fallback == ELOAD_NO_FILE)
    return ELOAD_NO_FILE;
  // Neither file reads: the damaged one is kept aside, where no save
  // writes, and the slots start empty.
  const std::filesystem::path& damaged = result == ELOAD_BAD_FILE ? mPath : backup;
  const std::filesystem::path kept = GetDamagedPath();
  if (plat::ReplaceFile(damaged, kept)) {
    vixprintf("ERROR: the profiles file \"%s\" is %s and its backup \"%s\" is %s; \"%s\" is kept as \"%s\" and "
              "the profile slots start empty\n",
              mPath.c_str(), LoadState(result), backup.c_str(), LoadState(fallback), damaged.c_str(), kept.c_str());
  } else {
    const int reason = errno;
    vixprintf("ERROR: the profiles file \"%s\" is %s and its backup \"%s\" is %s; \"%s\" could not be kept as "
              "\"%s\" (%s) and the profile slots start empty\n",
              mPath.c_str(), LoadState(result), backup.c_str(), LoadState(fallback), damaged.c_str(), kept.c_str(),
              Reason(reason, "the rename failed"));
  }
  return ELOAD_BAD_FILE;
}

int ProfilesFile::Save(const TolvGameProfile* profiles) const {
  if (mPath.empty()) {
    vixprintf("ERROR: Couldn't save the profiles: no usable settings folder (APPDATA, XDG_CONFIG_HOME or HOME)\n");
    return ESAVE_NOT_OPENED;
  }
  errno = 0;
  if (!plat::MakeFolders(mFolder)) {
    const int reason = errno;
    vixprintf("ERROR: Couldn't save the profiles to \"%s\": the folder \"%s\" could not be made (%s)\n",
              mPath.c_str(), mFolder.c_str(), Reason(reason, "it is not a folder"));
    return ESAVE_NOT_OPENED;
  }

  // The payload is built aside: a slot that does not fit leaves the image
  // and the file as they were.
  vix::ResizableString payload;
  bool written = true;
  {
    vix::stream::ResizableStringOutputStream output(payload);
    vix::reflect::serialize::XMLSerializer writer(output);
    for (int slot = 0; slot < kNumSlots; ++slot) {
      written = WriteProfile(writer, profiles[slot]) && written;
      written = written && payload.length() <= mPayloadCapacity;
    }
  }
  if (!written)
    return SaveFailed("the profiles do not fit the file");

  // The reserved bytes stay as the buffer holds them.
  const size_t length = payload.length();
  WriteWord(sMemcardBuffer, uint32_t(length));
  WriteWord(sMemcardBuffer + 4, vix::CrcHashMemory(payload.c_str(), int32_t(length)));
  std::memcpy(sMemcardBuffer + kHeaderSize, payload.c_str(), length);
  std::memset(sMemcardBuffer + kHeaderSize + length, 0, kBufferSize - kHeaderSize - length);
  sbImageValid = true;
  return WriteImage(kHeaderSize + length);
}

bool ProfilesFile::IsSoundFile(const std::filesystem::path& path) const {
  unsigned char bytes[kBufferSize];
  int length = 0;
  vix::CFile file(path.c_str(), vix::EFM_READ, mpDevice);
  if (!file.IsOpen() || file.GetLength(length) != vix::EFEC_FILE_OK)
    return false;
  if (length < int(kHeaderSize) || size_t(length) >= kBufferSize)
    return false;
  if (file.Read(bytes, length) != vix::EFEC_FILE_OK)
    return false;
  return IsSoundImage(bytes, size_t(length));
}

int ProfilesFile::WriteImage(size_t size) const {
  const std::filesystem::path temp = GetTempPath();
  {
    errno = 0;
    vix::CFile file(temp.c_str(), vix::EFM_WRITE, mpDevice);
    if (!file.IsOpen()) {
      const int reason = errno;
      vixprintf("ERROR: Couldn't save the profiles to \"%s\": \"%s\" could not be opened for writing (%s)\n",
                mPath.c_str(), temp.c_str(), Reason(reason, "the file could not be made"));
      return ESAVE_NOT_OPENED;
    }
    errno = 0;
    if (file.Write(sMemcardBuffer, int(size)) != vix::EFEC_FILE_OK) {
      const int reason = errno;
      file.Close();
      plat::RemoveFile(temp);
      return SaveFailed(Reason(reason, "the write failed"));
    }
  }
  // The previous sound file is kept beside the new one, copied aside and
  // renamed as the new one is; until the renames the file and its backup
  // stay untouched.
  const std::filesystem::path backup = GetBackupPath();
  errno = 0;
  if (!plat::SyncFile(temp) ||
      (IsSoundFile(mPath) && !plat::CopyFile(mPath, backup)) || !plat::ReplaceFile(temp, mPath)) {
    const int reason = errno;
    plat::RemoveFile(temp);
    return SaveFailed(Reason(reason, "the file could not be put in place"));
  }
  return ESAVE_OK;
}

int ProfilesFile::Restore(TolvGameProfile* profiles) const {
  if (!sbImageValid) {
    for (int slot = 0; slot < kNumSlots; ++slot)
      ResetSaved(profiles[slot]);
    return 0;
  }
  ReadSlots(sMemcardBuffer + kHeaderSize, ReadWord(sMemcardBuffer), profiles);
  return 0;
}

} // namespace tolv
