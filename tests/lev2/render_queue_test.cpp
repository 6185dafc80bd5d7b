// The render queue list, the renderer's queue and draw order, and the
// renderable kinds.
#include "render_test_support.h"
#include "testing/death.h"

#include "vix/gfx/renderer/renderer.h"
#include "vix/kernel/perf_item.h"
#include "vix/lev2/gfx/camera/cameradata.h"
#include "vix/mem/vixmem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using namespace vix::lev2;
using vixtest::LoggingRenderer;

// Answers its stored key and counts how often it was asked.
class KeyedRenderable : public IRenderable {
public:
  explicit KeyedRenderable(uint32_t key = 0) : mKey(key) {}
  void Render(const Renderer& renderer) const override { renderer.RenderReserved(*this); }
  uint32_t GetSortKey(const Renderer&) const override {
    ++mAsked;
    return mKey;
  }
  uint32_t mKey;
  // Mutable because GetSortKey is const; the count lets a test show that drawing asks for a key
  // once and not again during the sort.
  mutable int mAsked = 0;
};

// Reduces the log to renderable addresses in the order they were drawn, so a test can compare
// identity and order in one step.
std::vector<const IRenderable*> DrawnOrder(const LoggingRenderer& r) {
  std::vector<const IRenderable*> out;
  for (const auto& e : r.log)
    out.push_back(e.renderable);
  return out;
}

// ---------------------------------------------------------------------------
// Render queue list

TEST(RenderQueueList, PushesAtTheHeadAndExportsHeadFirst) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  // A node takes the object tag that is current when it is pushed. Only the first push happens
  // under 0x1234; the tag is cleared before the second, which therefore carries 0.
  renderer.SetCurrentObject(0x1234);
  RenderQueueList& list = renderer.GetQueueList();
  KeyedRenderable a, b, c;
  RenderQueueList::Node* na = list.Push(&a, renderer);
  renderer.ClearCurrentObject();
  RenderQueueList::Node* nb = list.Push(&b, renderer);
  // QueueRenderable goes through the same list as Push, so this node becomes the new head and the
  // count reaches 3.
  RenderQueueList::Node* nc = renderer.QueueRenderable(&c);
  EXPECT_EQ(list.GetCount(), 3);
  EXPECT_EQ(list.GetHead(), nc);
  EXPECT_EQ(nc->mpNext, nb);
  EXPECT_EQ(nb->mpNext, na);
  EXPECT_EQ(na->mpNext, nullptr);
  EXPECT_EQ(na->mObjectTag, 0x1234u);
  EXPECT_EQ(nb->mObjectTag, 0u);
  // One slot for each queued node; the export fills them from the head, which puts the newest node
  // at index 0.
  RenderQueueList::Node* out[3] = {};
  list.ExportToArray(out);
  EXPECT_EQ(out[0], nc);
  EXPECT_EQ(out[1], nb);
  EXPECT_EQ(out[2], na);
  EXPECT_EQ(out[0]->mpRenderable, &c);
  for (RenderQueueList::Node* node : out)
    EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % alignof(RenderQueueList::Node), 0u);
}

TEST(RenderQueueList, ResetEmptiesTheListAndItsZone) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  RenderQueueList& list = renderer.GetQueueList();
  KeyedRenderable a;
  RenderQueueList::Node* first = list.Push(&a, renderer);
  // This second push moves the zone past the first node. Without a rewind in Reset, the next push
  // could not land on the address of the first one again.
  list.Push(&a, renderer);
  list.Reset();
  EXPECT_EQ(list.GetCount(), 0);
  EXPECT_EQ(list.GetHead(), nullptr);
  EXPECT_EQ(list.Push(&a, renderer), first) << "a node after a reset starts at the bottom of the zone";
  EXPECT_TRUE(list.GetZone().Contains(first));
}

TEST(RenderQueueList, WithoutAZoneItUsesTheFrameZoneOfTheMemoryManager) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // The list below takes its nodes from the shared frame zone, so the memory context is pushed
  // around it. The inner block ends the list's life before PopContext.
  memory->PushContext(vix::EPUSHWHAT_MEMORY, __FILE__, __LINE__);
  {
    RenderQueueList list(nullptr);
    EXPECT_EQ(&list.GetZone(), memory->GetFrameZoneManager());
    KeyedRenderable a;
    // Permanent frame memory grows upwards, so a block allocated from now on lies at or above this
    // mark.
    const uintptr_t before = memory->GetFrameZone().PermanentEnd();
    RenderQueueList::Node* node = list.Push(&a, renderer);
    EXPECT_GE(reinterpret_cast<uintptr_t>(node), before);
    const uintptr_t after = memory->GetFrameZone().PermanentEnd();
    void* block = list.Allocate(24, 8);
    EXPECT_GE(reinterpret_cast<uintptr_t>(block), after);
    // Reset forgets the nodes but leaves the shared zone alone: the 24 bytes just allocated keep
    // PermanentEnd above the value read before them.
    list.Reset();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_GT(memory->GetFrameZone().PermanentEnd(), after) << "a reset without a zone clears nothing";
  }
  memory->PopContext();
}

// ---------------------------------------------------------------------------
// Queuing and drawing

TEST(Renderer, ConstructionState) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  EXPECT_EQ(renderer.GetTarget(), &target);
  EXPECT_EQ(renderer.GetFrameInfo().mpRenderer, &renderer);
  EXPECT_EQ(renderer.GetFrameInfo().mpLightManager, nullptr);
  EXPECT_EQ(renderer.GetFrameInfo().mpCameraData, nullptr);
  EXPECT_EQ(renderer.GetFrameInfo().GetTarget(), &target);
  EXPECT_EQ(renderer.GetCurrentObject(), 0u);
  EXPECT_EQ(renderer.GetDrawnObject(), 0u);
  EXPECT_EQ(renderer.GetCameraData(), nullptr);
  EXPECT_EQ(renderer.GetPerformanceItem(), nullptr);
  EXPECT_EQ(renderer.GetQueueSize(), 0);
  uintptr_t base = 0;
  uint32_t size = 0;
  // GetZoneRange answers through its two reference arguments. Only the size has a known value to
  // compare; the base depends on where the buffer was placed.
  renderer.GetQueueList().GetZone().GetZoneRange(base, size);
  EXPECT_EQ(size, Renderer::kFrameZoneSize);
  EXPECT_EQ(renderer.Query(1, 2, 3, 4), 0u);
  EXPECT_FALSE(QueryDisplayFlag());
}

TEST(Renderer, AnEmptyQueueReturnsAtOnceAndTouchesNothing) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  CameraData camera;
  vix::CPerformanceItem item("render");
  // Tag, camera and performance item all get values other than their defaults, so the checks after
  // the draw can tell an early return from the clearing that a real draw does.
  renderer.SetCurrentObject(7);
  renderer.SetCameraData(&camera);
  renderer.SetPerformanceItem(&item);
  // A block left in the zone shows that the zone is not cleared.
  void* block = renderer.GetQueueList().Allocate(64, 8);
  ASSERT_TRUE(renderer.GetQueueList().GetZone().Contains(block));
  renderer.DrawQueue();
  EXPECT_TRUE(renderer.log.empty());
  EXPECT_EQ(renderer.GetCurrentObject(), 7u);
  EXPECT_EQ(renderer.GetCameraData(), &camera);
  EXPECT_EQ(renderer.GetPerformanceItem(), &item);
  EXPECT_TRUE(renderer.GetQueueList().GetZone().Contains(block));
  // The next frame starts from an empty list.
  KeyedRenderable a;
  renderer.QueueRenderable(&a);
  EXPECT_EQ(renderer.GetQueueSize(), 1);
  // With one renderable queued the draw runs in full and clears the zone afterwards, which is why
  // the block is no longer inside it.
  renderer.DrawQueue();
  ASSERT_EQ(renderer.log.size(), 1u);
  EXPECT_FALSE(renderer.GetQueueList().GetZone().Contains(block));
}

// Two rules combine here: the list pushes at its head, so it exports c, b, a, and the stable sort
// leaves equal keys in that order. A change to either one would alter which of two equal
// renderables ends up on top.
TEST(Renderer, EqualKeysDrawInReverseQueuingOrder) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  KeyedRenderable a(5), b(5), c(5);
  renderer.QueueRenderable(&a);
  renderer.QueueRenderable(&b);
  renderer.QueueRenderable(&c);
  renderer.DrawQueue();
  EXPECT_EQ(DrawnOrder(renderer), (std::vector<const IRenderable*>{&c, &b, &a}));
}

TEST(Renderer, KeysSortAsSignedAndAreAskedOnceEach) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  // As signed values 0x80000000 is -2147483648 and 0xFFFFFFFF is -1, so both draw before 0. An
  // unsigned sort would put them after 0x7fffffff. The renderables are queued in mixed order so
  // that neither queuing order nor its reverse gives the expected result.
  KeyedRenderable manip(0x7fffffff), frustum(0x7ffffffe), glyphs(0x7fffff00), box(0x1ffffffe),
      model(4), zero(0), negative(0x80000000u), minusOne(0xFFFFFFFFu);
  for (KeyedRenderable* r : {&manip, &box, &negative, &glyphs, &zero, &minusOne, &model, &frustum})
    renderer.QueueRenderable(r);
  renderer.DrawQueue();
  EXPECT_EQ(DrawnOrder(renderer), (std::vector<const IRenderable*>{&negative, &minusOne, &zero, &model,
                                                                   &box, &glyphs, &frustum, &manip}));
  for (KeyedRenderable* r : {&manip, &box, &negative, &glyphs, &zero, &minusOne, &model, &frustum})
    EXPECT_EQ(r->mAsked, 1);
}

TEST(Renderer, DrawingCarriesTagsLocksTempMemoryAndClearsAfter) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  CameraData camera;
  KeyedRenderable a(1), b(2);
  // The tag changes between the two queue calls, and each node must keep its own. The keys 1 and 2
  // make a draw first although b is at the head of the list, so the tags have to follow their
  // nodes through the sort.
  renderer.SetCurrentObject(0xA);
  renderer.QueueRenderable(&a);
  renderer.SetCurrentObject(0xB);
  renderer.QueueRenderable(&b);
  renderer.SetCameraData(&camera);
  vix::CMemoryManager* memory = vix::GetCurrentMemoryManager();
  // Read before the draw, to show afterwards that the temporary memory used for sorting was given
  // back in full.
  const uintptr_t tempEnd = memory->GetFrameZone().TemporaryEnd();
  renderer.DrawQueue();
  ASSERT_EQ(renderer.log.size(), 2u);
  EXPECT_EQ(renderer.log[0].drawnObject, 0xAu);
  EXPECT_EQ(renderer.log[1].drawnObject, 0xBu);
  // The log entry records the lock state during drawing; the check after it, made once DrawQueue
  // has returned, shows that the lock was lifted again.
  EXPECT_TRUE(renderer.log[0].tempLocked);
  EXPECT_FALSE(memory->IsTempLocked());
  EXPECT_EQ(memory->GetFrameZone().TemporaryEnd(), tempEnd);
  EXPECT_EQ(renderer.GetQueueSize(), 0);
  EXPECT_EQ(renderer.GetCurrentObject(), 0u);
  EXPECT_EQ(renderer.GetDrawnObject(), 0u);
  EXPECT_EQ(renderer.GetCameraData(), nullptr);
}

TEST(Renderer, ThePerformanceItemBracketsADraw) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  vix::CPerformanceItem item("render");
  renderer.SetPerformanceItem(&item);
  KeyedRenderable a;
  renderer.QueueRenderable(&a);
  renderer.DrawQueue(); // Enter/Exit pair: an unbalanced pair would stop in the item
  EXPECT_EQ(renderer.log.size(), 1u);
}

TEST(Renderer, ResetQueueDropsTheBatchWithoutDrawing) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  // ResetQueue must clear the current object along with the nodes, otherwise the next batch would
  // start under the tag 3.
  renderer.SetCurrentObject(3);
  renderer.QueueBoxRenderable();
  renderer.ResetQueue();
  EXPECT_EQ(renderer.GetQueueSize(), 0);
  EXPECT_EQ(renderer.GetCurrentObject(), 0u);
  renderer.DrawQueue();
  EXPECT_TRUE(renderer.log.empty());
}

// Reads the memory tag that is current while it is constructed.
struct TagProbe : IRenderable {
  // The tag has to be read in the constructor, because it is current only while the queue call
  // builds the object.
  TagProbe() : mTag(vix::GetCurrentMemoryManager()->GetLastTagName()) {}
  void Render(const Renderer&) const override {}
  const char* mTag;
  // Raises the alignment of the whole type to 32, so the zone has to honour the type's own
  // alignment and not just a fixed default.
  alignas(32) double mWide = 0;
};

TEST(Renderer, QueuedKindsComeFromTheQueueZoneUnderTheirTagAtTheirAlignment) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  TagProbe* probe = renderer.QueueRenderableOfType<TagProbe>();
  ASSERT_NE(probe->mTag, nullptr);
  EXPECT_STREQ(probe->mTag, "QueueRenderable");
  EXPECT_EQ(reinterpret_cast<uintptr_t>(probe) % 32, 0u);
  EXPECT_TRUE(renderer.GetQueueList().GetZone().Contains(probe));
  CGlyphsRenderable* glyphs = renderer.QueueGlyphsRenderable();
  CModelRenderable* model = renderer.QueueModelRenderable();
  CallbackRenderable* callback = renderer.QueueCallbackRenderable();
  CBoxRenderable* box = renderer.QueueBoxRenderable();
  EXPECT_EQ(renderer.GetQueueSize(), 5);
  RenderQueueList::Node* nodes[5] = {};
  // The export runs from the newest node to the oldest, so the box queued last is at index 0 and
  // the probe queued first would be at index 4.
  renderer.GetQueueList().ExportToArray(nodes);
  EXPECT_EQ(nodes[0]->mpRenderable, box);
  EXPECT_EQ(nodes[1]->mpRenderable, callback);
  EXPECT_EQ(nodes[2]->mpRenderable, model);
  EXPECT_EQ(nodes[3]->mpRenderable, glyphs);
  for (const void* p : {static_cast<const void*>(glyphs), static_cast<const void*>(model),
                        static_cast<const void*>(callback), static_cast<const void*>(box)}) {
    EXPECT_TRUE(renderer.GetQueueList().GetZone().Contains(p));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(CModelRenderable), 0u);
  }
}

// A frame that queues more than the first buffer holds: the queue grows, every
// renderable stays whole and draws in key order, and the next frames queue
// into one buffer of the size the frame needed.
TEST(Renderer, TheQueueGrowsPastItsFirstBufferAndKeepsTheGrownSize) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  // Boxes for three times the first buffer, before counting the nodes that share the zone. If a
  // box took 128 bytes, 1048576 / 128 = 8192 would fit and 24576 would be queued.
  const int count = 3 * int(Renderer::kFrameZoneSize / sizeof(CBoxRenderable));
  // The first frame has to grow the queue while it is being filled; the second starts from the
  // size the first one left behind.
  for (int frame = 0; frame < 2; ++frame) {
    std::vector<CBoxRenderable*> boxes;
    for (int i = 0; i < count; ++i) {
      CBoxRenderable* box = renderer.QueueBoxRenderable();
      // Each box holds its own index. Reading all of them back after the last one is queued shows
      // that growing neither moved nor overwrote boxes whose pointers were already handed out.
      box->mDrawableData = uintptr_t(i);
      boxes.push_back(box);
    }
    ASSERT_EQ(renderer.GetQueueSize(), count);
    for (int i = 0; i < count; ++i)
      ASSERT_EQ(boxes[size_t(i)]->mDrawableData, uintptr_t(i)) << i;
    // The log gathers entries across draws, so it is emptied before each frame to make its size
    // comparable with count.
    renderer.log.clear();
    renderer.DrawQueue();
    ASSERT_EQ(int(renderer.log.size()), count);
    // Equal keys: the last queued draws first.
    EXPECT_EQ(renderer.log.front().renderable, boxes.back());
    EXPECT_EQ(renderer.log.back().renderable, boxes.front());
    uintptr_t base = 0;
    uint32_t size = 0;
    // The range is read after the draw has reset the zone, so it describes the buffer that the
    // next frame will queue into.
    renderer.GetQueueList().GetZone().GetZoneRange(base, size);
    EXPECT_GE(size_t(size), size_t(count) * sizeof(CBoxRenderable)) << "frame " << frame;
  }
}

using RenderQueueDeathTest = ::testing::Test;
// 1 << 33 is 8 GiB, more than a 32-bit zone size can express. The pattern leaves the requested
// total open as [0-9]+, and (.|\n)* allows other output between the error line and the assertion.
TEST_F(RenderQueueDeathTest, ARequestBeyondWhatAFrameZoneSpansStopsNamingTheLimit) {
  VIXTEST_EXPECT_DEATH_WITH_OUTPUT(
      {
        GfxTargetDummy target;
        LoggingRenderer renderer(&target);
        renderer.GetQueueList().Allocate(size_t(1) << 33, 16);
      },
      "ERROR: the render queue cannot grow from 1048576 to [0-9]+ bytes \\(a frame zone spans at most 4 GiB - 1 "
      "bytes\\)[^\n]*\n(.|\n)*" +
          vixtest::AssertMessage("the render queue's memory is full"));
}

// Takes temporary frame memory while it draws.
class TempTakingRenderable : public IRenderable {
public:
  void Render(const Renderer&) const override {
    // The result goes to a static member, which the const Render may write. Under the lock the
    // allocation stops before anything is stored.
    sSink = new (vix::MemNewArrayTemp) uint32_t[4];
  }
  static inline uint32_t* sSink = nullptr;
};

using RendererDeathTest = ::testing::Test;
// DrawQueue locks temporary memory before it calls the renderables, so an allocation from inside
// Render must stop on the mbTempLocked assertion.
TEST_F(RendererDeathTest, TemporaryFrameMemoryIsLockedWhileRenderablesDraw) {
  EXPECT_DEATH(
      {
        GfxTargetDummy target;
        LoggingRenderer renderer(&target);
        TempTakingRenderable r;
        renderer.QueueRenderable(&r);
        renderer.DrawQueue();
      },
      vixtest::AssertCondition("mbTempLocked == false"));
}

// ---------------------------------------------------------------------------
// The kinds

TEST(Renderables, EachKindHasItsKeyAndSlot) {
  GfxTargetDummy target;
  LoggingRenderer renderer(&target);
  CBoxRenderable box;
  CModelRenderable model;
  model.mSortKey = 4;
  FrustumRenderable frustum;
  SphereRenderable sphere;
  // This kind carries vertices for 127 quads, 508 of them, so it lives on the heap here while the
  // smaller kinds are locals.
  auto* glyphs = new CGlyphsRenderable;
  CallbackRenderable callback;
  // A key with the top bit set must come back unchanged; it turns negative only when the queue
  // sorts it.
  callback.mSortKey = 0x90000000u;
  struct Row {
    const IRenderable* r;
    uint32_t key;
    int slot;
  };
  const Row rows[] = {{&box, 0x1ffffffeu, 1},  {&model, 4u, 2},          {&frustum, 0x7ffffffeu, 3},
                      {&sphere, 0x7ffffffeu, 4}, {glyphs, 0x7fffff00u, 5}, {&callback, 0x90000000u, 6}};
  for (const Row& row : rows) {
    EXPECT_EQ(row.r->GetSortKey(renderer), row.key);
    row.r->Render(renderer);
    // Stops here if nothing was logged, since back() on an empty vector is undefined.
    ASSERT_FALSE(renderer.log.empty());
    EXPECT_EQ(renderer.log.back().slot, row.slot);
    EXPECT_EQ(renderer.log.back().renderable, row.r);
  }
  delete glyphs;
}

TEST(Renderables, Defaults) {
  CBoxRenderable box;
  EXPECT_EQ(box.mpTransformSource, nullptr);
  EXPECT_EQ(box.mDrawableData, 0u);
  // With no transform source set, the world matrix must equal a default-constructed matrix instead
  // of being read through the null pointer.
  EXPECT_EQ(box.GetWorldMatrix(), vix::TMatrix4<float>());
  CModelRenderable model;
  EXPECT_EQ(model.mModColor, vix::TVector4<float>(1, 1, 1, 1));
  EXPECT_EQ(model.mSortKey, 0u);
  EXPECT_EQ(model.mLightMask, 0u);
  FrustumRenderable frustum;
  EXPECT_EQ(frustum.mColor, vix::TVector4<float>(0, 0, 0, 1));
  SphereRenderable sphere;
  EXPECT_EQ(sphere.mColor, vix::TVector4<float>(0, 0, 0, 1));
  EXPECT_EQ(sphere.mRadius, 0.0f);
  CallbackRenderable callback;
  EXPECT_EQ(callback.mRenderCallback, nullptr);
  EXPECT_EQ(callback.mUserData, 0u);
}

TEST(Renderables, GlyphVerticesStartAsDocumentedAndKeepTheirTrailingBytes) {
  alignas(CGlyphsRenderable) unsigned char storage[sizeof(CGlyphsRenderable)];
  // The 0xAB fill marks each byte that construction does not write. The placement new below has no
  // parentheses, so it does not zero the object first.
  std::memset(storage, 0xAB, sizeof(storage));
  auto* glyphs = new (storage) CGlyphsRenderable;
  EXPECT_EQ(glyphs->miNumQuads, 0);
  EXPECT_EQ(glyphs->mDepth, 0.0f);
  EXPECT_EQ(glyphs->GetColor(), vix::TVector4<float>(1, 1, 1, 1));
  for (const SVtxV12C4T8& v : glyphs->mVerts) {
    EXPECT_EQ(v.mX, 0.0f);
    EXPECT_EQ(v.mColor, 0xFFFFFFFFu);
    EXPECT_EQ(v.mU, 0.0f);
    EXPECT_EQ(v.mV, 0.0f);
  }
  // Position, colour and texture coordinates take 12 + 4 + 8 = 24 bytes, so offset 24 is the first
  // byte after the vertex's fields.
  const unsigned char* last = reinterpret_cast<const unsigned char*>(&glyphs->mVerts[0]) + 24;
  EXPECT_EQ(last[0], 0xAB) << "the vertex's trailing bytes are left as they are";
}

TEST(Renderables, AGlyphRenderableTakes127Quads) {
  auto glyphs = std::make_unique<CGlyphsRenderable>();
  SVtxV12C4T8 a, b, c, d;
  for (int i = 0; i < 127; ++i) {
    a.mX = float(i);
    glyphs->AddQuad(a, b, c, d);
  }
  EXPECT_EQ(glyphs->miNumQuads, 127);
  // The last quad has index 126 and starts at vertex 126 * 4 = 504, so its first corner shows
  // where AddQuad put it.
  EXPECT_EQ(glyphs->mVerts[126 * 4].mX, 126.0f);
}

using RenderablesDeathTest = ::testing::Test;
// The bound is strict: the 127th quad starts at vertex 504 and 504 + 4 = 508 still passes, while
// the 128th starts at 508 and 508 + 4 = 512 does not.
TEST_F(RenderablesDeathTest, The128thGlyphQuadStops) {
  EXPECT_DEATH(
      {
        auto glyphs = std::make_unique<CGlyphsRenderable>();
        SVtxV12C4T8 v;
        for (int i = 0; i < 128; ++i)
          glyphs->AddQuad(v, v, v, v);
      },
      vixtest::AssertMessage("ivbi+4 < CGlyphsRenderable::kmaxverts"));
}

TEST(RenderDrawContext, ClearZeroesEveryField) {
  RenderDrawContext context;
  context.imat = 3;
  context.ipass = 2;
  // The addresses 16, 32 and 48 are only markers and must not be dereferenced. Each field is
  // non-zero before Clear, so a field it skipped would show.
  context.mpRenderer = reinterpret_cast<Renderer*>(uintptr_t(16));
  context.mpLightMask = reinterpret_cast<LightMask*>(uintptr_t(32));
  context.mpMaterialInstState = reinterpret_cast<XgmMaterialStateInst*>(uintptr_t(48));
  context.Clear();
  EXPECT_EQ(context.imat, 0);
  EXPECT_EQ(context.ipass, 0);
  EXPECT_EQ(context.mpRenderer, nullptr);
  EXPECT_EQ(context.mpLightMask, nullptr);
  EXPECT_EQ(context.mpMaterialInstState, nullptr);
}

} // namespace
