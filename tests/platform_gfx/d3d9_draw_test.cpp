// Every primitive kind through every draw path, vertex formats and buffers.
#include <cstdlib>
#include <cstring>
#include <memory>

#include "d3d9_fixture.h"
#include "platform/d3d9/gl.h"

namespace vixtest {
namespace {

using namespace plat::gfx;

// The red, green and blue bytes of the ink all differ (0x20, 0xC0, 0x40), so a swapped channel
// fails the exact comparison. Both colours are opaque.
constexpr uint32_t kInk = 0xFF20C040;
constexpr uint32_t kPaper = 0xFF000000;

struct Pt {
  int x, y;
};

// One shape with its expected picture: every pixel in inked must come back as kInk and every pixel
// in blank as kPaper. Other pixels are not looked at, so edge rules do not matter.
struct PrimitiveCase {
  const char* name;
  Primitive kind;
  std::vector<Pt> vertices; // pixel centres
  uint32_t primCount;
  std::vector<Pt> inked;
  std::vector<Pt> blank;
};

// The table is built anew on each call and is picked from by position, so its length must match
// the range in the instantiation below. In the strip, (10,10) lies in the first triangle and
// (36,36) in the second, so losing either one shows. The fan does the same with (36,12) and
// (12,36).
std::vector<PrimitiveCase> Cases() {
  return {
      {"points", Primitive::PointList, {{10, 10}, {30, 20}}, 2, {{10, 10}, {30, 20}}, {{11, 10}, {10, 11}, {20, 15}}},
      {"lines", Primitive::LineList, {{2, 10}, {60, 10}, {40, 2}, {40, 40}}, 2, {{30, 10}, {40, 30}}, {{30, 12}, {42, 30}}},
      {"line strip", Primitive::LineStrip, {{2, 10}, {40, 10}, {40, 40}}, 2, {{20, 10}, {40, 30}}, {{20, 30}, {50, 10}}},
      {"triangles", Primitive::TriangleList, {{0, 0}, {40, 0}, {0, 40}}, 1, {{5, 5}, {30, 5}}, {{35, 35}, {60, 40}}},
      {"triangle strip", Primitive::TriangleStrip, {{8, 8}, {40, 8}, {8, 40}, {40, 40}}, 2, {{10, 10}, {36, 36}},
       {{4, 4}, {44, 20}}},
      {"triangle fan", Primitive::TriangleFan, {{8, 8}, {40, 8}, {40, 40}, {8, 40}}, 2, {{36, 12}, {12, 36}},
       {{4, 4}, {44, 44}}},
  };
}

enum class Path { UserMemory, VertexBuffer, Indexed16, Indexed32, IndexedUserMemory };

const char* PathName(Path path) {
  // Indexed by the enumerator's value, so the names must stay in the order of Path.
  static const char* const kNames[] = {"UserMemory", "VertexBuffer", "Indexed16", "Indexed32", "IndexedUserMemory"};
  return kNames[static_cast<int>(path)];
}

// GoogleTest finds this overload through the argument's namespace and prints the name in failure
// messages instead of raw bytes.
void PrintTo(Path path, std::ostream* os) { *os << PathName(path); }

class PrimitiveTest : public GfxDeviceTest, public ::testing::WithParamInterface<std::tuple<int, Path>> {};

TEST_P(PrimitiveTest, DrawsWhereTheVerticesSay) {
  // A copy, not a reference: the vector Cases() returns is gone at the end of this statement.
  const PrimitiveCase c = Cases()[static_cast<size_t>(std::get<0>(GetParam()))];
  Path path = std::get<1>(GetParam());
  SCOPED_TRACE(c.name);
  UseColorProgram();
  // With culling off, the winding of a case's vertices cannot decide whether it is drawn.
  mDevice->SetRenderState(RenderState::CullMode, Cull::None);
  // The clear below touches only the colour target, so the depth test is off and whatever the
  // depth buffer holds has no say.
  mDevice->SetRenderState(RenderState::ZEnable, 0u);
  mDevice->Clear(0, nullptr, kClearTarget, kPaper, 1.0f, 0);

  // Two unused vertices in front exercise the start and base vertex.
  std::vector<ColorVertex> v(2, ColorVertex{0, 0, 0, 0xFFFFFFFF});
  // Pixel positions become clip coordinates here. The case's own vertices start at v[2], so the
  // fan with four vertices gives a vector of six.
  for (const Pt& p : c.vertices) {
    v.push_back(ColorVertex{ClipX(static_cast<float>(p.x)), ClipY(static_cast<float>(p.y)), 0.5f, kInk});
  }
  uint32_t n = static_cast<uint32_t>(c.vertices.size());
  std::vector<uint16_t> idx16;
  std::vector<uint32_t> idx32;
  // Indices count from 0 at the case's first vertex, not at the start of v. Each path has to add
  // the offset of 2 in its own way.
  for (uint32_t i = 0; i < n; ++i) {
    idx16.push_back(static_cast<uint16_t>(i));
    idx32.push_back(i);
  }

  VertexBuffer* vb = nullptr;
  // The buffer is filled and bound on every path, even those that draw from user memory. Those
  // must take their vertices from the pointer they pass, not from the bound stream.
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(static_cast<uint32_t>(v.size() * sizeof(ColorVertex)),
                                                    kUsageWriteOnly, Pool::Managed, &vb));
  void* mem = nullptr;
  ASSERT_EQ(Result::Ok, vb->Lock(0, 0, &mem, 0));
  std::memcpy(mem, v.data(), v.size() * sizeof(ColorVertex));
  ASSERT_EQ(Result::Ok, vb->Unlock());
  mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  IndexBuffer* ib = nullptr;

  // Five ways to submit the same vertices. The checks after the switch are shared, so each path
  // has to produce the same picture.
  switch (path) {
  case Path::UserMemory:
    DrawUP(c.kind, v.data() + 2, c.primCount);
    break;
  case Path::VertexBuffer:
    // Start vertex 2 steps over the two unused vertices. Starting at 0 would pull white vertices
    // at the centre of clip space into the shape.
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitive(c.kind, 2, c.primCount));
    break;
  case Path::Indexed16:
  case Path::Indexed32: {
    bool wide = path == Path::Indexed32;
    uint32_t bytes = n * (wide ? 4 : 2);
    // The 8 extra bytes leave room for the stray index in front and some slack behind. Three
    // 16-bit indices take 6 bytes from offset 2, so they end at byte 8 of a 14-byte buffer.
    ASSERT_EQ(Result::Ok, mDevice->CreateIndexBuffer(bytes + 8, kUsageWriteOnly, wide ? Format::Index32 : Format::Index16,
                                                     Pool::Managed, &ib));
    // The indices start one index in, behind a stray one.
    uint32_t skip = wide ? 4 : 2;
    ASSERT_EQ(Result::Ok, ib->Lock(skip, bytes, &mem, 0));
    // The lock began at skip, so mem already points behind the stray index and the copy starts at
    // its first byte. The cast gives both arms of the conditional a common pointer type.
    std::memcpy(mem, wide ? static_cast<const void*>(idx32.data()) : idx16.data(), bytes);
    ASSERT_EQ(Result::Ok, ib->Unlock());
    mDevice->SetIndices(ib);
    // Base vertex 2 turns index 0 into v[2], and start index 1 skips the stray index. The range 0
    // to n is given in index values, before the base vertex is added.
    ASSERT_EQ(Result::Ok, mDevice->DrawIndexedPrimitive(c.kind, 2, 0, n, 1, c.primCount));
    break;
  }
  case Path::IndexedUserMemory:
    // This call takes no base vertex, so the vertex pointer itself is moved past the two unused
    // ones.
    ASSERT_EQ(Result::Ok, mDevice->DrawIndexedPrimitiveUP(c.kind, 0, n, c.primCount, idx16.data(), Format::Index16,
                                                          v.data() + 2, sizeof(ColorVertex)));
    break;
  }

  std::vector<uint32_t> px = ReadBack();
  for (const Pt& p : c.inked) {
    // Pixels are stored row by row, hence y * kWidth + x. Comparing hex text makes a failure show
    // colours rather than decimal numbers.
    EXPECT_EQ(Hex(kInk), Hex(px[p.y * kWidth + p.x])) << "at " << p.x << "," << p.y;
  }
  for (const Pt& p : c.blank) {
    EXPECT_EQ(Hex(kPaper), Hex(px[p.y * kWidth + p.x])) << "at " << p.x << "," << p.y;
  }
  vb->Release();
  if (ib) {
    ib->Release();
  }
}

// Range(0, 6) stops before 6, so it yields the indices 0 to 5. Six kinds times five paths make 30
// tests. A new entry in Cases() runs only once this bound is raised.
INSTANTIATE_TEST_SUITE_P(AllKinds, PrimitiveTest,
                         ::testing::Combine(::testing::Range(0, 6),
                                            ::testing::Values(Path::UserMemory, Path::VertexBuffer, Path::Indexed16,
                                                              Path::Indexed32, Path::IndexedUserMemory)),
                         [](const ::testing::TestParamInfo<std::tuple<int, Path>>& i) {
                           std::string name = Cases()[static_cast<size_t>(std::get<0>(i.param))].name;
                           // Test names may hold only letters, digits and underscores, so "line
                           // strip" on Indexed16 becomes line_strip_Indexed16.
                           for (char& c : name)
                             if (c == ' ')
                               c = '_';
                           return name + "_" + PathName(std::get<1>(i.param));
                         });

// Each vertex element type reaches the program as the value it encodes.
struct FormatCase {
  const char* name;
  DeclType type;
  // The element as it lies in memory. Eight bytes hold the widest types tested, and shorter
  // initialisers are filled up with zeros.
  uint8_t bytes[8];
  // What the program should see in x, y, z and w before any scaling, including the defaults for
  // components the type lacks.
  float expect[4];
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }

class VertexFormatTest : public GfxDeviceTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(VertexFormatTest, ReachesTheProgramAsEncoded) {
  const FormatCase& c = GetParam();
  // The attribute goes through texcoord 3; the program scales it into a colour
  // and the read-back compares it.
  Program* p = MakeProgram(R"(
uniform vec4 scale;
out vec4 v;
void main() { gl_Position = vec4(vix_Position.xyz, 1.0); v = vix_TexCoord3 * scale; }
)",
                           "in vec4 v; void main() { vix_FragColor = v; }");
  ASSERT_NE(nullptr, p);
  float scale[4] = {1, 1, 1, 1};
  // A colour target holds only 0 to 1, so a component expected above 1 is divided by 255: a ubyte4
  // value of 30 is drawn as 30/255. The choice is made per component, and the comparison below
  // applies the same factor.
  for (int i = 0; i < 4; ++i) {
    if (c.expect[i] > 1.0f) {
      scale[i] = 1.0f / 255.0f;
    }
  }
  p->SetFloats(p->FindUniform("scale"), scale, 4);
  // The tested element starts at byte 12, right behind the three position floats. Usage TexCoord
  // with index 3 is what connects it to vix_TexCoord3.
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                              {0, 12, c.type, DeclUsage::TexCoord, 3}};
  VertexDecl* d = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(el, 2, &d));
  // One triangle large enough to cover the whole target. All three corners carry the same bytes,
  // so interpolation leaves the value constant and any pixel would do for the check.
  struct V {
    float x, y, z;
    uint8_t b[8];
  } tri[3] = {{-1, 1, 0.5f, {}}, {3, 1, 0.5f, {}}, {-1, -3, 0.5f, {}}};
  for (V& v : tri) {
    std::memcpy(v.b, c.bytes, 8);
  }
  mDevice->SetProgram(p);
  mDevice->SetVertexDeclaration(d);
  // Depth is cleared to 1.0 too, behind the triangle's 0.5, because this test does not switch the
  // depth test off.
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, sizeof(V)));
  uint32_t px = PixelAt(5, 5);
  // The pixel is a 0xAARRGGBB word, so red comes from bits 16 to 23 and alpha from the top byte.
  // The order in got matches r, g, b, a in expect.
  float got[4] = {((px >> 16) & 0xFF) / 255.0f, ((px >> 8) & 0xFF) / 255.0f, (px & 0xFF) / 255.0f,
                  (px >> 24) / 255.0f};
  for (int i = 0; i < 4; ++i) {
    float want = c.expect[i] * scale[i];
    // The target clamps what it stores, so the expected value is clamped in the same way.
    want = want < 0 ? 0 : want > 1 ? 1 : want;
    // One and a half steps of an 8-bit channel allow for rounding on the way, such as 16384 /
    // 32767 being slightly more than 0.5.
    EXPECT_NEAR(want, got[i], 1.5 / 255.0) << "component " << i;
  }
  p->Release();
  d->Release();
}

// The pair ubyte4 and ubyte4n separates plain from normalised bytes: 10 arrives as 10, while 51
// arrives as 51 / 255 = 0.2.
INSTANTIATE_TEST_SUITE_P(
    Types, VertexFormatTest,
    ::testing::Values(
        // A packed 0xAARRGGBB word: bytes B, G, R, A in memory, read as r, g, b, a.
        FormatCase{"color", DeclType::Color, {0x33, 0x66, 0x99, 0xCC}, {0x99 / 255.f, 0x66 / 255.f, 0x33 / 255.f, 0xCC / 255.f}},
        FormatCase{"ubyte4", DeclType::UByte4, {10, 20, 30, 40}, {10, 20, 30, 40}},
        FormatCase{"ubyte4n", DeclType::UByte4N, {51, 102, 153, 255}, {0.2f, 0.4f, 0.6f, 1.0f}},
        // 16384 / 32767 and 8192 / 32767; missing components read 0 and 1.
        FormatCase{"short2n", DeclType::Short2N, {0x00, 0x40, 0x00, 0x20}, {0.5f, 0.25f, 0.0f, 1.0f}},
        FormatCase{"short4", DeclType::Short4, {7, 0, 100, 0, 200, 0, 250, 0}, {7, 100, 200, 250}},
        FormatCase{"float2", DeclType::Float2, {0, 0, 0x80, 0x3E, 0, 0, 0x40, 0x3F}, {0.25f, 0.75f, 0.0f, 1.0f}}),
    [](const ::testing::TestParamInfo<FormatCase>& i) { return std::string(i.param.name); });

TEST_F(GfxDeviceTest, OverlappingElementsReadTheSameBytes) {
  // Texcoord 0 as two shorts at offset 12 and the normal as four normalised
  // shorts at offset 14: the second short is shared.
  Program* p = MakeProgram(R"(
out vec4 v;
void main() { gl_Position = vec4(vix_Position.xyz, 1.0); v = vec4(vix_TexCoord0.y / 255.0, vix_Normal.x, 0.0, 1.0); }
)",
                           "in vec4 v; void main() { vix_FragColor = v; }");
  // The short pair covers bytes 12 to 15 and the four shorts bytes 14 to 21, so s[1] at byte 14 is
  // both the texcoord's y and the normal's x.
  const VertexElement el[] = {{0, 0, DeclType::Float3, DeclUsage::Position, 0},
                              {0, 12, DeclType::Short2, DeclUsage::TexCoord, 0},
                              {0, 14, DeclType::Short4N, DeclUsage::Normal, 0}};
  VertexDecl* d = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexDeclaration(el, 3, &d));
  // The members take 22 bytes, which the floats' alignment pads to 24. The draw therefore passes
  // sizeof(V) as the stride instead of a sum of element sizes.
  struct V {
    float x, y, z;
    int16_t s[5];
  } tri[3] = {{-1, 1, 0.5f, {0, 128, 0, 0, 0}}, {3, 1, 0.5f, {0, 128, 0, 0, 0}}, {-1, -3, 0.5f, {0, 128, 0, 0, 0}}};
  mDevice->SetProgram(p);
  mDevice->SetVertexDeclaration(d);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleList, 1, tri, sizeof(V)));
  uint32_t px = PixelAt(5, 5);
  EXPECT_NEAR(128, (px >> 16) & 0xFF, 1) << Hex(px); // 128 / 255 as red
  EXPECT_NEAR(1, (px >> 8) & 0xFF, 1);     // 128 / 32767 as green: about 1 of 255
  p->Release();
  d->Release();
}

TEST_F(GfxDeviceTest, BufferLocksCheckTheirRange) {
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(64, kUsageDynamic | kUsageWriteOnly, Pool::SystemMem, &vb));
  void* mem = nullptr;
  // 60 + 8 = 68 runs past the 64 bytes, although the offset alone is inside.
  EXPECT_EQ(Result::InvalidCall, vb->Lock(60, 8, &mem, 0));
  // A size of 0 does not excuse an offset beyond the end.
  EXPECT_EQ(Result::InvalidCall, vb->Lock(65, 0, &mem, 0));
  // The refused locks must leave the buffer unlocked, so there is nothing to unlock.
  EXPECT_EQ(Result::InvalidCall, vb->Unlock());
  // With a size of 0 the lock is still granted, and the pointer starts at the given offset.
  ASSERT_EQ(Result::Ok, vb->Lock(16, 0, &mem, kLockNoOverwrite));
  EXPECT_EQ(vb->Data() + 16, mem);
  EXPECT_EQ(Result::InvalidCall, vb->Lock(0, 0, &mem, 0)) << "a second lock";
  // The refused second lock must not disturb the first one, which a single unlock still closes.
  EXPECT_EQ(Result::Ok, vb->Unlock());
  EXPECT_EQ(Result::Ok, vb->Lock(0, 0, &mem, kLockDiscard));
  EXPECT_EQ(Result::Ok, vb->Unlock());
  vb->Release();

  IndexBuffer* ib = nullptr;
  // Only index formats are accepted for an index buffer; a colour format is turned down at
  // creation.
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateIndexBuffer(16, 0, Format::A8R8G8B8, Pool::Managed, &ib));
  ASSERT_EQ(Result::Ok, mDevice->CreateIndexBuffer(16, 0, Format::Index32, Pool::Managed, &ib));
  EXPECT_EQ(4u, ib->IndexSize());
  mDevice->SetIndices(ib);
  UseColorProgram();
  // The 16 bytes hold four 32-bit indices. One triangle from start index 2 needs indices 2, 3 and
  // 4, one more than there are.
  EXPECT_EQ(Result::InvalidCall, mDevice->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0, 3, 2, 1))
      << "indices past the end of the buffer";
  ib->Release();
}

// Triangle `half` (0: left, 1: right) over the top half of the target, in
// its own colour.
constexpr uint32_t kHalfColors[2] = {0xFFFF0000, 0xFF0000FF};
// Writes three vertices, so mem needs room for that many. The right angle sits at the top left of
// the chosen half: x runs from -1 to 0 for the left one and from 0 to 1 for the right one.
void WriteHalfTriangle(void* mem, int half) {
  const float x = half == 0 ? -1.0f : 0.0f;
  const uint32_t c = kHalfColors[half];
  const ColorVertex tri[3] = {{x, 1, 0.5f, c}, {x + 1, 1, 0.5f, c}, {x, -1, 0.5f, c}};
  std::memcpy(mem, tri, sizeof tri);
}

TEST_F(GfxDeviceTest, DynamicBufferRefilledEachDrawShowsTheNewContent) {
  UseColorProgram();
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(3 * sizeof(ColorVertex), kUsageDynamic | kUsageWriteOnly,
                                                    Pool::SystemMem, &vb));
  // Bound once, before there is any content. The refills below must reach the draws without
  // binding the buffer again.
  mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  for (int i = 0; i < 2; ++i) {
    void* mem = nullptr;
    // Discard gives up the old content, yet the draw already issued from it must keep its picture.
    // If the second fill leaked into the first draw, the left triangle would be missing.
    ASSERT_EQ(Result::Ok, vb->Lock(0, 0, &mem, kLockDiscard));
    WriteHalfTriangle(mem, i);
    vb->Unlock();
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitive(Primitive::TriangleList, 0, 1));
  }
  EXPECT_EQ(Hex(kHalfColors[0]), Hex(PixelAt(2, 2)));
  EXPECT_EQ(Hex(kHalfColors[1]), Hex(PixelAt(34, 2)));
  vb->Release();
}

TEST_F(GfxDeviceTest, StaticBufferFilledByPartialLocksDrawsEveryPart) {
  UseColorProgram();
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(6 * sizeof(ColorVertex), kUsageWriteOnly, Pool::Managed, &vb));
  // The first unlock gives the buffer its storage, the second updates it.
  for (int i = 0; i < 2; ++i) {
    void* mem = nullptr;
    // The second pass locks from the fourth vertex on, so its unlock must update that part and
    // leave the first triangle as it was.
    ASSERT_EQ(Result::Ok, vb->Lock(uint32_t(i) * 3 * sizeof(ColorVertex), 3 * sizeof(ColorVertex), &mem, 0));
    WriteHalfTriangle(mem, i);
    ASSERT_EQ(Result::Ok, vb->Unlock());
  }
  mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  // A single draw reads both halves of the buffer, so a part that was lost or misplaced shows at
  // one of the two pixels.
  ASSERT_EQ(Result::Ok, mDevice->DrawPrimitive(Primitive::TriangleList, 0, 2));
  EXPECT_EQ(Hex(kHalfColors[0]), Hex(PixelAt(2, 2)));
  EXPECT_EQ(Hex(kHalfColors[1]), Hex(PixelAt(34, 2)));
  vb->Release();
}

TEST_F(GfxDeviceTest, BufferDrawnBeforeAnythingIsWrittenDraws) {
  UseColorProgram();
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(3 * sizeof(ColorVertex), kUsageWriteOnly, Pool::Managed, &vb));
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateIndexBuffer(6, kUsageWriteOnly, Format::Index16, Pool::Managed, &ib));
  mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  mDevice->SetIndices(ib);
  // The content is undefined here, so only the results and the GL error state are checked, not
  // pixels.
  EXPECT_EQ(Result::Ok, mDevice->DrawPrimitive(Primitive::TriangleList, 0, 1));
  EXPECT_EQ(Result::Ok, mDevice->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0, 3, 0, 1));
  // GL keeps an error flag until it is read, so one query after both draws covers them both.
  EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError()) << "the draws read buffers with storage";
  ib->Release();
  vb->Release();
}

// Buffers made over shared bytes: both triangles of one block, drawn through
// an index buffer over the same block, without a copy; a read-only lock hands
// out the shared bytes, a lock that may write gives the buffer its own copy,
// whose unlocked bytes are drawn while the block stays as it was.
TEST_F(GfxDeviceTest, BuffersOverSharedBytesDrawThemAndCopyBeforeAWrite) {
  // The block holds six vertices followed by six 16-bit indices, which are the 12 extra bytes.
  constexpr uint32_t kVertexBytes = 6 * sizeof(ColorVertex);
  // Memory from malloc needs free as the deleter; the default one would call delete.
  const std::shared_ptr<uint8_t> block(static_cast<uint8_t*>(std::malloc(kVertexBytes + 12)), std::free);
  WriteHalfTriangle(block.get(), 0);
  WriteHalfTriangle(block.get() + 3 * sizeof(ColorVertex), 1);
  const uint16_t order[6] = {0, 1, 2, 3, 4, 5};
  std::memcpy(block.get() + kVertexBytes, order, sizeof order);

  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateVertexBufferOver(kVertexBytes, kUsageWriteOnly, block, &vb));
  // This shared_ptr points at the indices but shares ownership of the whole block, so the index
  // buffer keeps the vertices' memory alive too and counts in the same use_count.
  ASSERT_EQ(Result::Ok, mDevice->CreateIndexBufferOver(12, kUsageWriteOnly, Format::Index16,
                                                       std::shared_ptr<const uint8_t>(block, block.get() + kVertexBytes),
                                                       &ib));
  // The test, the vertex buffer and the index buffer hold one share each.
  EXPECT_EQ(3, block.use_count());
  EXPECT_TRUE(vb->SharesData());
  EXPECT_EQ(block.get(), vb->Data());
  EXPECT_EQ(block.get() + kVertexBytes, ib->Data());
  EXPECT_EQ(Pool::Managed, vb->GetPool());
  EXPECT_EQ(Format::Index16, ib->GetFormat());

  UseColorProgram();
  mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
  mDevice->SetIndices(ib);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  ASSERT_EQ(Result::Ok, mDevice->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0, 6, 0, 2));
  EXPECT_EQ(Hex(kHalfColors[0]), Hex(PixelAt(2, 2)));
  EXPECT_EQ(Hex(kHalfColors[1]), Hex(PixelAt(34, 2)));

  void* mem = nullptr;
  ASSERT_EQ(Result::Ok, vb->Lock(0, 0, &mem, kLockReadOnly));
  EXPECT_EQ(block.get(), mem);
  ASSERT_EQ(Result::Ok, vb->Unlock());
  EXPECT_TRUE(vb->SharesData());

  // The right triangle's vertices turn red in the buffer's own copy.
  ASSERT_EQ(Result::Ok, vb->Lock(3 * sizeof(ColorVertex), 3 * sizeof(ColorVertex), &mem, 0));
  // The lock itself makes the copy, before anything is written.
  EXPECT_FALSE(vb->SharesData());
  EXPECT_NE(block.get() + 3 * sizeof(ColorVertex), mem);
  // Only the colour is changed. The positions must have come along with the copy, or the right
  // triangle would no longer cover its pixel.
  for (int i = 0; i < 3; ++i)
    static_cast<ColorVertex*>(mem)[i].color = kHalfColors[0];
  ASSERT_EQ(Result::Ok, vb->Unlock());
  // The vertex buffer has dropped its share; the test and the index buffer remain.
  EXPECT_EQ(2, block.use_count());
  EXPECT_EQ(kHalfColors[1], reinterpret_cast<const ColorVertex*>(block.get())[3].color);
  mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0, 1.0f, 0);
  // Vertices now come from the private copy while the indices are still read from the shared
  // block.
  ASSERT_EQ(Result::Ok, mDevice->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0, 6, 0, 2));
  EXPECT_EQ(Hex(kHalfColors[0]), Hex(PixelAt(2, 2)));
  EXPECT_EQ(Hex(kHalfColors[0]), Hex(PixelAt(34, 2)));

  // Both bindings are cleared first, so the count below does not depend on what the device still
  // has bound.
  mDevice->SetIndices(nullptr);
  mDevice->SetStreamSource(0, nullptr, 0, 0);
  ib->Release();
  vb->Release();
  EXPECT_EQ(1, block.use_count()) << "a released buffer gives its share back";
}

TEST_F(GfxDeviceTest, BuffersOverSharedBytesRefuseWhatTheyCannotBe) {
  // The bytes come from an array new, so the deleter has to be the array form.
  const std::shared_ptr<const uint8_t> bytes(new uint8_t[16](), std::default_delete<uint8_t[]>());
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  // Each of these calls has exactly one bad argument: no place for the result, no size, no bytes,
  // dynamic usage or a format that is not an index format.
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateVertexBufferOver(16, kUsageWriteOnly, bytes, nullptr));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateVertexBufferOver(0, kUsageWriteOnly, bytes, &vb));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateVertexBufferOver(16, kUsageWriteOnly, nullptr, &vb));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateVertexBufferOver(16, kUsageDynamic, bytes, &vb));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateIndexBufferOver(16, 0, Format::A8R8G8B8, bytes, &ib));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateIndexBufferOver(16, kUsageDynamic, Format::Index16, bytes, &ib));
  EXPECT_EQ(Result::InvalidCall, mDevice->CreateIndexBufferOver(16, 0, Format::Index16, nullptr, &ib));
  // A refused call leaves the result pointer as it was and keeps no share of the bytes.
  EXPECT_EQ(nullptr, vb);
  EXPECT_EQ(nullptr, ib);
  EXPECT_EQ(1, bytes.use_count());
}

} // namespace
} // namespace vixtest
