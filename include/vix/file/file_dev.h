// CFileDev: the abstract file device. Twelve virtual operations do the real
// work; the guarded operations around them keep a file's positions, report
// misuse and notify the progress watcher. A device also keeps a stack of four
// parameter contexts (the file-system base of its paths).
#pragma once

#include "vix/file/file.h"
#include "vix/file/path.h"

#include <cstdint>
#include <string>

namespace vix {

class CFileDev;

// What a URL base stands for: its file-system base, the same base relative to
// the working folder when it lies under it, whether resolution puts the base
// in front, and the device that serves its paths (null: the default device).
struct SFileDevContext {
  std::string mAbsBase;
  std::string mRelBase;
  bool mbPrependFilesystemBase = false;
  CFileDev* mpFileDevice = nullptr;

  // Fills both base strings from a base text; a text without URL base, drive
  // or leading separator is taken relative to the working folder.
  void SetFilesystemBase(std::string base);
};

enum EFileDevCapability : uint32_t {
  EFDC_CAN_READ = 1u << 0,
  EFDC_CAN_WRITE = 1u << 1,
  EFDC_CAN_READ_ASYNC = 1u << 2,
  EFDC_PAK_FILE_ACTIVE = 1u << 31,
};

class CFileDev {
public:
  static constexpr int kFileDevContextStackMax = 4;

  // Depth 0; context 0 gets the base's text as file-system base, with the
  // prepend flag set.
  CFileDev(std::string name, file::Path base, int capabilities);
  CFileDev(const CFileDev&) = delete;
  CFileDev& operator=(const CFileDev&) = delete;

  virtual EFileErrCode DoRead(CFile& file, void* dst, int size, int& count) = 0;
  virtual EFileErrCode DoOpenFile(CFile& file) = 0;
  virtual EFileErrCode DoCloseFile(CFile& file) = 0;
  virtual EFileErrCode DoSeekFromStart(CFile& file, int offset) = 0;
  virtual EFileErrCode DoSeekFromCurrent(CFile& file, int offset) = 0;
  virtual EFileErrCode DoGetLength(CFile& file, int& length) = 0;
  virtual EFileErrCode DoWrite(CFile& file, const void* src, int size) = 0;
  virtual EFileErrCode GetCurrentDirectory(std::string& out) = 0;
  virtual EFileErrCode SetCurrentDirectory(const std::string& dir) = 0;
  virtual bool DoesFileExist(const file::Path& path) = 0;
  virtual bool DoesDirectoryExist(const file::Path& path) = 0;
  virtual bool IsFileWritable(const file::Path& path) = 0;
  virtual ~CFileDev() = default;

  // Guarded operations.
  EFileErrCode OpenFile(CFile& file);
  EFileErrCode CloseFile(CFile& file);
  EFileErrCode Read(CFile& file, void* dst, int size);
  EFileErrCode SeekFromStart(CFile& file, int offset);
  EFileErrCode SeekFromCurrent(CFile& file, int offset);
  EFileErrCode GetLength(CFile& file, int& length);

  // The context stack: push and pop move the depth only (the file environment
  // copies the previous context into a new top).
  void PushFileDevContext();
  void PopFileDevContext();
  SFileDevContext& RefFileDevContext() { return mFileDevContextStack[mFileDevContextStackDepth]; }
  const SFileDevContext& RefFileDevContext() const {
    return mFileDevContextStack[mFileDevContextStackDepth];
  }
  SFileDevContext& RefFileDevContext(int depth) { return mFileDevContextStack[depth]; }
  int GetFileDevContextStackDepth() const { return mFileDevContextStackDepth; }

  void SetProgressWatcher(FileProgressWatcher* watcher) { mpProgressWatcher = watcher; }
  FileProgressWatcher* GetProgressWatcher() const { return mpProgressWatcher; }

  const std::string& GetName() const { return mName; }
  uint32_t GetCapabilities() const { return muCapabilities; }
  bool CanRead() const { return (muCapabilities & EFDC_CAN_READ) != 0; }
  bool CanWrite() const { return (muCapabilities & EFDC_CAN_WRITE) != 0; }
  bool CanReadAsync() const { return (muCapabilities & EFDC_CAN_READ_ASYNC) != 0; }
  bool IsPakFileActive() const { return (muCapabilities & EFDC_PAK_FILE_ACTIVE) != 0; }

private:
  int mFileDevContextStackDepth = 0;
  SFileDevContext mFileDevContextStack[kFileDevContextStackMax];
  std::string mName;
  uint32_t muCapabilities = 0;
  FileProgressWatcher* mpProgressWatcher = nullptr;
};

} // namespace vix
