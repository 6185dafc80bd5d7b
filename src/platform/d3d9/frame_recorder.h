// Records one frame of the drawing device's OpenGL calls into a frame file
// (gl_frame.h). Armed with a file name, the recorder takes the device's next
// clears, buffer writes and draws, each draw with the whole OpenGL state it
// reads (asked of OpenGL itself, and put back as it was), until the device's
// next present, and then writes the file and disarms.
//
// Only draws into the window's back buffer (or the window itself) are kept:
// a frame that draws into another target, or with a texture or uniform of a
// kind the file does not keep, fails with the reason and writes nothing.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d9/gl.h"
#include "platform/d3d9/gl_frame.h"

namespace plat::gfx {

class Program;

// Zeroes the bytes of the frame's vertex buffers (and of the writes into
// them) that no draw's attribute reads: the padding of a vertex, which the
// program never filled and which would otherwise carry whatever its memory
// held into the file. A buffer is left whole where a draw reads it as
// indices, the draws read it with different strides or packed (stride 0), or
// an attribute's type is not known here.
void ZeroUnreadVertexBytes(GlFrame* frame);

class FrameRecorder {
public:
  // Records the next frame into the file.
  static void Arm(const std::string& path);
  // The armed recorder, null when none is.
  static FrameRecorder* Active() { return sActive; }
  // After the present that ended the frame: true when it was written; false
  // with the reason (or while still recording). The recorder is released
  // once its frame has ended (its memory is the caller's context's).
  static bool Result(std::string* error);

  // Called by the device right before it issues the call.
  void Clear(GLbitfield bits);
  void Draw(const Program* program, bool indexed, GLenum mode, GLsizei count, GLenum indexType, uintptr_t first,
            GLint baseVertex);
  // Bytes of a buffer that the device has just written.
  void BufferWritten(GLuint name, uint32_t offset, uint32_t bytes);
  // Called by the device after it copied the back buffer to the window.
  // The back buffer's size, the copy's source and destination rectangles
  // (x0, y0, x1, y1 as glBlitFramebuffer takes them) and its filter; with
  // `window`, the frame was drawn into the window itself and nothing copied.
  void Present(uint32_t width, uint32_t height, const int32_t source[4], const int32_t dest[4], GLenum filter,
               bool window);

private:
  explicit FrameRecorder(std::string path) : mPath(std::move(path)) {}
  void Fail(const std::string& why);
  bool CheckTarget();
  uint32_t BufferIndex(GLuint name);
  uint32_t TextureIndex(GLuint name, GLenum target);
  uint32_t ProgramIndex(GLuint name, const Program* program);
  void FlushWrites();
  void ReadBuffer(GLuint name, uint32_t offset, uint32_t bytes, uint8_t* out);
  void DropUnread();
  void Finish();

  static FrameRecorder* sActive;
  static std::unique_ptr<FrameRecorder> sLast;

  std::string mPath;
  std::string mError;
  bool mDone = false;
  bool mWritten = false;
  GLint mTarget = -1; // the back buffer's framebuffer, once seen
  GlFrame mFrame;
  std::map<GLuint, uint32_t> mBuffers, mTextures, mPrograms;
  // Per recorded program: uniform locations by element and the values sent.
  struct ProgramSeen {
    std::vector<std::vector<GLint>> locations;
    std::vector<std::vector<uint8_t>> values;
    std::vector<bool> known;
  };
  std::vector<ProgramSeen> mSeen;
  struct Write {
    GLuint name;
    uint32_t offset, bytes;
  };
  std::vector<Write> mWrites;
};

} // namespace plat::gfx
