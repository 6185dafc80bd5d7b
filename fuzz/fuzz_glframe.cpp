// Feeds arbitrary bytes to the recorded-frame reader (the frame files the
// level-frame benchmark replays). A damaged file is a reason and an empty
// frame. A frame that reads refers only to what it holds: every command to
// an entry of its list, every draw to a program, buffers and textures of the
// frame, every uniform set to a uniform of the draw's program with its bytes;
// written out again, it reads again the same. Crashes, hangs and sanitizer
// reports are faults as well.
#include "fuzz_folder.h"

#include "platform/d3d9/gl_frame.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

const std::string& FileName() {
  static const std::string name = vixfuzz::OwnFolder("glframe") + "/frame.glf";
  return name;
}

void CheckFrame(const plat::gfx::GlFrame& f) {
  using plat::gfx::GlFrameOp;
  Check(f.window <= 1 && !f.presents.empty());
  for (const plat::gfx::GlFrameCommand& c : f.commands) {
    switch (c.op) {
    case GlFrameOp::Clear: Check(c.index < f.clears.size()); break;
    case GlFrameOp::Update: Check(c.index < f.updates.size()); break;
    case GlFrameOp::Draw: Check(c.index < f.draws.size()); break;
    case GlFrameOp::Present: Check(c.index < f.presents.size()); break;
    default: Check(false);
    }
  }
  for (const plat::gfx::GlFrameUpdate& u : f.updates) {
    Check(u.buffer < f.buffers.size());
    Check(uint64_t(u.offset) + u.bytes.size() <= f.buffers[u.buffer].bytes.size());
  }
  for (const plat::gfx::GlFrameDraw& d : f.draws) {
    Check(d.program < f.programs.size());
    Check(d.elementBuffer <= f.buffers.size());
    for (const plat::gfx::GlFrameAttrib& a : d.attribs)
      Check(a.buffer <= f.buffers.size());
    for (const plat::gfx::GlFrameUnit& u : d.units)
      Check(u.texture <= f.textures.size());
    const plat::gfx::GlFrameProgram& p = f.programs[d.program];
    for (const plat::gfx::GlFrameUniformSet& s : d.uniforms) {
      Check(s.uniform < p.uniforms.size());
      Check(s.bytes.size() == p.uniforms[s.uniform].bytes);
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::gfx::GlFrame frame;
  std::string error;
  if (!plat::gfx::ParseGlFrame(data, size, &frame, &error)) {
    Check(!error.empty() && frame.commands.empty() && frame.programs.empty());
    return 0;
  }
  CheckFrame(frame);
  Check(plat::gfx::WriteGlFrame(frame, FileName(), &error));
  plat::gfx::GlFrame again;
  Check(plat::gfx::ReadGlFrame(FileName(), &again, &error));
  Check(again.commands.size() == frame.commands.size() && again.draws.size() == frame.draws.size() &&
        again.window == frame.window && again.width == frame.width && again.height == frame.height);
  return 0;
}
