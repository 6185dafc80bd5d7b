// Immediate-mode user-interface drawing: the vertices each call appends, the
// flush order and the frame's queue states; frames of the null target.
#include "gfx_test_support.h"

#include "../testing/death.h"
#include "vix/lev2/gfx/gfxbuffer.h"

#include <gtest/gtest.h>

namespace {

using namespace vix::lev2;
using vixtest::RecordingTarget;

// Each test starts inside an open frame of its own recording target, because the immediate calls
// need locked queues to append to.
class ImmediateTest : public vixtest::GfxTest {
protected:
  void SetUp() override {
    GfxTest::SetUp();
    target.BeginFrame();
  }
  void TearDown() override {
    // Some tests end the frame themselves. The quad queue is locked only while a frame is open, so
    // its state tells whether EndFrame is still owed, and a second EndFrame is avoided.
    if (target.RefUIQuadBuffer().IsLocked())
      target.EndFrame();
    GfxTest::TearDown();
  }
  RecordingTarget target;
};
using ImmediateDeathTest = ImmediateTest;

struct Tex {
  float x, y, u, v;
  uint32_t color;
};

// The number of vertices is not checked here, so callers must know that first + want.size()
// vertices exist. The start index lets one queue be checked box by box.
void ExpectTexVertices(const CVtxBuffer<SVtxV12C4T8>& vb, int first, const std::vector<Tex>& want) {
  for (size_t i = 0; i < want.size(); ++i) {
    const SVtxV12C4T8& v = vb.GetVertices()[first + int(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(v.mX, want[i].x);
    EXPECT_EQ(v.mY, want[i].y);
    EXPECT_EQ(v.mZ, 0.0f);
    EXPECT_EQ(v.mU, want[i].u);
    EXPECT_EQ(v.mV, want[i].v);
    EXPECT_EQ(v.mColor, want[i].color);
  }
}

// Untextured vertices carry 16-bit integer positions, unlike the float positions in Tex.
struct Flat {
  int16_t x, y;
  uint32_t color;
};

void ExpectFlatVertices(const CVtxBuffer<SVtxV4C4>& vb, const std::vector<Flat>& want) {
  // The fatal check leaves this helper before the loop can read vertices that were never appended.
  ASSERT_EQ(vb.GetNumVertices(), int(want.size()));
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vb.GetVertices()[i].mX, want[i].x);
    EXPECT_EQ(vb.GetVertices()[i].mY, want[i].y);
    EXPECT_EQ(vb.GetVertices()[i].mColor, want[i].color);
  }
}

TEST_F(ImmediateTest, EachCallAppendsThePartsVertices) {
  const vix::TVector4<float> red(1, 0, 0, 1);
  const uint32_t r = 0xFF0000FFu; // RGBA through slot 74
  target.ImmDrawLine(1, 2, 3, 4, red);
  // The last two numbers are the opposite corner, not a size. The four edges are separate lines of
  // two vertices each, so the box adds 8 to the 2 of the line before it.
  target.ImmDrawBox(10, 20, 30, 40, red);
  ExpectFlatVertices(target.RefUILineBuffer(),
                     {{1, 2, r}, {3, 4, r}, {10, 20, r}, {30, 20, r}, {30, 20, r}, {30, 40, r},
                      {30, 40, r}, {10, 40, r}, {10, 40, r}, {10, 20, r}});

  // The colours belong to corners in an unusual order: first (5, 6), then the opposite corner (7,
  // 8), then (5, 8), then (7, 6). Two corners lie on both triangles and repeat their colour.
  target.ImmDrawGradBox(5, 6, 7, 8, 0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u);
  ExpectFlatVertices(target.RefUIQuadBuffer(),
                     {{5, 6, 0x11111111u}, {7, 8, 0x22222222u}, {5, 8, 0x33333333u},
                      {5, 6, 0x11111111u}, {7, 6, 0x44444444u}, {7, 8, 0x22222222u}});

  // A solid box goes to the textured queue, not the flat quad queue, so it shares that queue with
  // the textured box and fills vertices 0 to 5.
  target.ImmDrawSolidBox(1, 2, 3, 4, red);
  target.ImmDrawTexturedBox(5, 6, 7, 8);
  ASSERT_EQ(target.RefUITexQuadBuffer().GetNumVertices(), 12);
  ExpectTexVertices(target.RefUITexQuadBuffer(), 0,
                    {{1, 2, 0, 0, r}, {3, 2, 1, 0, r}, {3, 4, 1, 1, r}, {3, 4, 1, 1, r},
                     {1, 4, 0, 1, r}, {1, 2, 0, 0, r}});
  const uint32_t w = 0xFFFFFFFFu;
  // The textured box starts at vertex 6 and is white. It is split along the same diagonal as the
  // solid box, but its second triangle starts from a different corner.
  ExpectTexVertices(target.RefUITexQuadBuffer(), 6,
                    {{5, 6, 0, 0, w}, {7, 6, 1, 0, w}, {7, 8, 1, 1, w}, {5, 6, 0, 0, w},
                     {7, 8, 1, 1, w}, {5, 8, 0, 1, w}});
}

TEST_F(ImmediateTest, FormsWithoutColourUseTheEnvironmentsColour) {
  GfxEnv* env = GfxEnv::GetRef();
  const vix::TVector4<float> saved = env->GetColor();
  env->SetColor(vix::TVector4<float>(0, 1, 0, 1));
  target.ImmDrawLine(0, 0, 1, 1);
  target.ImmDrawBox(0, 0, 1, 1);
  target.ImmDrawSolidBox(0, 0, 1, 1);
  // The colour can be restored before the checks because each vertex took its colour when it was
  // appended. Later changes to the environment do not reach queued vertices.
  env->SetColor(saved);
  // One line gives 2 vertices and one box gives 8. The solid box adds nothing here, as its 6
  // vertices are in the textured queue.
  EXPECT_EQ(target.RefUILineBuffer().GetNumVertices(), 10);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(target.RefUILineBuffer().GetVertices()[i].mColor, 0x00FF00FFu);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(target.RefUITexQuadBuffer().GetVertices()[i].mColor, 0x00FF00FFu);
}

TEST_F(ImmediateTest, AFlushDrawsQuadsLinesTexturedQuadsAndLeavesThemLockedAndEmpty) {
  // The calls come in the order textured, line, quad on purpose: the flush must use its own fixed
  // order and not the order of the calls.
  target.ImmDrawTexturedBox(0, 0, 1, 1);
  target.ImmDrawLine(0, 0, 1, 1, vix::TVector4<float>::White());
  target.ImmDrawGradBox(0, 0, 1, 1, 1, 2, 3, 4);
  target.fx_passes = 1;
  target.draws.clear();
  target.ImmQueFlush(true);
  ASSERT_EQ(target.draws.size(), 3u);
  EXPECT_EQ(target.draws[0].vb, &target.RefUIQuadBuffer());
  EXPECT_EQ(target.draws[0].type, EPRIM_TRIANGLES);
  // The count is in vertices, not primitives: 6 vertices are the two triangles of one box, and the
  // line below counts 2.
  EXPECT_EQ(target.draws[0].count, 6);
  EXPECT_EQ(target.draws[1].vb, &target.RefUILineBuffer());
  EXPECT_EQ(target.draws[1].type, EPRIM_LINES);
  EXPECT_EQ(target.draws[1].count, 2);
  EXPECT_EQ(target.draws[2].vb, &target.RefUITexQuadBuffer());
  EXPECT_EQ(target.draws[2].count, 6);
  // Each queue that holds vertices gets its own material block, so three filled queues give three.
  EXPECT_EQ(target.fx_blocks, 3);
  for (VertexBufferBase* vb : {static_cast<VertexBufferBase*>(&target.RefUIQuadBuffer()),
                               static_cast<VertexBufferBase*>(&target.RefUILineBuffer()),
                               static_cast<VertexBufferBase*>(&target.RefUITexQuadBuffer())}) {
    // The queues are locked again after the flush so that further calls in the same frame can
    // append, starting from zero vertices.
    EXPECT_TRUE(vb->IsLocked());
    EXPECT_EQ(vb->GetNumVertices(), 0);
  }
}

TEST_F(ImmediateTest, EndFrameDrawsWithTheDefaultMaterialAndLeavesTheQueuesUnlocked) {
  vixtest::CountingMaterial other;
  other.SetNumPasses(1);
  // Another material is bound just before the frame ends. EndFrame must bind the default UI
  // material over it, so this one must not see a single block begun.
  target.BindMaterial(&other);
  target.ImmDrawLine(0, 0, 1, 1, vix::TVector4<float>::White());
  target.draws.clear();
  target.EndFrame();
  // Three draws are recorded although only the line queue has content. Index 1 is that queue, by
  // the order quads, lines, textured quads.
  ASSERT_EQ(target.draws.size(), 3u);
  EXPECT_EQ(target.draws[1].material, GfxEnv::GetDefaultUIMaterial());
  EXPECT_EQ(target.draws[1].count, 2);
  EXPECT_EQ(other.blocks_begun, 0);
  for (VertexBufferBase* vb : {static_cast<VertexBufferBase*>(&target.RefUIQuadBuffer()),
                               static_cast<VertexBufferBase*>(&target.RefUILineBuffer()),
                               static_cast<VertexBufferBase*>(&target.RefUITexQuadBuffer())}) {
    EXPECT_FALSE(vb->IsLocked());
    EXPECT_EQ(vb->GetNumVertices(), 0);
  }
}

TEST_F(ImmediateTest, AFrameWithoutImmediateDrawingBeginsNoMaterialBlock) {
  target.fx_passes = 1;
  target.EndFrame();
  EXPECT_EQ(target.fx_blocks, 0);
  EXPECT_EQ(target.draws.size(), 3u); // each queue is still unlocked, drawn and relocked
}

TEST_F(ImmediateTest, QueueBeginAndEndOfAFontBuffer) {
  DynamicVertexBuffer<SVtxV12C4T8> glyphs(64, 0, EPRIM_TRIANGLES);
  target.ImmQueBegin(glyphs);
  EXPECT_TRUE(glyphs.IsLocked());
  glyphs.AddVertex(SVtxV12C4T8());
  target.draws.clear();
  // A flush draws the one glyph vertex and relocks the buffer, so the next AddVertex works.
  // ImmQueEnd draws the second one but leaves the buffer unlocked, which closes the sequence.
  target.ImmQueFlushBuffer(glyphs);
  EXPECT_TRUE(glyphs.IsLocked());
  EXPECT_EQ(glyphs.GetNumVertices(), 0);
  glyphs.AddVertex(SVtxV12C4T8());
  target.ImmQueEnd(glyphs);
  EXPECT_FALSE(glyphs.IsLocked());
  EXPECT_EQ(glyphs.GetNumVertices(), 0);
  ASSERT_EQ(target.draws.size(), 2u);
  EXPECT_EQ(target.draws[0].count, 1);
  EXPECT_EQ(target.draws[1].count, 1);
  // The buffer is a local of this test and not one of the target's own queues, so it is released
  // through the target while both still exist.
  target.VtxBuf_Release(glyphs);
}

TEST_F(ImmediateDeathTest, SixHundredEightyTwoSolidBoxesFitTheNextStops) {
  for (int i = 0; i < 682; ++i)
    target.ImmDrawSolidBox(0, 0, 1, 1, vix::TVector4<float>::White());
  // Each solid box takes 6 vertices, so 682 boxes give 4092 and one more would need 4098. The
  // queue's limit therefore lies from 4092 to 4097.
  EXPECT_EQ(target.RefUITexQuadBuffer().GetNumVertices(), 4092);
  // The failing call runs in a child process. The queue in this process stays at 4092 vertices,
  // and TearDown can still end the frame.
  EXPECT_DEATH(target.ImmDrawSolidBox(0, 0, 1, 1, vix::TVector4<float>::White()),
               vixtest::AssertCondition("miNumVerts <= miMaxVerts"));
}

TEST_F(ImmediateDeathTest, DrawingOutsideAFrameStops) {
  // The fixture's own target is already in a frame, so a second one that never had BeginFrame is
  // needed. Its queues were never locked and have no vertex memory to write to.
  RecordingTarget idle;
  EXPECT_DEATH(idle.ImmDrawLine(0, 0, 1, 1, vix::TVector4<float>::White()),
               vixtest::AssertCondition("mpVertices"));
}

///////////////////////////////////////////////////////////////////////////////

class NullTargetFrames : public vixtest::GfxTest {};

TEST_F(NullTargetFrames, TheNullTargetsFrameLocksTheQueuesOnly) {
  GfxTargetDummy target;
  target.BeginFrame();
  EXPECT_TRUE(target.RefUIQuadBuffer().IsLocked());
  EXPECT_TRUE(target.RefUILineBuffer().IsLocked());
  EXPECT_TRUE(target.RefUITexQuadBuffer().IsLocked());
  EXPECT_EQ(target.GetMStackDepth(), 0); // no base frame steps
  EXPECT_EQ(target.GetModColorStackDepth(), 0);
  // Appending needs just the locked queues, so a box still adds its 6 vertices here, and EndFrame
  // then empties and unlocks the queue without the base frame steps.
  target.ImmDrawSolidBox(0, 0, 4, 4, vix::TVector4<float>::White());
  EXPECT_EQ(target.RefUITexQuadBuffer().GetNumVertices(), 6);
  target.EndFrame();
  EXPECT_FALSE(target.RefUITexQuadBuffer().IsLocked());
  EXPECT_EQ(target.RefUITexQuadBuffer().GetNumVertices(), 0);
}

TEST_F(NullTargetFrames, DrawOnANullWindowRunsTheUserInterfacePass) {
  GfxEnv::SetTargetClass(GfxTargetDummy::GetClassStatic());
  GfxWindow window(0, 0, 64, 32, "null");
  vixtest::RecordingWidget widget;
  window.SetRootWidget(&widget);
  GfxTarget* target = window.GetContext();
  // The null target's context initialisation is empty: no size, no owner, so
  // the pass binds the UI material and pushes its projection over no widget.
  EXPECT_EQ(target->GetOwner(), nullptr);
  EXPECT_EQ(target->GetW(), 0);
  // Drawing twice shows up a push without its pop: the depths below must be back at 0 after both
  // passes, while the frame counter reaches 2.
  target->Draw();
  target->Draw();
  EXPECT_EQ(widget.draws, 0);
  EXPECT_EQ(target->GetCurMaterial(), GfxEnv::GetDefaultUIMaterial());
  EXPECT_EQ(target->GetFrameCounter(), 2);
  EXPECT_EQ(target->GetMStackDepth(), 0);
  EXPECT_EQ(target->GetVStackDepth(), 0);
  EXPECT_EQ(target->GetPStackDepth(), 0);
  EXPECT_EQ(target->GetModColorStackDepth(), 0);
  EXPECT_EQ(target->GetViewportStackDepth(), 0);
  EXPECT_FALSE(target->RefUILineBuffer().IsLocked());
  // Draw must leave the global lock free when it returns, or other threads that need the
  // environment would stay blocked.
  EXPECT_FALSE(GfxEnv::GetRef()->GetGlobalLock().IsLocked());
}

} // namespace
