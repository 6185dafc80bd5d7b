/*
 * Forwards file operations to a device, which is either passed in or chosen from the path. The
 * CFile carries the path, mode, positions and handle that the device works on, and hands back the
 * device's result codes. Load combines the single steps to fetch a file's contents and then closes
 * it.
 */
#include "vix/file/file.h"

#include "vix/file/file_dev.h"
#include "vix/file/file_env.h"
#include "vix/kernel/assert.h"

#include <algorithm>

namespace vix {
namespace {

// Live CFile objects (main thread only).
int giLiveFiles = 0;

} // namespace

int CFile::LiveFileCount() {
  return giLiveFiles;
}

void CFile::TakeLiveSlot() {
  int iqbidx = giLiveFiles;
  // Tested before the count goes up, so 0, 1 and 2 pass and at most three files are alive
  // together.
  VIX_ASSERT(iqbidx<3);
  ++giLiveFiles;
}

CFile::CFile(CFileDev* dev) : mPath("NoFile") {
  TakeLiveSlot();
  mpFileDevice = dev ? dev : CFileEnv::GetRef().GetDefaultDevice();
}

// Delegates to the constructor below, so the live slot is taken once.
CFile::CFile(const char* path, EFileMode mode, CFileDev* dev) : CFile(file::Path(path), mode, dev) {}

CFile::CFile(const file::Path& path, EFileMode mode, CFileDev* dev) : mPath(path), meFileMode(mode) {
  TakeLiveSlot();
  mpFileDevice = dev ? dev : CFileEnv::GetDeviceForPath(path);
  // A constructor has no result to return, so a failed open has to be noticed through IsOpen.
  OpenFile(path, mode);
}

CFile::~CFile() {
  if (IsOpen())
    mpFileDevice->CloseFile(*this);
  --giLiveFiles;
}

EFileErrCode CFile::Open() {
  return mpFileDevice->OpenFile(*this);
}

EFileErrCode CFile::OpenFile(const file::Path& path, EFileMode mode) {
  meFileMode = mode;
  mPath = path;
  return Open();
}

EFileErrCode CFile::Read(void* dst, int size) {
  return mpFileDevice->Read(*this, dst, size);
}

EFileErrCode CFile::Write(const void* src, int size) {
  return mpFileDevice->DoWrite(*this, src, size);
}

EFileErrCode CFile::SeekFromStart(int offset) {
  return mpFileDevice->SeekFromStart(*this, offset);
}

EFileErrCode CFile::SeekFromCurrent(int offset) {
  return mpFileDevice->SeekFromCurrent(*this, offset);
}

EFileErrCode CFile::GetLength(int& length) {
  return mpFileDevice->GetLength(*this, length);
}

EFileErrCode CFile::Close() {
  return mpFileDevice->CloseFile(*this);
}

EFileErrCode CFile::Load(void** buffer, int& length) {
  VIX_ASSERT(meFileMode & EFM_READ);
  VIX_ASSERT(IsOpen());
  // The file is already open: go back to its start rather than opening it a
  // second time (which would leave the first handle behind).
  EFileErrCode ret = SeekFromStart(0);
  if (ret == EFEC_FILE_OK) {
    int fileLength = 0;
    ret = GetLength(fileLength);
    if (ret == EFEC_FILE_OK) {
      // A null buffer asks for a new block of the file's length, which the caller then owns.
      // Otherwise length is the room in the caller's buffer and is cut to the file: 100 against a
      // 40-byte file reads 40.
      const bool freshBlock = *buffer == nullptr;
      if (freshBlock) {
        *buffer = new char[fileLength > 0 ? fileLength : 0];
        length = fileLength;
      } else {
        length = std::clamp(length, 0, fileLength);
      }
      // An empty file (or an empty request) has nothing to read.
      if (length > 0)
        ret = Read(*buffer, length);
      if (ret != EFEC_FILE_OK) {
        VIX_ASSERT_MSG(!freshBlock, "Stacked allocations cannot be deleted.");
        length = 0;
      }
    }
  }
  // Closed on failure as well, and the result of closing does not replace that of the load.
  Close();
  return ret;
}

} // namespace vix
