// CFile: an open (or openable) file bound to a file device, with its path,
// open mode, positions and length. Every operation returns an EFileErrCode.
// At most three CFile objects exist at any moment.
#pragma once

#include "vix/file/path.h"

#include <cstdint>

namespace vix {

class CFileDev;

enum EFileMode {
  EFM_READ = 1,
  EFM_ASCII = 2,
  EFM_WRITE = 8,
  EFM_APPEND = 16,
  EFM_FAST = 32,
};

constexpr EFileMode operator|(EFileMode a, EFileMode b) {
  return static_cast<EFileMode>(static_cast<int>(a) | static_cast<int>(b));
}

enum EFileErrCode {
  EFEC_FILE_OK = 0,
  EFEC_FILE_OPEN_FAILED = 1,
  EFEC_FILE_NOT_OPEN = 2,
  EFEC_FILE_INVALID_ADDRESS = 3,
  EFEC_FILE_INVALID_MODE = 5,
  EFEC_FILE_INVALID_SIZE = 6,
  EFEC_FILE_SYSTEM_ERROR = 8,
};

class CFile {
public:
  // Limit on live CFile objects.
  static constexpr int kMaxLiveFiles = 3;

  // Path "NoFile", mode read, nothing opened; the device is dev or the file
  // environment's default device.
  explicit CFile(CFileDev* dev = nullptr);
  // Opens at once on dev, or on the device chosen for the path; test IsOpen().
  CFile(const char* path, EFileMode mode, CFileDev* dev = nullptr);
  CFile(const file::Path& path, EFileMode mode, CFileDev* dev = nullptr);
  ~CFile();
  CFile(const CFile&) = delete;
  CFile& operator=(const CFile&) = delete;

  EFileErrCode Open();
  EFileErrCode OpenFile(const file::Path& path, EFileMode mode);
  EFileErrCode Read(void* dst, int size);
  // Writes straight through the device (no guard).
  EFileErrCode Write(const void* src, int size);
  EFileErrCode SeekFromStart(int offset);
  EFileErrCode SeekFromCurrent(int offset);
  EFileErrCode GetLength(int& length);
  EFileErrCode Close();

  // Reads the whole file from its start and closes it. With *buffer set, at
  // most `length` bytes go there; with *buffer null, a block of the file's
  // length is allocated with new char[] (free it with delete[]) and stored in
  // *buffer. `length` receives the bytes read (0 when the read fails).
  EFileErrCode Load(void** buffer, int& length);

  bool IsOpen() const { return mHandle != nullptr; }
  const file::Path& GetFileName() const { return mPath; }
  bool Reading() const { return (meFileMode & EFM_READ) != 0; }
  bool Ascii() const { return (meFileMode & EFM_ASCII) != 0; }
  bool Binary() const { return !Ascii(); }
  bool Writing() const { return (meFileMode & EFM_WRITE) != 0; }
  bool Appending() const { return (meFileMode & EFM_APPEND) != 0; }
  bool Fast() const { return (meFileMode & EFM_FAST) != 0; }

  int GetPhysicalPos() const { return miPhysicalPos; }
  int GetUserPos() const { return miUserPos; }
  CFileDev* GetDevice() const { return mpFileDevice; }

  // Number of CFile objects alive now.
  static int LiveFileCount();

  // Kept by the device that serves the file.
  int32_t miPhysicalPos = 0;
  int32_t miUserPos = 0;
  CFileDev* mpFileDevice = nullptr;
  file::Path mPath;
  EFileMode meFileMode = EFM_READ;
  int32_t miFileLen = 0;
  void* mHandle = nullptr;

private:
  void TakeLiveSlot();
};

// Told by a file device about the files it opens, closes and reads.
class FileProgressWatcher {
public:
  FileProgressWatcher() = default;
  virtual ~FileProgressWatcher() = default;

  // Called by the owner of the watcher around a loading phase, never by the
  // file layer.
  virtual void Begin() = 0;
  virtual void End() = 0;
  // Before every open (also one that fails), before every close, and after
  // every read with the bytes read.
  virtual void OnFileOpened(CFile& file) = 0;
  virtual void OnFileClosed(CFile& file) = 0;
  virtual void OnFileRead(CFile& file, int bytes) = 0;

  bool mbEnable = false;
};

} // namespace vix
