// A frame recorded from the device's OpenGL calls: replayed in plain OpenGL it
// gives the device's pixels; a damaged frame file is refused with its reason.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "d3d9_fixture.h"
#include "platform/d3d9/frame_recorder.h"
#include "platform/d3d9/gl_frame.h"
#include "platform/d3d9/gl_frame_replay.h"

namespace vixtest {
namespace {

using namespace plat::gfx;

// Tests frame recording from the draw calls to the file and back. The device tests arm the
// recorder with a path, draw through the device until Present ends the recording, and ask for the
// result; one then loads the file and replays it to compare pixels. The file tests need no device:
// they build a GlFrame by hand, write it to a temporary file and parse its bytes back, cut short
// or with one field damaged. The padding test works on a frame in memory. Temporary names join a
// label with the process id, so test processes running side by side do not share a file.
std::string TempFile(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string("vix_frame_") + name + "_" +
                                                    std::to_string(::getpid()) + ".glf"))
      .string();
}

// The counts checked after the replay (one clear, four draws, one texture, one present) come from
// the calls in DrawFrame, so a call added or removed there has to be matched in the test.
class FrameRecordTest : public GfxDeviceTest {
protected:
  // A frame of the device's kinds of work: a clear, a draw from memory, a
  // textured blended quad with its sampler states, and an indexed draw from
  // a dynamic buffer written twice within the frame (the second write drawn
  // with a depth test that hides part of it).
  void DrawFrame() {
    mDevice->BeginScene();
    mDevice->Clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0);
    UseColorProgram();
    mDevice->SetRenderState(RenderState::CullMode, Cull::None);
    mDevice->SetRenderState(RenderState::ZEnable, 1u);
    mDevice->SetRenderState(RenderState::ZFunc, Cmp::LessEqual);
    const ColorVertex tri[3] = {{-1, 1, 0.3f, 0xFFFF0000}, {1, 1, 0.3f, 0xFF00FF00}, {-1, -1, 0.3f, 0xFF0000FF}};
    DrawUP(Primitive::TriangleList, tri, 1);

    Texture* t = nullptr;
    // As in Direct3D 9, a level count of 0 asks for the full chain, here 4 x 4, 2 x 2 and 1 x 1.
    // The loop fills each level, so none reaches the recording with undefined texels.
    ASSERT_EQ(Result::Ok, mDevice->CreateTexture(4, 4, 0, 0, Format::A8R8G8B8, Pool::Managed, &t));
    for (uint32_t level = 0; level < t->LevelCount(); ++level) {
      LockedRect lr{};
      ASSERT_EQ(Result::Ok, t->LockRect(level, &lr, nullptr, 0));
      // The pitch counts bytes and may exceed the width times four, so the row is found on a byte
      // pointer before the cast to words. The texel at x 3, y 1 of level 0 becomes 0x80B43C00: red
      // 3 * 60 = 180, green 60, blue 0, alpha 0x80.
      for (uint32_t y = 0; y < t->Height(level); ++y)
        for (uint32_t x = 0; x < t->Width(level); ++x)
          reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.bits) + y * lr.pitch)[x] =
              0x80000000u | (x * 60u << 16) | (y * 60u << 8) | (level * 80u);
      ASSERT_EQ(Result::Ok, t->UnlockRect(level));
    }
    Program* textured = MakeProgram(
        "out vec2 uv;\nvoid main() { gl_Position = vec4(vix_Position.xy, 0.2, 1.0); uv = vix_TexCoord0.xy; }",
        "uniform sampler2D tex;\nuniform vec4 tint;\nin vec2 uv;\n"
        "void main() { vix_FragColor = texture(tex, uv) * tint; }");
    ASSERT_NE(nullptr, textured);
    // The sampler's value is a stage number; it has to agree with the stage given to SetTexture
    // below.
    textured->SetSampler(textured->FindUniform("tex"), 0);
    const float tint[4] = {1.0f, 0.5f, 1.0f, 1.0f};
    textured->SetFloats(textured->FindUniform("tint"), tint, 4);
    const VertexElement el[] = {{0, 0, DeclType::Float2, DeclUsage::Position, 0},
                                {0, 8, DeclType::Float2, DeclUsage::TexCoord, 0}};
    VertexDecl* decl = nullptr;
    mDevice->CreateVertexDeclaration(el, 2, &decl);
    mDevice->SetProgram(textured);
    mDevice->SetVertexDeclaration(decl);
    mDevice->SetTexture(0, t);
    // The quad's texture coordinates run from -0.5 to 1.5, past both edges of the texture, so the
    // addressing mode shows in the pixels. U is clamped here, while V keeps the mode the device
    // already has.
    mDevice->SetSamplerState(0, SamplerState::AddressU, TextureAddress::Clamp);
    mDevice->SetSamplerState(0, SamplerState::MinFilter, TextureFilter::Point);
    mDevice->SetSamplerState(0, SamplerState::MagFilter, TextureFilter::Point);
    // The texels' alpha of 0x80 is about one half, so the triangle drawn before shows through the
    // quad. A replay that lost the blend state or the order of the draws would give other pixels.
    mDevice->SetRenderState(RenderState::AlphaBlendEnable, 1u);
    mDevice->SetRenderState(RenderState::SrcBlend, Blend::SrcAlpha);
    mDevice->SetRenderState(RenderState::DestBlend, Blend::InvSrcAlpha);
    // Four vertices of x, y, u, v, 16 bytes each, in strip order: top left, top right, bottom
    // left, bottom right.
    const float quad[16] = {-0.5f, 0.5f, -0.5f, -0.5f, 1, 0.5f, 1.5f, -0.5f, -0.5f, -1, -0.5f, 1.5f, 1, -1, 1.5f, 1.5f};
    ASSERT_EQ(Result::Ok, mDevice->DrawPrimitiveUP(Primitive::TriangleStrip, 2, quad, 16));
    mDevice->SetRenderState(RenderState::AlphaBlendEnable, 0u);

    // The quad left its own program and declaration set; the buffer below holds ColorVertex data
    // and needs the colour pair again.
    UseColorProgram();
    VertexBuffer* vb = nullptr;
    ASSERT_EQ(Result::Ok, mDevice->CreateVertexBuffer(4 * sizeof(ColorVertex), kUsageDynamic | kUsageWriteOnly,
                                                      Pool::Default, &vb));
    IndexBuffer* ib = nullptr;
    ASSERT_EQ(Result::Ok, mDevice->CreateIndexBuffer(6 * 2, kUsageWriteOnly, Format::Index16, Pool::Managed, &ib));
    void* mem = nullptr;
    ASSERT_EQ(Result::Ok, ib->Lock(0, 0, &mem, 0));
    const uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
    std::memcpy(mem, indices, sizeof indices);
    ib->Unlock();
    mDevice->SetStreamSource(0, vb, 0, sizeof(ColorVertex));
    mDevice->SetIndices(ib);
    // Both passes write the same buffer, the second after the first draw was issued. The recording
    // has to keep the two contents in order; one snapshot of the buffer would draw both quads from
    // the same vertices. Yellow at depth 0.5 loses the LessEqual test wherever a nearer depth is
    // stored, such as the triangle's 0.3; cyan at 0.1 lies in front of everything drawn before.
    for (int pass = 0; pass < 2; ++pass) {
      const float x0 = pass == 0 ? -0.2f : 0.1f, z = pass == 0 ? 0.5f : 0.1f;
      const uint32_t color = pass == 0 ? 0xFFFFFF00 : 0xFF00FFFF;
      const ColorVertex quadVerts[4] = {
          {x0, 0.9f, z, color}, {x0 + 0.8f, 0.9f, z, color}, {x0, -0.9f, z, color}, {x0 + 0.8f, -0.9f, z, color}};
      // A discarding lock gives up the old contents, so the copy below rewrites the whole buffer,
      // four vertices of 16 bytes.
      ASSERT_EQ(Result::Ok, vb->Lock(0, 0, &mem, kLockDiscard));
      std::memcpy(mem, quadVerts, sizeof quadVerts);
      vb->Unlock();
      ASSERT_EQ(Result::Ok, mDevice->DrawIndexedPrimitive(Primitive::TriangleList, 0, 0, 4, 0, 2));
    }
    mDevice->EndScene();
    ASSERT_EQ(Result::Ok, mDevice->Present(nullptr, nullptr, nullptr));
    // The objects are released after the present, so they live for as long as the recording runs.
    vb->Release();
    ib->Release();
    decl->Release();
    textured->Release();
    t->Release();
  }
};

TEST_F(FrameRecordTest, RecordedFrameReplaysToTheDevicesPixels) {
  const std::string path = TempFile("replay");
  FrameRecorder::Arm(path);
  DrawFrame();
  std::string error;
  ASSERT_TRUE(FrameRecorder::Result(&error)) << error;
  EXPECT_EQ(nullptr, FrameRecorder::Active()) << "the present ends the recording";
  // Read once the present has ended the recording, so the calls that read the pixels back are not
  // part of the recorded frame.
  const std::vector<uint32_t> drawn = ReadBack();

  GlFrame frame;
  ASSERT_TRUE(ReadGlFrame(path, &frame, &error)) << error;
  std::remove(path.c_str());
  EXPECT_EQ(kWidth, frame.width);
  EXPECT_EQ(kHeight, frame.height);
  EXPECT_EQ(1u, frame.clears.size());
  // The triangle, the textured quad and the two indexed quads.
  EXPECT_EQ(4u, frame.draws.size());
  EXPECT_EQ(1u, frame.presents.size());
  EXPECT_EQ(1u, frame.textures.size());
  EXPECT_GE(frame.updates.size(), 2u) << "the buffer written within the frame";

  GlFrameReplay replay;
  ASSERT_TRUE(replay.Setup(frame, &error)) << error;
  // Drawing and reading back stay between Enter and Leave, and Leave comes before the next check
  // that can end the test early.
  replay.Enter();
  replay.DrawFrame();
  const std::vector<uint32_t> replayed = replay.ReadBackBuffer();
  replay.Leave();
  // Fatal on purpose: the loop below indexes both lists by the size of the first.
  ASSERT_EQ(drawn.size(), replayed.size());
  // Counting the differing pixels gives one failure message where comparing them one by one could
  // give 3072. The match is exact, with no tolerance.
  size_t differ = 0;
  for (size_t i = 0; i < drawn.size(); ++i)
    differ += drawn[i] != replayed[i];
  EXPECT_EQ(0u, differ) << "first: device " << Hex(drawn[0]) << " replay " << Hex(replayed[0]);
  // Not a frame of one colour: the clear's colour where nothing was drawn,
  // the nearer of the buffer's quads over the farther one.
  EXPECT_EQ("ff102030", Hex(drawn[kWidth - 1]));
  // Pixel (48, 24) is clip (0.52, -0.02), inside both buffer quads, which span x -0.2 to 0.6 and
  // 0.1 to 0.9.
  EXPECT_EQ("ff00ffff", Hex(drawn[(kHeight / 2) * kWidth + kWidth * 3 / 4]));
}

TEST_F(FrameRecordTest, DrawsIntoAnotherTargetAreRefused) {
  Texture* texture = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->CreateTexture(16, 16, 1, kUsageRenderTarget, Format::A8R8G8B8, Pool::Default, &texture));
  Surface* rt = nullptr;
  ASSERT_EQ(Result::Ok, texture->GetSurfaceLevel(0, &rt));
  const std::string path = TempFile("target");
  FrameRecorder::Arm(path);
  mDevice->BeginScene();
  mDevice->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  // The first clear has already gone to the back buffer, so the change of target falls in the
  // middle of a recorded frame. The recording has to fail as a whole: a reason is given and no
  // file is left.
  mDevice->SetRenderTarget(0, rt);
  mDevice->Clear(0, nullptr, kClearTarget, 0, 1.0f, 0);
  mDevice->EndScene();
  mDevice->Present(nullptr, nullptr, nullptr);
  std::string error;
  EXPECT_FALSE(FrameRecorder::Result(&error));
  EXPECT_NE(std::string::npos, error.find("another target")) << error;
  EXPECT_FALSE(std::filesystem::exists(path));
  Surface* back = nullptr;
  ASSERT_EQ(Result::Ok, mDevice->GetBackBuffer(0, 0, &back));
  // Makes the back buffer the target again before the texture's surface is released, so the device
  // does not go on drawing into it.
  mDevice->SetRenderTarget(0, back);
  back->Release();
  rt->Release();
  texture->Release();
}

// A small frame made by hand: one program with a uniform, a buffer, one draw.
GlFrame SmallFrame() {
  GlFrame f;
  f.width = 8;
  f.height = 4;
  // A vec4 is four floats, hence 16 bytes; the value in the draw's uniforms below has to have the
  // same size.
  f.programs.push_back({"vs", "fs", {{"tint", GL_FLOAT_VEC4, 1, 16}}});
  GlFrameTexture t;
  t.target = GL_TEXTURE_2D;
  t.internalFormat = GL_RGBA8;
  // 2 x 2 texels of four bytes are the 16 bytes given.
  t.images.push_back({GL_TEXTURE_2D, 0, 2, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, std::vector<uint8_t>(16, 7)});
  f.textures.push_back(t);
  f.buffers.push_back({std::vector<uint8_t>(64, 1)});
  GlFrameDraw d;
  d.program = 0;
  // Draws number buffers and textures from 1, with 0 for none, so 1 here is buffers[0]. Updates,
  // programs and commands count from 0. The attribute reads three floats at a stride of 12.
  d.attribs[0] = {1, 1, 3, GL_FLOAT, 0, 12, 0, {}};
  // The same 64-byte buffer also serves as the index buffer; three 16-bit indices take 6 of its
  // bytes.
  d.elementBuffer = 1;
  d.units.push_back({0, 1, GL_REPEAT, GL_REPEAT, GL_REPEAT, GL_LINEAR, GL_LINEAR, 0, 1000, 1, {}});
  d.uniforms.push_back({0, std::vector<uint8_t>(16, 0)});
  d.indexed = 1;
  d.mode = GL_TRIANGLES;
  d.count = 3;
  d.indexType = GL_UNSIGNED_SHORT;
  f.clears.push_back({});
  // The write ends exactly at the buffer's end, 60 + 4 = 64, the last place that is still
  // accepted.
  f.updates.push_back({0, 60, std::vector<uint8_t>(4, 9)});
  f.draws.push_back(d);
  f.presents.push_back({});
  // The commands give the order of the frame, each naming a list by its kind and an entry by its
  // index. The present has to stay last, because one damage case removes it with pop_back.
  f.commands = {{GlFrameOp::Clear, 0}, {GlFrameOp::Update, 0}, {GlFrameOp::Draw, 0}, {GlFrameOp::Present, 0}};
  return f;
}

// Takes the frame through a real file and returns the bytes written. It uses EXPECT since a fatal
// check cannot leave a function that returns a value; a file that cannot be opened gives an empty
// list.
std::vector<uint8_t> Bytes(const GlFrame& f) {
  const std::string path = TempFile("bytes");
  std::string error;
  EXPECT_TRUE(WriteGlFrame(f, path, &error)) << error;
  std::vector<uint8_t> out;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    // Kept as an int so that the byte 0xFF is not mistaken for EOF.
    int c = 0;
    while ((c = std::fgetc(file)) != EOF)
      out.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
  }
  std::remove(path.c_str());
  return out;
}

// A vertex's padding, never written by the program, reaches the file as
// zero, in the buffer and in the writes into it; bytes some attribute reads
// keep their values. Buffers whose reads cannot be told byte by byte (read as
// indices, with two strides, packed, or a type not known) are kept whole.
TEST(FrameRecordPadding, BytesNoAttributeReadsAreZeroInTheFile) {
  // Not zero, so a cleared byte can be told from a kept one.
  constexpr uint8_t kFill = 0xA5;
  struct Attrib {
    uint32_t size, type, stride, offset;
  };
  struct Case {
    const char* name;
    std::vector<std::vector<Attrib>> draws; // each draw's attributes, all from buffer 1
    bool indices;                           // a draw also reads the buffer as indices
    std::vector<int> zero;                  // the bytes within a stride that end as zero
  };
  // A screen vertex: position, colour and texture coordinate in 24 of 32 bytes.
  const std::vector<Attrib> screen = {
      {3, GL_FLOAT, 32, 0}, {GL_BGRA, GL_UNSIGNED_BYTE, 32, 12}, {2, GL_FLOAT, 32, 16}};
  // The wrapping case reads 8 bytes from offset 28 at stride 16: 28 % 16 = 12, so they cover bytes
  // 12 to 15 and then 0 to 3, leaving 4 to 11 unread. A packed normal is one 32-bit word despite
  // its four components, so bytes 4 to 7 of its stride are unread.
  const Case cases[] = {
      {"screen vertices", {screen}, false, {24, 25, 26, 27, 28, 29, 30, 31}},
      {"two draws reading different parts", {{{3, GL_FLOAT, 32, 0}}, {{2, GL_FLOAT, 32, 16}}}, false,
       {12, 13, 14, 15, 24, 25, 26, 27, 28, 29, 30, 31}},
      {"an element from an offset past the stride's start wraps round", {{{2, GL_FLOAT, 16, 28}}}, false,
       {4, 5, 6, 7, 8, 9, 10, 11}},
      {"packed normals", {{{4, GL_INT_2_10_10_10_REV, 8, 0}}}, false, {4, 5, 6, 7}},
      {"read as indices too", {screen}, true, {}},
      {"two strides", {screen, {{3, GL_FLOAT, 16, 0}}}, false, {}},
      {"packed attributes", {{{3, GL_FLOAT, 0, 0}}}, false, {}},
      {"a type not known", {{{2, GL_DOUBLE, 32, 0}}}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GlFrame frame;
    frame.buffers.resize(2);
    frame.buffers[0].bytes.assign(64, kFill);
    frame.buffers[1].bytes.assign(64, kFill); // read by no draw here: kept as it is
    GlFrameUpdate update;
    update.buffer = 0;
    // The write starts in the middle of a vertex: 40 % 32 = 8. Its padding must be found from the
    // position in the buffer, not in the write, so at stride 32 its bytes 16 to 23 (buffer bytes
    // 56 to 63) end as zero.
    update.offset = 40;
    update.bytes.assign(24, kFill);
    frame.updates.push_back(update);
    for (const std::vector<Attrib>& attribs : c.draws) {
      GlFrameDraw d;
      for (size_t k = 0; k < attribs.size(); ++k)
        d.attribs[k] = {1, 1, attribs[k].size, attribs[k].type, 0, attribs[k].stride, attribs[k].offset, {}};
      d.elementBuffer = c.indices ? 1 : 0;
      frame.draws.push_back(d);
    }
    ZeroUnreadVertexBytes(&frame);
    // A stride of 0 would divide by zero below. The value 1 does no harm, as that case lists no
    // zero bytes.
    const uint32_t stride = c.draws[0][0].stride != 0 ? c.draws[0][0].stride : 1;
    auto expected = [&](size_t at) {
      const bool zero = std::find(c.zero.begin(), c.zero.end(), int(at % stride)) != c.zero.end();
      return zero ? 0 : kFill;
    };
    for (size_t i = 0; i < 64; ++i) {
      EXPECT_EQ(expected(i), frame.buffers[0].bytes[i]) << "buffer byte " << i;
      EXPECT_EQ(kFill, frame.buffers[1].bytes[i]) << "unread buffer byte " << i;
    }
    for (size_t i = 0; i < update.bytes.size(); ++i)
      EXPECT_EQ(expected(40 + i), frame.updates[0].bytes[i]) << "write byte " << i;
  }
}

TEST(GlFrameFile, ReadsWhatWasWrittenAndRefusesEveryTruncation) {
  const std::vector<uint8_t> bytes = Bytes(SmallFrame());
  GlFrame read;
  std::string error;
  ASSERT_TRUE(ParseGlFrame(bytes.data(), bytes.size(), &read, &error)) << error;
  ASSERT_EQ(1u, read.draws.size());
  EXPECT_EQ(3u, read.draws[0].count);
  EXPECT_EQ(12u, read.draws[0].attribs[0].stride);
  EXPECT_EQ(9, read.updates[0].bytes[3]);
  EXPECT_EQ("tint", read.programs[0].uniforms[0].name);
  // Tries each shorter length, the empty file included.
  for (size_t n = 0; n < bytes.size(); ++n) {
    // Cleared so that the message of an earlier cut cannot pass for this one's.
    error.clear();
    EXPECT_FALSE(ParseGlFrame(bytes.data(), n, &read, &error)) << "cut at " << n;
    EXPECT_FALSE(error.empty()) << "cut at " << n;
  }
}

TEST(GlFrameFile, RefusesWhatTheFrameDoesNotHold) {
  struct Case {
    const char* name;
    std::function<void(GlFrame&)> damage;
    const char* reason;
  };
  // Each entry breaks one rule of SmallFrame. Forty 16-bit indices need 80 of 64 bytes; an
  // attribute at offset 64 starts where the buffer ends; texture 2 is past the single texture,
  // numbered 1; a write at 62 would end at 66; an image 4 wide would need 32 bytes and has 16.
  const Case cases[] = {
      {"program", [](GlFrame& f) { f.draws[0].program = 1; }, "program out of range"},
      {"indices", [](GlFrame& f) { f.draws[0].count = 40; }, "indices outside their buffer"},
      {"index type", [](GlFrame& f) { f.draws[0].indexType = GL_FLOAT; }, "indices outside their buffer"},
      {"attribute", [](GlFrame& f) { f.draws[0].attribs[0].offset = 64; }, "attribute outside its buffer"},
      {"texture", [](GlFrame& f) { f.draws[0].units[0].texture = 2; }, "texture unit or texture out of range"},
      {"uniform", [](GlFrame& f) { f.draws[0].uniforms[0].bytes.resize(8); }, "uniform value does not match"},
      {"uniform type", [](GlFrame& f) { f.programs[0].uniforms[0].bytes = 64; }, "do not match"},
      {"write", [](GlFrame& f) { f.updates[0].offset = 62; }, "buffer write outside its buffer"},
      {"image", [](GlFrame& f) { f.textures[0].images[0].width = 4; }, "image bytes do not match"},
      {"present", [](GlFrame& f) { f.commands.pop_back(); }, "no present"},
  };
  for (const Case& c : cases) {
    GlFrame f = SmallFrame();
    c.damage(f);
    const std::vector<uint8_t> bytes = Bytes(f);
    GlFrame read;
    std::string error;
    EXPECT_FALSE(ParseGlFrame(bytes.data(), bytes.size(), &read, &error)) << c.name;
    // The reason is compared too, so a frame refused by some other check does not count as a pass.
    EXPECT_NE(std::string::npos, error.find(c.reason)) << c.name << ": " << error;
  }
  std::string error;
  GlFrame read;
  // TempFile makes a name and no file, so nothing exists at this path.
  EXPECT_FALSE(ReadGlFrame(TempFile("missing"), &read, &error));
  EXPECT_NE(std::string::npos, error.find("cannot be opened")) << error;
}

} // namespace
} // namespace vixtest
