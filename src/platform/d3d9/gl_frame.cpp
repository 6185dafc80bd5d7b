/*
 * Turns a recorded frame into one flat run of bytes and back, and refuses input whose parts do not
 * fit together. Writing goes through Writer, which gathers the whole file in memory before
 * WriteGlFrame opens the path. Reading goes from ReadGlFrame, which loads the file, to
 * ParseGlFrame, which pulls fields through a Reader that remembers its first failure. Programs,
 * textures and buffers come before the commands in the file, because draws and buffer writes are
 * checked against them as they are read. The two directions share no description of the layout, so
 * a field added, removed or moved in one must change at the same place in the other.
 */
#include "platform/d3d9/gl_frame.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/gl.h"

namespace plat::gfx {

namespace {

// Words are copied straight from memory in both directions with no byte swapping, so the build
// stops on a host with another byte order.
static_assert(std::endian::native == std::endian::little, "the file's words are little-endian");
// These structs go into the file as raw memory, so their layout is part of the format. A changed
// size stops the build here, but swapping two fields of equal size does not, though it alters the
// file just as much.
static_assert(sizeof(GlFrameRaster) == 41 * 4 && std::is_trivially_copyable_v<GlFrameRaster>);
static_assert(sizeof(GlFrameAttrib) == 11 * 4 && std::is_trivially_copyable_v<GlFrameAttrib>);
static_assert(sizeof(GlFrameUnit) == 14 * 4 && std::is_trivially_copyable_v<GlFrameUnit>);

// Eight characters without a terminator, so sizeof gives exactly the 8 bytes that are written and
// compared.
constexpr char kMagic[8] = {'V', 'I', 'X', 'G', 'L', 'F', 'R', 'M'};
// The parser accepts this number alone. Raise it whenever the layout changes; files written before
// then are refused instead of being misread.
constexpr uint32_t kVersion = 2;

// Grows the file image in memory. Byte blocks and strings carry a 32-bit length in front and no
// terminator, so "abc" takes 7 bytes: 3, 0, 0, 0 and then the letters.
class Writer {
public:
  void Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    mOut.insert(mOut.end(), b, b + n);
  }
  void U32(uint32_t v) { Raw(&v, 4); }
  void F32(float v) { Raw(&v, 4); }
  void Bytes(const std::vector<uint8_t>& b) {
    U32(static_cast<uint32_t>(b.size()));
    Raw(b.data(), b.size());
  }
  void Str(const std::string& s) {
    U32(static_cast<uint32_t>(s.size()));
    Raw(s.data(), s.size());
  }
  // Copies the object's memory as it is, so T must be trivially copyable and hold no pointers; the
  // asserts above cover the types passed here.
  template <class T> void Pod(const T& v) { Raw(&v, sizeof v); }
  const std::vector<uint8_t>& Out() const { return mOut; }

private:
  std::vector<uint8_t> mOut;
};

// Reads words from the bytes; the first failure keeps its reason and every
// later read answers zero.
class Reader {
public:
  // Keeps only the pointer, so the bytes must outlive the reader.
  Reader(const uint8_t* data, size_t size) : mData(data), mLeft(size) {}
  bool Ok() const { return mError.empty(); }
  const std::string& Error() const { return mError; }
  // Later failures are dropped, since after the first one the reads yield zeros and checks on them
  // would only blame the wrong field. The position is that of the next unread byte: for a
  // truncated read its start, for a rejected value the place just after the fields already read.
  void Fail(const std::string& why) {
    if (mError.empty()) {
      char where[64];
      std::snprintf(where, sizeof where, " (at byte %zu)", mAt);
      mError = why + where;
    }
  }
  bool Raw(void* out, size_t n, const char* what) {
    // Comparing with the bytes left, not adding n to the position, cannot overflow. The output is
    // cleared on failure so that callers may go on without testing each read and never see
    // uninitialised memory.
    if (!Ok() || n > mLeft) {
      Fail(std::string("truncated ") + what);
      std::memset(out, 0, n);
      return false;
    }
    std::memcpy(out, mData + mAt, n);
    mAt += n;
    mLeft -= n;
    return true;
  }
  uint32_t U32(const char* what) {
    uint32_t v = 0;
    Raw(&v, 4, what);
    return v;
  }
  float F32(const char* what) {
    float v = 0;
    Raw(&v, 4, what);
    return v;
  }
  // A count of elements of at least `each` bytes: refused when the rest of
  // the file cannot hold them.
  uint32_t Count(size_t each, const char* what) {
    uint32_t n = U32(what);
    // Callers resize a vector to the result, so this bounds the allocation by the file's own
    // length: with 100 bytes left and 36 per element, a count of 3 is refused because 108 exceeds
    // 100. The product is taken in 64 bits so that a huge count cannot wrap to a small one.
    if (Ok() && static_cast<uint64_t>(n) * each > mLeft) {
      Fail(std::string("count of ") + what + " larger than the file");
      return 0;
    }
    return Ok() ? n : 0;
  }
  void Bytes(std::vector<uint8_t>* out, const char* what) {
    uint32_t n = Count(1, what);
    out->resize(n);
    if (n) {
      Raw(out->data(), n, what);
    }
  }
  void Str(std::string* out, const char* what) {
    uint32_t n = Count(1, what);
    out->resize(n);
    if (n) {
      Raw(out->data(), n, what);
    }
  }
  template <class T> void Pod(T* v, const char* what) { Raw(v, sizeof *v, what); }
  size_t Left() const { return mLeft; }

private:
  const uint8_t* mData;
  size_t mLeft;
  size_t mAt = 0;
  std::string mError;
};

// Bytes per texel of the uncompressed formats a frame keeps (read back and
// uploaded with the transfer format and type given), or bytes per 4x4 block
// of the compressed ones; 0 for any other.
uint32_t ImageBytes(uint32_t internalFormat, uint32_t format, uint32_t type, uint32_t w, uint32_t h, uint32_t d) {
  uint64_t texels = static_cast<uint64_t>(w) * h * d;
  // Sizes round up to whole blocks, so a 5x5 DXT1 image is 2 x 2 blocks of 8 bytes, 32 in all, and
  // a 1x1 mip level still takes one block.
  uint64_t blocks = static_cast<uint64_t>((w + 3) / 4) * ((h + 3) / 4) * d;
  uint64_t bytes = 0;
  switch (internalFormat) {
  case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: bytes = blocks * 8; break;
  case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
  case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT: bytes = blocks * 16; break;
  default: {
    uint32_t f = 0, t = 0, b = GlFrameTransfer(internalFormat, &f, &t);
    // The stored format and type must be the very pair the table gives for this internal format,
    // because the byte count is only right for that pair.
    if (b == 0 || f != format || t != type) {
      return 0;
    }
    bytes = texels * b;
  }
  }
  // A size that does not fit 32 bits also answers 0, which the caller treats as a mismatch.
  return bytes > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(bytes);
}

uint32_t IndexSize(uint32_t type) {
  switch (type) {
  case GL_UNSIGNED_BYTE: return 1;
  case GL_UNSIGNED_SHORT: return 2;
  case GL_UNSIGNED_INT: return 4;
  default: return 0;
  }
}

std::string Numbered(const char* what, size_t i) { return std::string(what) + " " + std::to_string(i); }

void ReadProgram(Reader& in, GlFrameProgram* p) {
  in.Str(&p->vertex, "vertex source");
  in.Str(&p->fragment, "fragment source");
  // The smallest uniform is 16 bytes: an empty name's length word, then type, size and bytes.
  uint32_t n = in.Count(16, "uniforms");
  p->uniforms.resize(n);
  for (GlFrameUniform& u : p->uniforms) {
    in.Str(&u.name, "uniform name");
    u.type = in.U32("uniform type");
    u.size = in.U32("uniform size");
    u.bytes = in.U32("uniform bytes");
    uint32_t components = GlFrameUniformComponents(u.type);
    // Components are 4 bytes each, so a mat4 array of 2 must state 16 * 4 * 2 = 128 bytes. The
    // limit of 1024 elements is tested before the product is formed, which keeps it at 65536 at
    // most and clear of overflow.
    if (in.Ok() && (components == 0 || u.size == 0 || u.size > 1024 || u.bytes != components * 4 * u.size)) {
      in.Fail("uniform " + u.name + ": type, size and bytes do not match");
      return;
    }
  }
}

void ReadTexture(Reader& in, GlFrameTexture* t, size_t index) {
  t->target = in.U32("texture target");
  t->internalFormat = in.U32("texture format");
  for (int32_t& s : t->swizzle) {
    s = static_cast<int32_t>(in.U32("texture swizzle"));
  }
  t->baseLevel = static_cast<int32_t>(in.U32("texture base level"));
  t->maxLevel = static_cast<int32_t>(in.U32("texture max level"));
  // An image needs at least 36 bytes: eight words and the length of its bytes.
  uint32_t n = in.Count(36, "texture images");
  t->images.resize(n);
  for (GlFrameImage& im : t->images) {
    im.target = in.U32("image target");
    im.level = in.U32("image level");
    im.width = in.U32("image width");
    im.height = in.U32("image height");
    im.depth = in.U32("image depth");
    im.compressed = in.U32("image kind");
    im.format = in.U32("image format");
    im.type = in.U32("image type");
    in.Bytes(&im.bytes, "image bytes");
    if (!in.Ok()) {
      return;
    }
    // These limits must be checked before ImageBytes is called: they keep its 64-bit products from
    // overflowing and its rounding up of width and height from wrapping.
    if (im.level > 15 || im.width == 0 || im.height == 0 || im.depth == 0 || im.width > 16384 ||
        im.height > 16384 || im.depth > 2048) {
      in.Fail(Numbered("texture", index) + ": image size out of range");
      return;
    }
    uint32_t want = ImageBytes(t->internalFormat, im.format, im.type, im.width, im.height, im.depth);
    // A 64x64 GL_RGB565 image must bring exactly 8192 bytes. The compressed flag has to be set
    // exactly when the transfer format is 0.
    if (want == 0 || want != im.bytes.size() || (im.compressed != 0) != (im.format == 0)) {
      in.Fail(Numbered("texture", index) + ": image bytes do not match its size and format");
      return;
    }
  }
}

// Reads all fields first, in the order WriteGlFrame emits them, and only then checks them against
// the frame. The programs, textures and buffers of f must already be filled in. The draw may be
// left half filled on failure; ParseGlFrame then discards the whole frame.
void ReadDraw(Reader& in, const GlFrame& f, GlFrameDraw* d, size_t index) {
  d->program = in.U32("draw program");
  in.Pod(&d->raster, "draw state");
  for (GlFrameAttrib& a : d->attribs) {
    in.Pod(&a, "draw attribute");
  }
  d->elementBuffer = in.U32("draw index buffer");
  uint32_t units = in.Count(sizeof(GlFrameUnit), "draw texture units");
  d->units.resize(units);
  for (GlFrameUnit& u : d->units) {
    in.Pod(&u, "draw texture unit");
  }
  uint32_t sets = in.Count(8, "draw uniform values");
  d->uniforms.resize(sets);
  for (GlFrameUniformSet& s : d->uniforms) {
    s.uniform = in.U32("uniform index");
    in.Bytes(&s.bytes, "uniform value");
  }
  d->indexed = in.U32("draw kind");
  d->mode = in.U32("draw mode");
  d->count = in.U32("draw count");
  d->indexType = in.U32("draw index type");
  d->first = in.U32("draw first");
  d->baseVertex = static_cast<int32_t>(in.U32("draw base vertex"));
  if (!in.Ok()) {
    return;
  }
  const std::string name = Numbered("draw", index);
  // The program index counts from 0, unlike the buffer and texture numbers below. The uniform
  // checks index into this program, so its range has to be settled first.
  if (d->program >= f.programs.size()) {
    in.Fail(name + ": program out of range");
    return;
  }
  const GlFrameProgram& p = f.programs[d->program];
  for (const GlFrameUniformSet& s : d->uniforms) {
    // The value must be as long as the program declares for that uniform: 16 bytes for a single
    // vec4.
    if (s.uniform >= p.uniforms.size() || s.bytes.size() != p.uniforms[s.uniform].bytes) {
      in.Fail(name + ": uniform value does not match its program");
      return;
    }
  }
  for (const GlFrameAttrib& a : d->attribs) {
    // Buffer numbers in a draw count from 1, with 0 for none, so buffer 3 is f.buffers[2].
    // Disabled attributes are not checked and may hold anything. GL_BGRA is let through as a size
    // because OpenGL takes it in place of 4 for attributes with swapped colour order.
    if (a.enabled && (a.buffer == 0 || a.buffer > f.buffers.size() || a.offset >= f.buffers[a.buffer - 1].bytes.size() ||
                      a.size == 0 || (a.size > 4 && a.size != GL_BGRA) || a.stride > 2048)) {
      in.Fail(name + ": attribute outside its buffer");
      return;
    }
  }
  for (const GlFrameUnit& u : d->units) {
    // Both 0 and textures.size() pass, so a texture number must have 1 subtracted before it
    // indexes the list, and 0 must be handled apart.
    if (u.unit >= 16 || u.texture > f.textures.size()) {
      in.Fail(name + ": texture unit or texture out of range");
      return;
    }
  }
  // The primitive constants run from GL_POINTS, 0, to GL_TRIANGLE_FAN, 6, so one comparison covers
  // them.
  if (d->mode > GL_TRIANGLE_FAN) {
    in.Fail(name + ": unknown primitive");
    return;
  }
  if (d->indexed) {
    uint32_t size = IndexSize(d->indexType);
    // For an indexed draw, first is a byte offset, not an index number: first 12 with 6 unsigned
    // shorts ends at byte 24, which a 24-byte buffer just holds. The sum is done in 64 bits so
    // that large values cannot wrap past the check.
    if (size == 0 || d->elementBuffer == 0 || d->elementBuffer > f.buffers.size() ||
        static_cast<uint64_t>(d->first) + static_cast<uint64_t>(d->count) * size >
            f.buffers[d->elementBuffer - 1].bytes.size()) {
      in.Fail(name + ": indices outside their buffer");
      return;
    }
  }
}

} // namespace

// Returns the bytes per texel and sets the transfer format and type. For an internal format not in
// the table it returns 0 and leaves both outputs untouched, so callers must test the result before
// using them. A new row also widens what ReadTexture accepts.
uint32_t GlFrameTransfer(uint32_t internalFormat, uint32_t* format, uint32_t* type) {
  struct Row {
    uint32_t internal, format, type, bytes;
  };
  static const Row kRows[] = {
      {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4},
      {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2},
      {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2},
      {GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1},
      {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8},
      {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16},
      {GL_R16F, GL_RED, GL_HALF_FLOAT, 2},
      {GL_R32F, GL_RED, GL_FLOAT, 4},
  };
  for (const Row& r : kRows) {
    if (r.internal == internalFormat) {
      *format = r.format;
      *type = r.type;
      return r.bytes;
    }
  }
  return 0;
}

// Counts the 4-byte components of one array element; samplers count as one, being set with a
// single integer. A type that yields 0 makes ReadProgram refuse the file, so supporting a new type
// starts here.
uint32_t GlFrameUniformComponents(uint32_t type) {
  switch (type) {
  case GL_FLOAT:
  case GL_INT:
  case GL_BOOL:
  case GL_SAMPLER_2D:
  case GL_SAMPLER_3D:
  case GL_SAMPLER_CUBE: return 1;
  case GL_FLOAT_VEC2:
  case GL_INT_VEC2: return 2;
  case GL_FLOAT_VEC3:
  case GL_INT_VEC3: return 3;
  case GL_FLOAT_VEC4:
  case GL_INT_VEC4:
  case GL_FLOAT_MAT2: return 4;
  case GL_FLOAT_MAT3: return 9;
  case GL_FLOAT_MAT4: return 16;
  default: return 0;
  }
}

// Expects a consistent frame: each command's index must be valid in the list for its kind, as
// nothing is checked here. Returns false with the reason when the file cannot be opened or fully
// written; in the second case a partial file may remain.
bool WriteGlFrame(const GlFrame& f, const std::string& path, std::string* error) {
  Writer out;
  out.Raw(kMagic, sizeof kMagic);
  out.U32(kVersion);
  out.U32(f.width);
  out.U32(f.height);
  out.U32(f.window);
  out.U32(static_cast<uint32_t>(f.programs.size()));
  for (const GlFrameProgram& p : f.programs) {
    out.Str(p.vertex);
    out.Str(p.fragment);
    out.U32(static_cast<uint32_t>(p.uniforms.size()));
    for (const GlFrameUniform& u : p.uniforms) {
      out.Str(u.name);
      out.U32(u.type);
      out.U32(u.size);
      out.U32(u.bytes);
    }
  }
  out.U32(static_cast<uint32_t>(f.textures.size()));
  for (const GlFrameTexture& t : f.textures) {
    out.U32(t.target);
    out.U32(t.internalFormat);
    for (int32_t s : t.swizzle) {
      out.U32(static_cast<uint32_t>(s));
    }
    out.U32(static_cast<uint32_t>(t.baseLevel));
    out.U32(static_cast<uint32_t>(t.maxLevel));
    out.U32(static_cast<uint32_t>(t.images.size()));
    for (const GlFrameImage& im : t.images) {
      for (uint32_t v : {im.target, im.level, im.width, im.height, im.depth, im.compressed, im.format, im.type}) {
        out.U32(v);
      }
      out.Bytes(im.bytes);
    }
  }
  out.U32(static_cast<uint32_t>(f.buffers.size()));
  for (const GlFrameBuffer& b : f.buffers) {
    out.Bytes(b.bytes);
  }
  out.U32(static_cast<uint32_t>(f.commands.size()));
  for (const GlFrameCommand& c : f.commands) {
    // The operation is one byte, followed directly by its data. The command's index is not stored,
    // since the parser numbers the entries again in the order it meets them.
    out.Raw(&c.op, 1);
    switch (c.op) {
    case GlFrameOp::Clear: {
      const GlFrameClear& k = f.clears[c.index];
      out.U32(k.bits);
      for (float v : k.color) {
        out.F32(v);
      }
      out.F32(k.depth);
      out.U32(static_cast<uint32_t>(k.stencil));
      for (int32_t v : k.scissor) {
        out.U32(static_cast<uint32_t>(v));
      }
      break;
    }
    case GlFrameOp::Update: {
      const GlFrameUpdate& u = f.updates[c.index];
      out.U32(u.buffer);
      out.U32(u.offset);
      out.Bytes(u.bytes);
      break;
    }
    case GlFrameOp::Draw: {
      const GlFrameDraw& d = f.draws[c.index];
      out.U32(d.program);
      out.Pod(d.raster);
      for (const GlFrameAttrib& a : d.attribs) {
        out.Pod(a);
      }
      out.U32(d.elementBuffer);
      out.U32(static_cast<uint32_t>(d.units.size()));
      for (const GlFrameUnit& u : d.units) {
        out.Pod(u);
      }
      out.U32(static_cast<uint32_t>(d.uniforms.size()));
      for (const GlFrameUniformSet& s : d.uniforms) {
        out.U32(s.uniform);
        out.Bytes(s.bytes);
      }
      // The order in this list is the order in the file and has to match the reads at the end of
      // ReadDraw's field list.
      for (uint32_t v : {d.indexed, d.mode, d.count, d.indexType, d.first, static_cast<uint32_t>(d.baseVertex)}) {
        out.U32(v);
      }
      break;
    }
    case GlFrameOp::Present: {
      const GlFramePresent& p = f.presents[c.index];
      for (int32_t v : p.source) {
        out.U32(static_cast<uint32_t>(v));
      }
      for (int32_t v : p.dest) {
        out.U32(static_cast<uint32_t>(v));
      }
      out.U32(p.filter);
      break;
    }
    }
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    *error = path + ": cannot be written";
    return false;
  }
  bool ok = std::fwrite(out.Out().data(), 1, out.Out().size(), file) == out.Out().size();
  // Buffered data may fail to reach the disk only at the close, so its result counts too. The
  // close stands first in the expression so that it also happens after a short write.
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    *error = path + ": write failed";
  }
  return ok;
}

// Either fills the whole frame and returns true, or leaves it empty and returns false with the
// first reason. Checks are guarded by Ok so that the zeros of a failed read are not judged as
// values; since counts also become 0 after a failure, the remaining steps have nearly nothing to
// do.
bool ParseGlFrame(const uint8_t* data, size_t size, GlFrame* f, std::string* error) {
  *f = GlFrame{};
  Reader in(data, size);
  char magic[8] = {};
  in.Raw(magic, sizeof magic, "header");
  if (in.Ok() && std::memcmp(magic, kMagic, sizeof kMagic) != 0) {
    in.Fail("not a recorded frame");
  }
  uint32_t version = in.U32("header");
  if (in.Ok() && version != kVersion) {
    in.Fail("version " + std::to_string(version) + " (this program reads " + std::to_string(kVersion) + ")");
  }
  f->width = in.U32("size");
  f->height = in.U32("size");
  if (in.Ok() && (f->width == 0 || f->height == 0 || f->width > 16384 || f->height > 16384)) {
    in.Fail("back buffer size out of range");
  }
  f->window = in.U32("target");
  if (in.Ok() && f->window > 1) {
    in.Fail("target " + std::to_string(f->window) + " is neither the back buffer (0) nor the window (1)");
  }
  // A program takes at least 12 bytes: two empty sources and a uniform count, one word each.
  f->programs.resize(in.Count(12, "programs"));
  for (GlFrameProgram& p : f->programs) {
    ReadProgram(in, &p);
  }
  // A texture without images is nine words, 36 bytes.
  f->textures.resize(in.Count(36, "textures"));
  for (size_t i = 0; i < f->textures.size() && in.Ok(); ++i) {
    ReadTexture(in, &f->textures[i], i);
  }
  f->buffers.resize(in.Count(4, "buffers"));
  for (GlFrameBuffer& b : f->buffers) {
    in.Bytes(&b.bytes, "buffer bytes");
  }
  uint32_t commands = in.Count(1, "commands");
  for (uint32_t i = 0; i < commands && in.Ok(); ++i) {
    uint8_t op = 0;
    in.Raw(&op, 1, "command");
    switch (static_cast<GlFrameOp>(op)) {
    case GlFrameOp::Clear: {
      GlFrameClear k;
      k.bits = in.U32("clear");
      for (float& v : k.color) {
        v = in.F32("clear");
      }
      k.depth = in.F32("clear");
      k.stencil = static_cast<int32_t>(in.U32("clear"));
      for (int32_t& v : k.scissor) {
        v = static_cast<int32_t>(in.U32("clear"));
      }
      if (in.Ok() && (k.bits & ~(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0) {
        in.Fail("clear of unknown buffers");
      }
      // The index is taken before the push, so it names the element added on the next line; the
      // other commands follow the same pattern.
      f->commands.push_back({GlFrameOp::Clear, static_cast<uint32_t>(f->clears.size())});
      f->clears.push_back(k);
      break;
    }
    case GlFrameOp::Update: {
      GlFrameUpdate u;
      u.buffer = in.U32("buffer write");
      u.offset = in.U32("buffer write");
      in.Bytes(&u.bytes, "buffer write");
      // Here the buffer number counts from 0, unlike in a draw. The end is computed in 64 bits:
      // offset 0xFFFFFFF0 plus 32 bytes would wrap to 16 in 32 bits and seem to fit.
      if (in.Ok() && (u.buffer >= f->buffers.size() ||
                      static_cast<uint64_t>(u.offset) + u.bytes.size() > f->buffers[u.buffer].bytes.size())) {
        in.Fail("buffer write outside its buffer");
      }
      f->commands.push_back({GlFrameOp::Update, static_cast<uint32_t>(f->updates.size())});
      f->updates.push_back(std::move(u));
      break;
    }
    case GlFrameOp::Draw: {
      GlFrameDraw d;
      ReadDraw(in, *f, &d, f->draws.size());
      f->commands.push_back({GlFrameOp::Draw, static_cast<uint32_t>(f->draws.size())});
      f->draws.push_back(std::move(d));
      break;
    }
    case GlFrameOp::Present: {
      GlFramePresent p;
      for (int32_t& v : p.source) {
        v = static_cast<int32_t>(in.U32("present"));
      }
      for (int32_t& v : p.dest) {
        v = static_cast<int32_t>(in.U32("present"));
      }
      p.filter = in.U32("present");
      f->commands.push_back({GlFrameOp::Present, static_cast<uint32_t>(f->presents.size())});
      f->presents.push_back(p);
      break;
    }
    // Commands carry no length of their own, so an unknown one cannot be skipped and ends the
    // parse.
    default: in.Fail("unknown command " + std::to_string(op)); break;
    }
  }
  // Left-over bytes mean that the command count and the contents disagree, so the file is refused
  // even though each command was read.
  if (in.Ok() && in.Left() != 0) {
    in.Fail("bytes after the last command");
  }
  if (in.Ok() && f->presents.empty()) {
    in.Fail("no present: the frame is incomplete");
  }
  if (!in.Ok()) {
    *error = in.Error();
    *f = GlFrame{};
    return false;
  }
  return true;
}

bool ReadGlFrame(const std::string& path, GlFrame* frame, std::string* error) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    *error = path + ": cannot be opened";
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[65536];
  size_t n = 0;
  // Reading until nothing comes back needs no file size in advance. fread returns 0 both at the
  // end and on an error, so ferror has to tell them apart, and it must be asked before the file is
  // closed.
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
  bool readError = std::ferror(file) != 0;
  std::fclose(file);
  if (readError) {
    *error = path + ": read failed";
    return false;
  }
  std::string why;
  // An empty file needs no case of its own: the parser's first read reports a truncated header at
  // byte 0.
  if (!ParseGlFrame(bytes.data(), bytes.size(), frame, &why)) {
    *error = path + ": " + why;
    return false;
  }
  return true;
}

} // namespace plat::gfx
