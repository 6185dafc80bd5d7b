// A lookahead of up to N bytes over an input stream, so that a reader can look
// at the next bytes before deciding to consume them.
#pragma once

#include "vix/stream/input_stream.h"

#include <cstddef>

namespace vix::stream {

template <int N> class InputStreamBuffer {
public:
  explicit InputStreamBuffer(IInputStream& stream) : mStream(stream) {}
  InputStreamBuffer(const InputStreamBuffer&) = delete;
  InputStreamBuffer& operator=(const InputStreamBuffer&) = delete;
  virtual ~InputStreamBuffer() = default;

  // Hands over the held bytes first, then reads the rest from the stream.
  // Returns the number of bytes delivered.
  virtual int Read(void* buffer, int length) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    int delivered = 0;
    while (delivered < length && miHeld > 0) {
      out[delivered++] = mRing[miFirst];
      miFirst = (miFirst + 1) % N;
      --miHeld;
    }
    while (delivered < length) {
      int got = mStream.Read(out + delivered, length - delivered);
      if (got <= 0)
        break;
      delivered += got;
    }
    return delivered;
  }

  // Tops the ring up to length bytes (at most N) and copies what is held
  // without consuming it. -1 when nothing is held and bytes were asked.
  int Peek(void* buffer, int length) {
    if (length > N)
      length = N;
    while (miHeld < length) {
      unsigned char byte = 0;
      if (mStream.Read(&byte, 1) != 1)
        break;
      mRing[(miFirst + miHeld) % N] = byte;
      ++miHeld;
    }
    if (miHeld == 0 && length > 0)
      return -1;
    int count = length < miHeld ? length : miHeld;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    for (int i = 0; i < count; ++i)
      out[i] = mRing[(miFirst + i) % N];
    return count;
  }

  // How many bytes have been looked at and not yet consumed.
  int Held() const { return miHeld; }

  // Drops held bytes, then reads and discards the rest one byte at a time.
  void Skip(int length) {
    while (length > 0 && miHeld > 0) {
      miFirst = (miFirst + 1) % N;
      --miHeld;
      --length;
    }
    unsigned char byte = 0;
    while (length-- > 0)
      if (mStream.Read(&byte, 1) != 1)
        break;
  }

private:
  IInputStream& mStream;
  int miHeld = 0;
  int miFirst = 0;
  unsigned char mRing[N] = {};
};

} // namespace vix::stream
