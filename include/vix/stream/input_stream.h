// Byte input streams: the same reader takes its bytes from a file or from a
// text in memory. Read returns the number of bytes delivered, or -1 when
// nothing is left.
#pragma once

#include "vix/file/file.h"
#include "vix/kernel/string_views.h"

namespace vix::stream {

class IInputStream {
public:
  virtual int Read(void* buffer, int size) = 0;
  virtual ~IInputStream() = default;
};

// Reads a file opened for reading when the stream is built (on the device
// chosen by its path). Reading from a file that did not open stops the
// program; test GetFile().IsOpen() first.
class FileInputStream : public IInputStream {
public:
  explicit FileInputStream(const char* path);
  FileInputStream(const FileInputStream&) = delete;
  FileInputStream& operator=(const FileInputStream&) = delete;

  // At most what remains of the file; a null buffer skips the bytes.
  int Read(void* buffer, int size) override;
  CFile& GetFile() { return mFile; }

private:
  CFile mFile;
};

// Reads a text the caller keeps alive for the stream's life.
class StringInputStream : public IInputStream {
public:
  explicit StringInputStream(const PieceString& text) : mString(text) {}
  // Points the stream at another text (or at the start of the same one).
  void SetString(const PieceString& text) { mString = text; }

  // At most what remains of the text; a null buffer skips the bytes.
  int Read(void* buffer, int size) override;

private:
  PieceString mString;
};

} // namespace vix::stream
