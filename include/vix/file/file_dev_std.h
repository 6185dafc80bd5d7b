// CFileDevStd: the standard file device. It serves every path through the C
// runtime's buffered files (a CFile's handle is a FILE*), resolving paths to
// this platform's native form first. Name "StandardIO", base "./", can read
// and write.
#pragma once

#include "vix/file/file_dev.h"

namespace vix {

class CFileDevStd : public CFileDev {
public:
  CFileDevStd();

  EFileErrCode DoRead(CFile& file, void* dst, int size, int& count) override;
  EFileErrCode DoOpenFile(CFile& file) override;
  EFileErrCode DoCloseFile(CFile& file) override;
  EFileErrCode DoSeekFromStart(CFile& file, int offset) override;
  EFileErrCode DoSeekFromCurrent(CFile& file, int offset) override;
  EFileErrCode DoGetLength(CFile& file, int& length) override;
  // Writes need the write bit in the mode (append alone is refused); a write
  // the system does not complete gives EFEC_FILE_SYSTEM_ERROR.
  EFileErrCode DoWrite(CFile& file, const void* src, int size) override;
  EFileErrCode GetCurrentDirectory(std::string& out) override;
  EFileErrCode SetCurrentDirectory(const std::string& dir) override;
  // A file that opens for reading, or a folder named by the path's own text.
  bool DoesFileExist(const file::Path& path) override;
  // Anything that opens for reading: a folder or a plain file.
  bool DoesDirectoryExist(const file::Path& path) override;
  // Opens for appending, which creates a missing file.
  bool IsFileWritable(const file::Path& path) override;
};

} // namespace vix
