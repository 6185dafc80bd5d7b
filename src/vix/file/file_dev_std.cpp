/*
 * Implements the standard device on C stdio, with opening and folder questions left to the
 * platform layer. File names are resolved to native absolute text before they are opened, and the
 * stream is kept as the CFile's handle. The stream's position and miPhysicalPos have to move
 * together, because DoRead asserts that they agree, so each seek, read and write here updates
 * both.
 */
#include "vix/file/file_dev_std.h"

#include "vix/kernel/assert.h"
#include "platform/win32/files.h"

#include <cstdio>
#include <cstring>

namespace vix {
namespace {

std::FILE* Handle(const CFile& file) {
  return static_cast<std::FILE*>(file.mHandle);
}

std::string Resolved(const file::Path& path) {
  file::Path out;
  path.ToAbsolute(out, file::Path::EPATHTYPE_NATIVE);
  return out.c_str();
}

// Whether two path texts name the same place as the platform's files read
// them: the same elements, whatever the separators and however many.
bool SamePlace(const char* a, const char* b) {
  auto separator = [](char c) { return c == '/' || c == '\\'; };
  // A leading separator means the root, so /a and a differ, while a//b and a\b are the same place.
  if (separator(*a) != separator(*b))
    return false;
  for (;;) {
    while (separator(*a))
      ++a;
    while (separator(*b))
      ++b;
    while (*a != '\0' && !separator(*a) && *a == *b) {
      ++a;
      ++b;
    }
    // A separator left over at the end counts as a difference: a/ does not match a, though it
    // matches a//.
    if (*a == '\0' || *b == '\0')
      return *a == '\0' && *b == '\0';
    if (!separator(*a) || !separator(*b))
      return false;
  }
}

} // namespace

CFileDevStd::CFileDevStd() : CFileDev("StandardIO", file::Path("./"), EFDC_CAN_READ | EFDC_CAN_WRITE) {}

EFileErrCode CFileDevStd::DoRead(CFile& rFile, void* pTo, int iSize, int& rRead) {
  std::FILE* pFILE = Handle(rFile);
  const int iphyspos = static_cast<int>(std::ftell(pFILE));
  VIX_ASSERT(rFile.GetPhysicalPos() == iphyspos);
  int length = 0;
  GetLength(rFile, length);
  const int remaining = length - iphyspos;
  // The part beyond the end of the file is filled with zeros. With 40 bytes left, a request for
  // 100 reads 40, clears the other 60 and reports 40.
  if (iSize > remaining) {
    const int toRead = remaining > 0 ? remaining : 0;
    rRead = static_cast<int>(std::fread(pTo, 1, size_t(toRead), pFILE));
    std::memset(static_cast<char*>(pTo) + toRead, 0, size_t(iSize - toRead));
  } else {
    rRead = static_cast<int>(std::fread(pTo, 1, size_t(iSize), pFILE));
  }
  if (GetProgressWatcher() != nullptr)
    GetProgressWatcher()->OnFileRead(rFile, rRead);
  rFile.miPhysicalPos += rRead;
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::DoOpenFile(CFile& rFile) {
  // Appending takes precedence over writing, and writing over reading. The "wb" mode empties an
  // existing file, so a file opened for both reading and writing starts out empty.
  const char* mode = nullptr;
  if (rFile.Appending())
    mode = "at+";
  else if (rFile.Writing())
    mode = "wb";
  else if (rFile.Reading())
    mode = "rb";
  if (mode == nullptr)
    return EFEC_FILE_OPEN_FAILED;
  std::FILE* pFILE = plat::OpenFile(Resolved(rFile.GetFileName()), mode);
  if (pFILE == nullptr)
    return EFEC_FILE_OPEN_FAILED;
  rFile.mHandle = pFILE;
  // The length is found by seeking to the end. The stream must then return to the start, to agree
  // with the zero positions that CFileDev::OpenFile has just set.
  std::fseek(pFILE, 0, SEEK_END);
  rFile.miFileLen = static_cast<int32_t>(std::ftell(pFILE));
  std::fseek(pFILE, 0, SEEK_SET);
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::DoCloseFile(CFile& rFile) {
  if (rFile.mHandle != nullptr)
    std::fclose(Handle(rFile));
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::DoSeekFromStart(CFile& rFile, int offset) {
  std::FILE* pFILE = Handle(rFile);
  VIX_ASSERT(pFILE);
  std::fseek(pFILE, offset, SEEK_SET);
  rFile.miPhysicalPos = offset;
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::DoSeekFromCurrent(CFile& rFile, int offset) {
  std::FILE* pFILE = Handle(rFile);
  VIX_ASSERT(pFILE);
  std::fseek(pFILE, offset, SEEK_CUR);
  rFile.miPhysicalPos += offset;
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::DoGetLength(CFile& rFile, int& length) {
  std::FILE* pFILE = Handle(rFile);
  if (pFILE == nullptr) {
    length = 0;
    return EFEC_FILE_NOT_OPEN;
  }
  // Leaves the stream at the start, which is why CFileDev::GetLength zeroes both positions after
  // this call.
  std::fseek(pFILE, 0, SEEK_END);
  length = static_cast<int>(std::ftell(pFILE));
  std::fseek(pFILE, 0, SEEK_SET);
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::DoWrite(CFile& rFile, const void* pFrom, int iSize) {
  std::FILE* pFILE = Handle(rFile);
  if (pFILE == nullptr)
    return EFEC_FILE_NOT_OPEN;
  if (!rFile.Writing())
    return EFEC_FILE_INVALID_MODE;
  const size_t written = std::fwrite(pFrom, 1, size_t(iSize), pFILE);
  // Flushed on each write, so that an error in passing on buffered data shows up in this call's
  // result and not in a later one.
  const bool flushed = std::fflush(pFILE) == 0;
  // Counts the bytes accepted, not those requested, so a partial write still leaves the position
  // where the output stopped. The user position follows it.
  rFile.miPhysicalPos += static_cast<int>(written);
  rFile.miUserPos = rFile.miPhysicalPos;
  // A write the system did not complete is not a success.
  if (written != size_t(iSize) || !flushed)
    return EFEC_FILE_SYSTEM_ERROR;
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::GetCurrentDirectory(std::string& out) {
  out = plat::GetCurrentFolder();
  return EFEC_FILE_OK;
}

EFileErrCode CFileDevStd::SetCurrentDirectory(const std::string& dir) {
  return plat::SetCurrentFolder(dir) ? EFEC_FILE_OK : EFEC_FILE_SYSTEM_ERROR;
}

bool CFileDevStd::DoesFileExist(const file::Path& path) {
  if (path.length() == 0)
    return false;
  const std::string resolved = Resolved(path);
  bool missing = false;
  if (std::FILE* f = plat::OpenFile(resolved, "rb", missing)) {
    std::fclose(f);
    return true;
  }
  // A path with nothing to resolve (no registered base) names the same place
  // by its own text: found missing there, it is no folder either.
  if (missing && SamePlace(resolved.c_str(), path.c_str()))
    return false;
  // A folder counts as existing too, even where it can not be opened as a file.
  return plat::IsFolder(path.c_str());
}

bool CFileDevStd::DoesDirectoryExist(const file::Path& path) {
  return plat::CanOpenForReading(Resolved(path));
}

bool CFileDevStd::IsFileWritable(const file::Path& path) {
  // Append mode leaves existing contents alone, but it creates a file that is absent, so asking
  // about a new name can leave an empty file behind.
  if (std::FILE* f = plat::OpenFile(Resolved(path), "a+")) {
    std::fclose(f);
    return true;
  }
  return false;
}

} // namespace vix
