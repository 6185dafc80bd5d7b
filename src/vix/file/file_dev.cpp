/*
 * Holds the part of file access that is common to the devices. The public calls check the file's
 * state and arguments and keep the user position, while the Do methods of a concrete device
 * perform the transfer. Each device also has a stack of contexts that say which base folder paths
 * are joined to; the constructor fills entry 0.
 */
#include "vix/file/file_dev.h"

#include "vix/file/file_env.h"
#include "vix/kernel/assert.h"
#include "vix/kernel/debug.h"

#include <utility>

namespace vix {

void SFileDevContext::SetFilesystemBase(std::string base) {
  const file::Path path(base.c_str());
  const std::string cwd = CFileEnv::CurrentDirectoryWithSlash();
  // Besides URL bases and drives, a text from this platform's root ('/') is
  // absolute as it stands.
  const bool absolute = path.IsAbsolute() || (!base.empty() && (base[0] == '/' || base[0] == '\\'));
  // With /work as the current directory, data/ gives the absolute base /work/data/ and stays data/
  // as the relative one, while /other/ serves as both.
  mAbsBase = absolute ? base : cwd + base;
  mRelBase = mAbsBase.compare(0, cwd.size(), cwd) == 0 ? base : mAbsBase;
}

CFileDev::CFileDev(std::string name, file::Path base, int capabilities)
    : mName(std::move(name)), muCapabilities(static_cast<uint32_t>(capabilities)) {
  mFileDevContextStack[0].SetFilesystemBase(base.c_str());
  mFileDevContextStack[0].mbPrependFilesystemBase = true;
}

EFileErrCode CFileDev::OpenFile(CFile& rFile) {
  // A file opened again first gives its previous handle back.
  if (rFile.IsOpen()) {
    // Goes to the device directly, so the watcher hears of no close here, only of the opening that
    // follows.
    DoCloseFile(rFile);
    rFile.mHandle = nullptr;
  }
  rFile.miPhysicalPos = 0;
  rFile.miUserPos = 0;
  if (mpProgressWatcher != nullptr)
    mpProgressWatcher->OnFileOpened(rFile);
  if (rFile.Writing() || rFile.Appending()) {
    bool canw = CanWrite();
    VIX_ASSERT(canw);
  }
  if (rFile.Reading()) {
    bool canr = CanRead();
    VIX_ASSERT(canr);
  }
  return DoOpenFile(rFile);
}

EFileErrCode CFileDev::CloseFile(CFile& rFile) {
  if (mpProgressWatcher != nullptr)
    mpProgressWatcher->OnFileClosed(rFile);
  if (!rFile.IsOpen())
    return EFEC_FILE_NOT_OPEN;
  EFileErrCode ret = DoCloseFile(rFile);
  rFile.mHandle = nullptr;
  return ret;
}

EFileErrCode CFileDev::Read(CFile& rFile, void* pTo, int iSize) {
  if (!rFile.IsOpen()) {
    vixprintf("FileError: EFEC_FILE_NOT_OPEN\n");
    return EFEC_FILE_NOT_OPEN;
  }
  if (!rFile.Reading())
    return EFEC_FILE_INVALID_MODE;
  if (pTo == nullptr) {
    vixprintf("FileError: EFEC_FILE_INVALID_ADDRESS\n");
    return EFEC_FILE_INVALID_ADDRESS;
  }
  if (iSize <= 0) {
    vixprintf("FileError: EFEC_FILE_INVALID_SIZE\n");
    return EFEC_FILE_INVALID_SIZE;
  }
  VIX_ASSERT((rFile.GetUserPos() + iSize) <= rFile.miFileLen);
  int count = 0;
  EFileErrCode ret = DoRead(rFile, pTo, iSize, count);
  // Moves by the size asked for, not by the count delivered, so after a short read the user
  // position is ahead of the physical one.
  rFile.miUserPos += iSize;
  return ret;
}

EFileErrCode CFileDev::SeekFromStart(CFile& rFile, int offset) {
  if (!rFile.IsOpen())
    return EFEC_FILE_NOT_OPEN;
  DoSeekFromStart(rFile, offset);
  rFile.miUserPos = offset;
  return EFEC_FILE_OK;
}

EFileErrCode CFileDev::SeekFromCurrent(CFile& rFile, int offset) {
  if (!rFile.IsOpen())
    return EFEC_FILE_NOT_OPEN;
  DoSeekFromCurrent(rFile, offset);
  rFile.miUserPos += offset;
  return EFEC_FILE_OK;
}

EFileErrCode CFileDev::GetLength(CFile& rFile, int& length) {
  // An open file answers from the length stored with it and keeps its positions. Otherwise the
  // device measures, and both positions are reset.
  if (rFile.IsOpen()) {
    length = rFile.miFileLen;
    return EFEC_FILE_OK;
  }
  EFileErrCode ret = DoGetLength(rFile, length);
  rFile.miPhysicalPos = 0;
  rFile.miUserPos = 0;
  return ret;
}

void CFileDev::PushFileDevContext() {
  // The depth is the index of the top entry, so it may reach the maximum minus one. The new entry
  // is not filled here; CFileEnv::PushParamContext copies the one below into it.
  VIX_ASSERT(mFileDevContextStackDepth < (kFileDevContextStackMax-1));
  ++mFileDevContextStackDepth;
}

void CFileDev::PopFileDevContext() {
  // Entry 0 belongs to the device and is never popped.
  VIX_ASSERT(mFileDevContextStackDepth >= 1);
  --mFileDevContextStackDepth;
}

} // namespace vix
